/*
 * Draws the program's small icons with QPainter rather than loading image files: message row
 * icons, account state icons, the count icon, checking frames and command icons. Each drawing is
 * made on a 16 by 16 unit grid. Canvas makes a transparent image of 16 times scale pixels, and
 * Begin scales the painter, so one drawing routine gives both the 1x and 2x images that TwoSizes
 * puts into one QIcon. Shared pieces such as Envelope, BadgeCircle, Star and the halo colour are
 * combined per icon number, and badges sit in the bottom right around (11.8, 11.8). MessageIcon
 * and PopIcon cache their icons in function statics, while CommandIcon, PopImage, the count icon
 * and the checking frames are drawn on each call.
 */
#include "ui/common/Icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "present/MessageRows.h"
#include "present/TextUtilsFit.h"

#include <cstring>
#include <vector>

namespace Icons {
namespace {

// Default line colour for envelopes and other outlines.
const QColor Outline(0x3C, 0x46, 0x55);
const QColor Paper(0xFF, 0xFF, 0xFF);
// Nearly opaque white drawn under badges and marks so they stand out on any background.
const QColor Halo(0xFF, 0xFF, 0xFF, 230);

QImage Canvas(int scale) {
  // 16 by 16 units of scale pixels each; a scale of 2 gives a 32 by 32 image.
  QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void Begin(QPainter& p, int scale) {
  p.setRenderHint(QPainter::Antialiasing);
  // From here on, every coordinate is on the 16-unit grid whatever the scale.
  p.scale(scale, scale);
}

// A letter envelope in the box, with its flap.
void Envelope(QPainter& p, const QRectF& r, const QColor& fill, const QColor& line = Outline) {
  p.setPen(QPen(line, 1.0));
  p.setBrush(fill);
  // The body has 1.2-unit rounded corners; the flap is then drawn over it with no fill.
  p.drawRoundedRect(r, 1.2, 1.2);
  QPainterPath flap;
  flap.moveTo(r.left() + 0.6, r.top() + 0.6);
  // The flap's point sits at the middle of the width and 58% of the way down. For MessageEnvelope
  // that is 3.5 + 9 × 0.58 = 8.72.
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
  flap.lineTo(r.right() - 0.6, r.top() + 0.6);
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
}

// Envelope box for message icons, 13 by 9 units, which leaves the bottom right free for badges.
const QRectF MessageEnvelope(0.5, 3.5, 13.0, 9.0);

// Round badge at the bottom right with a light halo so it reads on any ground.
void BadgeCircle(QPainter& p, const QColor& fill, const QColor& line) {
  // The 1.6-wide halo stroke is drawn first and then covered by the 0.9-wide outline. This leaves
  // a light rim 0.35 units beyond the outline on each side.
  p.setPen(QPen(Halo, 1.6));
  p.setBrush(fill);
  p.drawEllipse(QPointF(11.8, 11.8), 3.7, 3.7);
  p.setPen(QPen(line, 0.9));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(11.8, 11.8), 3.7, 3.7);
}

void Star(QPainter& p, const QPointF& c, double outer, double inner, double rotation, const QBrush& fill,
          const QColor& line, double lineWidth = 0.8) {
  QPainterPath path;
  // The ten corners alternate between the outer and inner radius, 36 degrees apart. The -90 puts
  // corner 0, an outer one, straight up before rotation; for example, with c (8, 8), outer 7 and
  // rotation 0 it lands at (8, 1).
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = qDegreesToRadians(rotation - 90 + i * 36.0);
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  // A lineWidth of 0 or less draws the star without an outline.
  p.setPen(lineWidth > 0 ? QPen(line, lineWidth) : Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
}

void NewStar(QPainter& p) {
  // The new mark sits in the top left, away from the badge corner.
  Star(p, QPointF(3.6, 3.6), 3.9, 1.7, 0, QColor(0xFF, 0xC8, 0x1E), QColor(0x8A, 0x5A, 0x00));
}

void PaperClip(QPainter& p) {
  QPainterPath clip;
  clip.moveTo(11.0, 9.5);
  clip.lineTo(11.0, 2.2);
  // Qt arcs take degrees, with positive values counter-clockwise; these two half-turns form the
  // clip's bends.
  clip.arcTo(QRectF(11.0, 0.5, 3.2, 3.2), 180, -180);
  clip.lineTo(14.2, 8.0);
  clip.arcTo(QRectF(11.6, 6.8, 2.6, 2.6), 0, -180);
  clip.lineTo(11.6, 3.2);
  p.setBrush(Qt::NoBrush);
  // Uses the same halo-then-line order as the badges: a wide light stroke under the thin dark one.
  p.setPen(QPen(Halo, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(clip);
  p.setPen(QPen(QColor(0x50, 0x5A, 0x6A), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(clip);
}

void Shield(QPainter& p) {
  QPainterPath s;
  s.moveTo(11.8, 7.6);
  s.lineTo(15.4, 8.8);
  s.cubicTo(15.4, 12.4, 14.0, 14.6, 11.8, 15.6);
  s.cubicTo(9.6, 14.6, 8.2, 12.4, 8.2, 8.8);
  s.closeSubpath();
  p.setPen(QPen(Halo, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(s);
  p.setPen(QPen(QColor(0x1B, 0x5E, 0x20), 0.9));
  p.setBrush(QColor(0x3C, 0xB0, 0x4A));
  p.drawPath(s);
  p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The white tick is drawn last, over the filled shield.
  p.drawPolyline(QPolygonF({QPointF(10.0, 11.5), QPointF(11.4, 12.9), QPointF(13.7, 10.2)}));
}

// Chevrons on a round badge: red pointing up for high, blue down for low priority.
void PriorityArrows(QPainter& p, bool up, int count) {
  const QColor fill = up ? QColor(0xE5, 0x39, 0x35) : QColor(0x1E, 0x88, 0xE5);
  const QColor line = up ? QColor(0x8E, 0x1B, 0x1B) : QColor(0x0D, 0x47, 0xA1);
  BadgeCircle(p, fill, line);
  p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // tip is the point's offset from the arms' y. Since y grows downward, -0.9 raises the point for
  // up and 0.9 lowers it for down.
  const double tip = up ? -0.9 : 0.9;  // how far the point stands out from the arms
  for (int i = 0; i < count; ++i) {
    // Two chevrons sit 1 unit above and below the badge centre, at y 10.8 and 12.8; a single
    // chevron sits at 11.8.
    const double y = 11.8 + (count == 2 ? (i == 0 ? -1.0 : 1.0) : 0.0);
    p.drawPolyline(QPolygonF({QPointF(10.1, y - tip), QPointF(11.8, y + tip), QPointF(13.5, y - tip)}));
  }
}

void Prohibited(QPainter& p, const QPointF& c, double r) {
  p.setPen(QPen(Halo, 1.6));
  p.setBrush(Qt::white);
  p.drawEllipse(c, r, r);
  p.setPen(QPen(QColor(0xD3, 0x2F, 0x2F), 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r - 0.6, r - 0.6);
  // 0.7071 is cos 45 degrees, so the slash ends on the inner ring. With r 3.9 the ring radius is
  // 3.3 and d is about 2.33.
  const double d = (r - 0.6) * 0.7071;
  p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
}

void Flag(QPainter& p) {
  BadgeCircle(p, QColor(0xFF, 0xF3, 0xE0), QColor(0xB7, 0x1C, 0x1C));
  p.setPen(QPen(QColor(0x4E, 0x34, 0x2E), 0.9));
  p.drawLine(QPointF(10.2, 9.6), QPointF(10.2, 14.4));
  QPainterPath flag;
  flag.moveTo(10.4, 9.6);
  flag.lineTo(14.2, 10.8);
  flag.lineTo(10.4, 12.2);
  flag.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE5, 0x39, 0x35));
  p.drawPath(flag);
}

void ArchiveBox(QPainter& p) {
  const QColor line(0x6D, 0x4C, 0x2A);
  p.setPen(QPen(line, 1.0));
  p.setBrush(QColor(0xD9, 0xB3, 0x7A));
  // The body is drawn first, then the lid over its top, then the label on the body.
  p.drawRoundedRect(QRectF(2.0, 6.0, 12.0, 8.5), 1.0, 1.0);
  p.setBrush(QColor(0xC4, 0x95, 0x55));
  p.drawRoundedRect(QRectF(1.0, 3.0, 14.0, 3.5), 1.0, 1.0);
  p.setBrush(QColor(0xF5, 0xE6, 0xCC));
  p.drawRoundedRect(QRectF(5.5, 8.0, 5.0, 2.2), 0.8, 0.8);
}

void SortTriangle(QPainter& p, bool up) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x60, 0x6B, 0x7A));
  // up puts the apex at y 5.5 above a base at 10.5; down swaps the two.
  if (up)
    p.drawPolygon(QPolygonF({QPointF(4, 10.5), QPointF(12, 10.5), QPointF(8, 5.5)}));
  else
    p.drawPolygon(QPolygonF({QPointF(4, 5.5), QPointF(12, 5.5), QPointF(8, 10.5)}));
}

// Draws message icon n. The sort and junk numbers return their own picture; every other number
// gets an envelope plus a badge and overlays chosen from n.
QImage DrawMessageImage(int n, int scale) {
  QImage image = Canvas(scale);
  QPainter p(&image);
  Begin(p, scale);
  const bool isNew =
      n == iconNew || n == iconNewAttachment || n == iconProtectedNew || n == iconProtectedNewAttachment;
  const bool attach = n == iconAttachment || n == iconNewAttachment || n == iconProtectedAttachment ||
                      n == iconProtectedNewAttachment;
  // Every number from iconProtected to iconProtectedNewAttachment inclusive gets the shield.
  const bool shield = n >= iconProtected && n <= iconProtectedNewAttachment;
  // These return before the envelope is drawn, so none of the overlays below apply to them.
  switch (n) {
    case iconSortDescending: SortTriangle(p, false); return image;
    case iconSortAscending: SortTriangle(p, true); return image;
    case iconJunk: ArchiveBox(p); return image;
    default: break;
  }
  // New messages take a tinted fill. Ignored and spam replace the fill below, and ignored also
  // replaces the line colour.
  QColor fill = isNew ? QColor(0xFF, 0xF1, 0xB8) : Paper;
  QColor line = Outline;
  if (n == iconIgnored) {
    fill = QColor(0xD8, 0xDB, 0xDF);
    line = QColor(0x80, 0x86, 0x8E);
  } else if (n == iconSpam) {
    fill = QColor(0xFD, 0xE2, 0xE2);
  }
  Envelope(p, MessageEnvelope, fill, line);
  switch (n) {
    // Numbers 0 and 1 get two and one up chevrons, and 3 and 4 get one and two down chevrons.
    // Numbers with no case here get no badge.
    case 0: PriorityArrows(p, true, 2); break;
    case 1: PriorityArrows(p, true, 1); break;
    case 3: PriorityArrows(p, false, 1); break;
    case 4: PriorityArrows(p, false, 2); break;
    case iconIgnored:
      BadgeCircle(p, QColor(0xEE, 0xEE, 0xEE), QColor(0x75, 0x75, 0x75));
      p.setPen(QPen(QColor(0x61, 0x61, 0x61), 1.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10.0, 11.8), QPointF(13.6, 11.8));
      break;
    case iconImportant: Flag(p); break;
    case iconSpam: Prohibited(p, QPointF(11.8, 11.8), 3.9); break;
    default: break;
  }
  // Overlays are drawn in this order, so a later one paints over an earlier one where they meet.
  if (attach) PaperClip(p);
  if (isNew) NewStar(p);
  if (shield) Shield(p);
  return image;
}

// ---- pop icons ----

const QRectF PopEnvelope(0.5, 3.0, 15.0, 10.5);

void Lightning(QPainter& p) {
  QPainterPath bolt;
  bolt.moveTo(9.5, 0.5);
  bolt.lineTo(3.5, 9.0);
  bolt.lineTo(7.5, 9.0);
  bolt.lineTo(5.5, 15.5);
  bolt.lineTo(12.5, 6.0);
  bolt.lineTo(8.5, 6.0);
  bolt.closeSubpath();
  p.setPen(QPen(QColor(0x7A, 0x4A, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0xFF, 0xC1, 0x07));
  p.drawPath(bolt);
}

void TrashBadge(QPainter& p) {
  p.setPen(QPen(Halo, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(8.6, 8.6, 6.8, 7.0), 1, 1);
  p.setPen(QPen(QColor(0x8E, 0x1B, 0x1B), 0.9));
  p.setBrush(QColor(0xEF, 0x53, 0x50));
  p.drawRoundedRect(QRectF(9.4, 10.0, 5.2, 5.6), 0.8, 0.8);
  p.drawLine(QPointF(8.8, 9.3), QPointF(15.2, 9.3));
  p.setPen(QPen(Qt::white, 0.7));
  p.drawLine(QPointF(11.0, 11.2), QPointF(11.0, 14.6));
  p.drawLine(QPointF(13.0, 11.2), QPointF(13.0, 14.6));
}

// Draws account state icon n on the larger PopEnvelope. Numbers with no case give an empty
// transparent image.
QImage DrawPopImage(int n, int scale) {
  QImage image = Canvas(scale);
  QPainter p(&image);
  Begin(p, scale);
  switch (n) {
    case popNoMail: Envelope(p, PopEnvelope, QColor(0xEC, 0xEF, 0xF3), QColor(0x4A, 0x55, 0x66)); break;
    case popMail: Envelope(p, PopEnvelope, QColor(0xFF, 0xE0, 0x66), QColor(0x6B, 0x4E, 0x00)); break;
    case popDisabled:
      Envelope(p, PopEnvelope, QColor(0xC9, 0xCD, 0xD2), QColor(0x6A, 0x70, 0x78));
      BadgeCircle(p, QColor(0x60, 0x66, 0x70), QColor(0x30, 0x34, 0x3A));
      p.setPen(QPen(Qt::white, 1.2));
      p.drawLine(QPointF(10.9, 10.2), QPointF(10.9, 13.4));
      p.drawLine(QPointF(12.7, 10.2), QPointF(12.7, 13.4));
      break;
    case popError:
      Envelope(p, PopEnvelope, QColor(0xEC, 0xEF, 0xF3), QColor(0x4A, 0x55, 0x66));
      BadgeCircle(p, QColor(0xE5, 0x39, 0x35), QColor(0x8E, 0x1B, 0x1B));
      p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10.4, 10.4), QPointF(13.2, 13.2));
      p.drawLine(QPointF(13.2, 10.4), QPointF(10.4, 13.2));
      break;
    case popChecking:
      Envelope(p, PopEnvelope, QColor(0xEC, 0xEF, 0xF3), QColor(0x4A, 0x55, 0x66));
      Lightning(p);
      break;
    case popBusy:
      Envelope(p, PopEnvelope, QColor(0xEC, 0xEF, 0xF3), QColor(0x4A, 0x55, 0x66));
      TrashBadge(p);
      break;
    case popCheckFrame1:
    case popCheckFrame2:
    case popCheckFrame3: {
      // Grey shades only; the account colour is tinted in at run time.
      const int step = n - popCheckFrame1;
      QRadialGradient g(QPointF(8, 8), 7.5);
      g.setColorAt(0, QColor(255, 255, 255));
      g.setColorAt(1, QColor(150 + step * 20, 150 + step * 20, 150 + step * 20));
      Star(p, QPointF(8, 7.6), 7.0 - step * 0.6, 3.0, step * 24.0, g, QColor(90, 90, 90), 0.9);
      break;
    }
    case popUnviewed:
      Envelope(p, PopEnvelope, QColor(0xFF, 0xE0, 0x66), QColor(0x6B, 0x4E, 0x00));
      p.setPen(QPen(Halo, 1.4));
      p.setBrush(QColor(0x1E, 0x88, 0xE5));
      // A dot at the top right over the envelope, ringed by the halo.
      p.drawEllipse(QPointF(12.6, 3.6), 3.0, 3.0);
      break;
    default: break;
  }
  return image;
}

}  // namespace

// Puts both images into one QIcon, and Qt picks the pixmap closest to the size asked for.
QIcon TwoSizes(const QImage& small, const QImage& large) {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(small));
  icon.addPixmap(QPixmap::fromImage(large));
  return icon;
}

QIcon MessageIcon(int number) {
  static QIcon cache[MessageIconCount];
  // Out-of-range numbers give a null icon, which is not cached.
  if (number < 0 || number >= MessageIconCount) return QIcon();
  // Drawn on first use; a null entry means the icon has not been drawn yet.
  if (cache[number].isNull())
    cache[number] = TwoSizes(DrawMessageImage(number, 1), DrawMessageImage(number, 2));
  return cache[number];
}

// Not cached: each call draws the image again at the scale asked for.
QImage PopImage(int number, int scale) { return DrawPopImage(number, scale); }

QIcon PopIcon(int number) {
  static QIcon cache[PopIconCount];
  if (number < 0 || number >= PopIconCount) return QIcon();
  if (cache[number].isNull()) cache[number] = TwoSizes(DrawPopImage(number, 1), DrawPopImage(number, 2));
  return cache[number];
}

// Draws the mail envelope with a count badge in the account colour.
QImage DrawCountIcon(int count, TColorValue colour, int scale) {
  // Composed on a clear canvas so the mail picture's soft edges stay clean; pure
  // lime is then keyed out, as lime is the transparent colour of every frame.
  QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // Drawn before scaling, because DrawPopImage already returns an image at the full pixel size.
    p.drawImage(0, 0, DrawPopImage(popMail, scale));
    p.scale(scale, scale);
    const QColor c(RedOf(colour), GreenOf(colour), BlueOf(colour));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The badge's centre x is 9, which the text placement below relies on.
    const QRectF box(3, 1, 12, 11);  // left 3, top 1, right 15, bottom 12 (exclusive)
    // Counts below 10 get a round badge; 10 and above get a square one, which gives wider numbers
    // room.
    if (count < 10) {
      p.setRenderHint(QPainter::Antialiasing);
      p.drawEllipse(box);
    } else {
      p.drawRect(box);
    }
    QFont font("Arial");
    font.setBold(true);
    // 9-pixel bold for one or two digits, 8 pixels for three or more.
    font.setPixelSize(count < 100 ? 9 : 8);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The text colour contrasts with the badge: white on dark colours, black otherwise.
    p.setPen(IsDarkColor(colour) ? Qt::white : Qt::black);
    const QString text = QString::number(count);
    const QFontMetricsF fm(font);
    const double width = fm.horizontalAdvance(text);
    // Centres the text on x 9, rounding the half width down. For example, a width of 11 gives left
    // 9 - 5 = 4, and the rectangle then runs to 16.
    const double left = 9 - std::floor(width / 2);
    p.drawText(QRectF(left, 1, width + 1, 11), Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  // Only pixels exactly equal to opaque lime are cleared; all others, including blended edges,
  // stay as they are.
  const QRgb lime = qRgb(0, 255, 0);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == lime) line[x] = qRgba(0, 0, 0, 0);
  }
  return image;
}

// Colours the image in place through TintBitmap, which works on a flat vector of w × h 32-bit
// pixels.
void TintImage(QImage& image, TColorValue colour) {
  // ARGB32 makes each row w × 4 bytes of QRgb values, which is the size each memcpy below copies.
  image = image.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  // Rows are copied one at a time because a QImage row is reached through scanLine, not as one
  // block together with the others.
  for (int y = 0; y < h; ++y) std::memcpy(&pixels[static_cast<size_t>(y) * w], image.constScanLine(y), w * 4);
  TintBitmap(pixels, w, h, colour);
  for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), &pixels[static_cast<size_t>(y) * w], w * 4);
}

