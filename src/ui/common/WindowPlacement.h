#pragma once
// Keeping a window inside the screen's available area (the screen less the panels),
// frame included: it is made smaller when it does not fit and moved in when it
// sticks out, as the stored window position is clamped.
#include <QMargins>
#include <QRect>

class QWidget;

// The client geometry moved and, when needed, shrunk so that with its frame it
// lies inside area.
QRect FitInsideArea(const QRect& geometry, const QMargins& frame, const QRect& area);

// The frame the window manager puts around window; an estimate while the window has
// not been framed yet (a title bar and thin borders).
QMargins FrameMargins(const QWidget* window);

// Fits window into the available area of the screen it is on (or will be on).
void KeepInsideAvailableArea(QWidget* window);
