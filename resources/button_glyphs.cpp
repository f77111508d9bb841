// The pictures on the buttons, drawn in a 16 × 16 grid.
#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <utility>

#include "resources/painted_icon.h"
#include "resources/pictures.h"

namespace {

// Shared by the eye and the gear.
const QColor kOutline(0x37, 0x47, 0x4F);

// A sheet of paper with a folded corner and a green plus: a new watched post.
void PaintNewPost(QPainter& painter) {
  QPainterPath sheet;
  // Half-unit coordinates let a one-unit pen fill whole grid cells: an edge at 1.5 covers 1 to 2
  // and stays sharp at 16 pixels.
  sheet.moveTo(2.5, 1.5);
  sheet.lineTo(9.5, 1.5);
  sheet.lineTo(12.5, 4.5);
  sheet.lineTo(12.5, 14.5);
  sheet.lineTo(2.5, 14.5);
  sheet.closeSubpath();
  painter.setPen(QPen(QColor(0x6B, 0x7B, 0x8C), 1));
  painter.setBrush(Qt::white);
  painter.drawPath(sheet);
  // The fold joins the two ends of the cut corner through (9.5, 4.5).
  painter.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
  painter.setPen(QPen(QColor(0xB0, 0xBE, 0xC5), 1));
  for (const double y : {6.5, 8.5, 10.5}) painter.drawLine(QPointF(4.5, y), QPointF(8.5, y));

  painter.setPen(QPen(QColor(0x1B, 0x6E, 0x17), 1));
  painter.setBrush(QColor(0x3C, 0xB0, 0x2E));
  // Drawn after the sheet to cover its corner. Centre 11.5, radius 4 and half the pen reach 16,
  // the edge of the grid.
  painter.drawEllipse(QPointF(11.5, 11.5), 4, 4);
  painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(11.5, 9.1), QPointF(11.5, 13.9));
  painter.drawLine(QPointF(9.1, 11.5), QPointF(13.9, 11.5));
}

// A red cross.
void PaintDeletePost(QPainter& painter) {
  // The wide dark cross goes first and the narrow bright one over it, leaving a rim of (4.2 - 2.4)
  // / 2 = 0.9 on each side. Both bars of one colour are drawn before the next colour, so no dark
  // edge cuts through the middle.
  for (const auto& [colour, width] :
       {std::pair{QColor(0x8E, 0x1B, 0x1B), 4.2}, std::pair{QColor(0xE5, 0x39, 0x35), 2.4}}) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  }
}

// A speech bubble with a pencil: a reply of the user's own.
void PaintOwnReply(QPainter& painter) {
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(0.5, 1.5, 13, 9), 2.5, 2.5);
  QPainterPath tail;
  // The tail starts at y 10, inside the bubble that ends at 10.5, so that uniting the two leaves
  // no line between them.
  tail.moveTo(3, 10);
  tail.lineTo(2.5, 14);
  tail.lineTo(7, 10);
  tail.closeSubpath();
  QLinearGradient fill(0, 1.5, 0, 10.5);
  fill.setColorAt(0, QColor(0x8C, 0xC4, 0xF5));
  fill.setColorAt(1, QColor(0x3A, 0x85, 0xD6));
  painter.setPen(QPen(QColor(0x23, 0x5A, 0x96), 1));
  painter.setBrush(fill);
  painter.drawPath(bubble.united(tail));
  painter.setPen(QPen(Qt::white, 1));
  painter.drawLine(QPointF(3, 4.5), QPointF(11, 4.5));
  painter.drawLine(QPointF(3, 7.5), QPointF(8, 7.5));

  // The pencil, lying across the lower-right corner.
  painter.save();
  // The pencil is drawn lengthwise around a moved origin. A negative angle turns it
  // counter-clockwise on screen, so its point, at negative x, ends up at the lower left.
  painter.translate(12, 12);
  painter.rotate(-45);
  painter.setPen(QPen(QColor(0x5D, 0x40, 0x37), 0.8));
  painter.setBrush(QColor(0xFF, 0xB3, 0x00));
  painter.drawRect(QRectF(-4, -1.3, 6.5, 2.6));
  painter.setBrush(QColor(0xFF, 0xE0, 0xB2));
  painter.drawPolygon(QPolygonF({{-4, -1.3}, {-6.5, 0}, {-4, 1.3}}));
  painter.restore();
}

// An open eye: already seen.
void PaintViewed(QPainter& painter) {
  QPainterPath eye;
  // A quadratic curve goes only halfway to its control point: the lids reach y 4.25 and 11.75, not
  // 0.5 and 15.5. The iris, from 4.8 to 11.2, just fits between them.
  eye.moveTo(0.8, 8);
  eye.quadTo(8, 0.5, 15.2, 8);
  eye.quadTo(8, 15.5, 0.8, 8);
  painter.setPen(QPen(kOutline, 1.2));
  painter.setBrush(Qt::white);
  painter.drawPath(eye);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x3D, 0x7B, 0xC7));
  painter.drawEllipse(QPointF(8, 8), 3.2, 3.2);
  painter.setBrush(QColor(0x10, 0x10, 0x10));
  painter.drawEllipse(QPointF(8, 8), 1.5, 1.5);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(6.9, 6.9), 0.8, 0.8);
}