// One checking animation frame: the no-mail envelope, with the star from popFrame tinted to the
// colour and drawn over it.
QImage DrawCheckingFrame(int popFrame, TColorValue colour, int scale) {
  QImage frame = DrawPopImage(popNoMail, scale).convertToFormat(QImage::Format_ARGB32);
  QImage star = DrawPopImage(popFrame, scale);
  TintImage(star, colour);
  QPainter p(&frame);
  p.drawImage(0, 0, star);
  return frame;
}

namespace {

// Draws command icon which. Values with no case give an empty transparent image.
QImage DrawCommandImage(TCommandIcon which, int scale) {
  QImage image = Canvas(scale);
  QPainter p(&image);
  Begin(p, scale);
  // The same box as MessageEnvelope, shared by the envelope commands.
  const QRectF env(0.5, 3.5, 13.0, 9.0);
  switch (which) {
    case cmdPreview: {
      Envelope(p, QRectF(0.5, 1.5, 12.0, 8.5), Paper);
      p.setPen(QPen(Halo, 2.8));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(10.0, 10.0), 3.4, 3.4);
      p.setPen(QPen(QColor(0x1E, 0x5A, 0x9E), 1.4));
      p.setBrush(QColor(0xE3, 0xF2, 0xFD, 200));
      p.drawEllipse(QPointF(10.0, 10.0), 3.2, 3.2);
      p.setPen(QPen(QColor(0x1E, 0x5A, 0x9E), 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12.4, 12.4), QPointF(15.0, 15.0));
      break;
    }
    case cmdDelete: {
      // The wide halo cross is drawn first, then the narrower coloured one over it.
      p.setPen(QPen(Halo, 4.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      p.setPen(QPen(QColor(0xD3, 0x2F, 0x2F), 2.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      break;
    }
    case cmdBlock: Prohibited(p, QPointF(8, 8), 7.0); break;
    case cmdAllow: {
      p.setPen(QPen(Halo, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPolygonF tick({QPointF(2.5, 8.5), QPointF(6.2, 12.2), QPointF(13.5, 3.8)});
      p.drawPolyline(tick);
      p.setPen(QPen(QColor(0x2E, 0x9E, 0x48), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(tick);
      break;
    }
    case cmdNew: {
      Envelope(p, env, Paper);
      BadgeCircle(p, QColor(0x2E, 0x9E, 0x48), QColor(0x1B, 0x5E, 0x20));
      p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(11.8, 10.0), QPointF(11.8, 13.6));
      p.drawLine(QPointF(10.0, 11.8), QPointF(13.6, 11.8));
      break;
    }
    case cmdSpam:
    case cmdMarkSpam:
      Envelope(p, env, QColor(0xFD, 0xE2, 0xE2));
      Prohibited(p, QPointF(11.8, 11.8), 3.9);
      break;
    case cmdUnmarkSpam:
      Envelope(p, env, Paper);
      BadgeCircle(p, QColor(0x2E, 0x9E, 0x48), QColor(0x1B, 0x5E, 0x20));
      p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(10.0, 11.9), QPointF(11.4, 13.3), QPointF(13.7, 10.5)}));
      break;
    case cmdMarkViewed:
      Envelope(p, env, Paper);
      BadgeCircle(p, QColor(0x1E, 0x88, 0xE5), QColor(0x0D, 0x47, 0xA1));
      p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(10.0, 11.9), QPointF(11.4, 13.3), QPointF(13.7, 10.5)}));
      break;
    case cmdCheck:
    case cmdCheckAll: {
      // Check all adds a second envelope behind, up and to the right, and moves the front one.
      if (which == cmdCheckAll) Envelope(p, QRectF(2.5, 0.5, 12.0, 8.0), QColor(0xEC, 0xEF, 0xF3));
      Envelope(p, which == cmdCheckAll ? QRectF(0.5, 3.5, 12.0, 8.5) : env, Paper);
      BadgeCircle(p, QColor(0x1E, 0x88, 0xE5), QColor(0x0D, 0x47, 0xA1));
      p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // QPainter arc angles are in sixteenths of a degree, so this starts at 90 degrees and sweeps
      // 270. That leaves a quarter open for the arrowhead.
      p.drawArc(QRectF(9.8, 9.8, 4.0, 4.0), 90 * 16, 270 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      // The arrowhead sits at the arc's open end.
      p.drawPolygon(QPolygonF({QPointF(11.2, 8.9), QPointF(13.0, 9.8), QPointF(11.2, 10.9)}));
      break;
    }
    case cmdToTray: {
      p.setPen(QPen(Outline, 1.0));
      p.setBrush(QColor(0xCF, 0xD8, 0xDC));
      p.drawRoundedRect(QRectF(1.5, 11.5, 13.0, 3.5), 1, 1);
      QPainterPath arrow;
      arrow.moveTo(6.5, 1.5);
      arrow.lineTo(9.5, 1.5);
      arrow.lineTo(9.5, 6.0);
      arrow.lineTo(12.0, 6.0);
      arrow.lineTo(8.0, 10.5);
      arrow.lineTo(4.0, 6.0);
      arrow.lineTo(6.5, 6.0);
      arrow.closeSubpath();
      p.setPen(QPen(QColor(0x0D, 0x47, 0xA1), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(QColor(0x42, 0xA5, 0xF5));
      p.drawPath(arrow);
      break;
    }
    case cmdMailClient: {
      Envelope(p, env, Paper);
      QPainterPath arrow;
      arrow.moveTo(8.5, 9.0);
      arrow.lineTo(12.0, 9.0);
      arrow.lineTo(12.0, 7.0);
      arrow.lineTo(15.5, 11.0);
      arrow.lineTo(12.0, 15.0);
      arrow.lineTo(12.0, 13.0);
      arrow.lineTo(8.5, 13.0);
      arrow.closeSubpath();
      p.setPen(QPen(Halo, 1.5));
      p.drawPath(arrow);
      p.setPen(QPen(QColor(0x1B, 0x5E, 0x20), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(QColor(0x4C, 0xAF, 0x50));
      p.drawPath(arrow);
      break;
    }
  }
  return image;
}

}  // namespace

// Not cached: each call draws both sizes again.
QIcon CommandIcon(TCommandIcon which) {
  return TwoSizes(DrawCommandImage(which, 1), DrawCommandImage(which, 2));
}

}  // namespace Icons
