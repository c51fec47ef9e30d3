/*
 * Lays out one printed message with a QPainter: the header rows from the top margin down, then a
 * thin black bar, then the text in a smaller font, one wrapped line at a time. A single running y
 * coordinate carries the position from the header into the text. It is reset to the margin each
 * time a page fills. If the painter cannot begin on the printer, nothing is printed and no error
 * is reported.
 */
#include "ui/messages/PreviewPrinting.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <QTextLayout>

void PrintMessage(QPrinter& printer, const QList<QPair<QString, QString>>& header, const QString& text) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  const QRect page = painter.viewport();
  // Sizes of the layout in printer pixels, scaled from a 600 dpi page.
  const double scale = printer.resolution() / 600.0;
  // For example, at 1200 dpi the scale is 2 and the margin is 200 pixels; at 300 dpi it is 50.
  const int margin = static_cast<int>(100 * scale);
  QFont font("Courier New", 11);
  font.setStyleHint(QFont::Monospace);
  QFont bold = font;
  bold.setBold(true);
  int y = margin;
  for (const QPair<QString, QString>& row : header) {
    const QString label = row.first + ":  ";
    painter.setFont(bold);
    const QFontMetrics boldMetrics(bold, &printer);
    painter.drawText(margin, y + boldMetrics.ascent(), label);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    // The value starts where the caption's measured width ends, and its rectangle clips it to one
    // line at the right margin.
    const int x = margin + metrics.horizontalAdvance(label);
    painter.drawText(QRect(x, y, page.width() - margin - x, metrics.height()),
                     Qt::AlignLeft | Qt::TextSingleLine, row.second);
    // Each row advances by the taller of the two fonts, so a caption and its value never overlap
    // the next row.
    y += std::max(metrics.height(), boldMetrics.height());
  }
  const int barTop = y + static_cast<int>(15 * scale);
  // The bar is kept at least one pixel high even where 5 * scale rounds down to 0.
  painter.fillRect(QRect(margin, barTop, page.width() - 2 * margin, std::max(1, static_cast<int>(5 * scale))),
                   Qt::black);
  QFont textFont = font;
  textFont.setPointSize(9);
  painter.setFont(textFont);
  const QFontMetrics metrics(textFont, &printer);
  y = barTop + static_cast<int>(30 * scale);
  const int width = page.width() - 2 * margin;
  const int bottom = page.height() - margin;
  const QStringList lines = text.split('\n');
  for (const QString& line : lines) {
    // Long lines wrap at the right margin; a full page continues on the next one.
    QTextLayout layout(line, textFont, &printer);
    layout.beginLayout();
    QList<QTextLine> parts;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
      l.setLineWidth(width);
      parts.append(l);
    }
    layout.endLayout();
    // An empty line gives no layout lines but still takes one line of height, so blank lines in
    // the text stay blank on paper.
    if (parts.isEmpty()) {
      y += metrics.height();
      continue;
    }
    for (const QTextLine& l : parts) {
      if (y + metrics.height() > bottom) {
        printer.newPage();
        y = margin;
      }
      // QTextLine::draw adds the line's own y within its layout; subtracting it puts each wrapped
      // part at the running y instead.
      l.draw(&painter, QPointF(margin, y - l.y()));
      y += metrics.height();
    }
  }
  painter.end();
}