// A gear.
void PaintSettings(QPainter& painter) {
  constexpr int kTeeth = 8;
  QPolygonF outline;
  for (int tooth = 0; tooth < kTeeth; ++tooth) {
    const double centre = tooth * 360.0 / kTeeth;
    // Each tooth has four points: foot, tip, tip, foot. Tooth 0 ends at 17 degrees and tooth 1
    // starts at 45 - 17 = 28, so the valley between them is the straight line joining those feet.
    for (const auto& [offset, radius] :
         {std::pair{-17.0, 5.3}, {-9.0, 7.4}, {9.0, 7.4}, {17.0, 5.3}}) {
      const double angle = qDegreesToRadians(centre + offset);
      outline << QPointF(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
    }
  }
  QPainterPath gear;
  gear.addPolygon(outline);
  // addPolygon leaves the outline open; unclosed, it would lack the pen line from the last point
  // to the first.
  gear.closeSubpath();
  gear.addEllipse(QPointF(8, 8), 2.3, 2.3);  // the hole (odd-even fill)
  QLinearGradient metal(0, 0.5, 0, 15.5);
  metal.setColorAt(0, QColor(0xCF, 0xD8, 0xDC));
  metal.setColorAt(1, QColor(0x60, 0x7D, 0x8B));
  painter.setPen(QPen(kOutline, 0.9));
  painter.setBrush(metal);
  painter.drawPath(gear);
}

// A green circular arrow: check again now.
void PaintCheckNow(QPainter& painter) {
  const QColor green(0x2E, 0x8B, 0x2E);
  const QRectF circle(3, 3, 10, 10);
  constexpr int kStart = 120;  // degrees, counter-clockwise from three o'clock
  constexpr int kSpan = -270;  // drawn clockwise
  painter.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  // drawArc counts in sixteenths of a degree, hence 1920 and -4320.
  painter.drawArc(circle, kStart * 16, kSpan * 16);

  // The head sits on the arc's end and points on along it.
  const double end = qDegreesToRadians(double(kStart + kSpan));
  // The sine is subtracted because screen y grows downwards. The arc ends at 120 - 270 = -150
  // degrees, which puts this point at about (3.67, 10.5).
  const QPointF tip(8 + 5 * std::cos(end), 8 - 5 * std::sin(end));
  const QPointF along(std::sin(end), std::cos(end));  // clockwise, in screen axes
  // A quarter turn from `along`, so it lies on the circle's radius and spreads the head's base
  // evenly to both sides of the stroke.
  const QPointF across(along.y(), -along.x());
  painter.setPen(Qt::NoPen);
  painter.setBrush(green);
  painter.drawPolygon(QPolygonF({tip + along * 3.2, tip + across * 3.2, tip - across * 3.2}));
}

// A floppy disk: keep the settings.
void PaintSaveSettings(QPainter& painter) {
  QPainterPath disk;
  disk.moveTo(1.5, 1.5);
  disk.lineTo(12.5, 1.5);
  disk.lineTo(14.5, 3.5);
  disk.lineTo(14.5, 14.5);
  disk.lineTo(1.5, 14.5);
  disk.closeSubpath();
  painter.setPen(QPen(QColor(0x1F, 0x3F, 0x73), 1));
  painter.setBrush(QColor(0x3F, 0x6F, 0xB5));
  painter.drawPath(disk);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xCF, 0xD8, 0xDC));
  painter.drawRect(QRectF(4.5, 2, 7, 4.5));
  painter.setBrush(QColor(0x3F, 0x6F, 0xB5));
  // The body's colour again, so that this looks like a slot cut through the metal shutter.
  painter.drawRect(QRectF(9, 2.8, 1.6, 3));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(3.5, 8.5, 9, 6));
  painter.setPen(QPen(QColor(0x90, 0xA4, 0xAE), 1));
  painter.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
  painter.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
}

// Without a default case, a compiler that checks enum switches can report a glyph that has no
// drawing; the return after the switch covers values outside the cases.
IconDrawing DrawingOf(Glyph which) {
  switch (which) {
    case Glyph::NewPost:
      return PaintNewPost;
    case Glyph::DeletePost:
      return PaintDeletePost;
    case Glyph::OwnReply:
      return PaintOwnReply;
    case Glyph::Viewed:
      return PaintViewed;
    case Glyph::Settings:
      return PaintSettings;
    case Glyph::CheckNow:
      return PaintCheckNow;
    case Glyph::SaveSettings:
      return PaintSaveSettings;
  }
  return PaintNewPost;
}

}  // namespace

QIcon ButtonGlyph(Glyph which) {
  // Nothing is painted yet: the icon keeps the function and calls it when a size is first needed.
  return PaintedIcon(DrawingOf(which));
}
