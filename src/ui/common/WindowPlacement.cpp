/*
 * Fits a window inside its screen's available area. FitInsideArea does the arithmetic on plain
 * rectangles. FrameMargins measures the window manager's frame, or guesses it before the window is
 * framed. KeepInsideAvailableArea picks a screen, fits the client geometry with its frame, then
 * resizes and moves the window only where something changed.
 */
#include "ui/common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect FitInsideArea(const QRect& geometry, const QMargins& frame, const QRect& area) {
  // The client size is the area less the frame, but never below 1; for example, width 400 in a
  // 1920 area with a 4+4 frame stays 400.
  const int width = std::max(1, std::min(geometry.width(), area.width() - frame.left() - frame.right()));
  const int height = std::max(1, std::min(geometry.height(), area.height() - frame.top() - frame.bottom()));
  const int minX = area.left() + frame.left(), maxX = area.left() + area.width() - frame.right() - width;
  const int minY = area.top() + frame.top(), maxY = area.top() + area.height() - frame.bottom() - height;
  // Clamped into [minX, maxX]. Take a window at x 1800, width 400, area 0..1920 with frame 4: maxX
  // = 1920 - 4 - 400 = 1516, so x = 1516.
  const int x = std::max(minX, std::min(geometry.x(), maxX));
  const int y = std::max(minY, std::min(geometry.y(), maxY));
  return QRect(x, y, width, height);
}

QMargins FrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
  // An unshown or still unframed window reports equal frame and client rectangles, so the
  // differences are all zero.
  if (window->isVisible() && !margins.isNull()) return margins;
  // Not framed yet: allow for a usual title bar and border.
  return QMargins(4, 28, 4, 4);
}

void KeepInsideAvailableArea(QWidget* window) {
  const QRect geometry = window->geometry();
  QScreen* screen = QGuiApplication::screenAt(geometry.center());
  // A window whose centre lies off every screen falls back to its own screen, then to the primary
  // one; if there is none, the window is left alone.
  if (!screen) screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect fitted = FitInsideArea(geometry, FrameMargins(window), screen->availableGeometry());
  if (fitted.size() != geometry.size()) window->resize(fitted.size());
  // move() places a top-level window by its frame corner, so the frame's left and top widths are
  // taken off the fitted client corner.
  if (fitted.topLeft() != geometry.topLeft())
    window->move(fitted.topLeft() - QPoint(FrameMargins(window).left(), FrameMargins(window).top()));
}
