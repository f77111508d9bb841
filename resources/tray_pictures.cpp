// The 16 × 16 state pictures: the yellow "news" sign (still in the post list, turning like a coin
// in the tray), the green "seen" sign, and the magnifying glass of a quiet tray.
#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "resources/painted_icon.h"
#include "resources/pictures.h"

namespace {

constexpr int kTrayFrames = 13;
constexpr QPointF kCentre(8, 8);
constexpr double kRadius = 7;

// A round, lit sign whose face is `squeeze` (0..1] of its full width, as when it turns on its
// vertical axis. Even edge-on a sliver stays visible, the way a coin shows its rim.
void PaintRoundSign(QPainter& painter, const QColor& light, const QColor& dark, double squeeze) {
  const double halfWidth = std::max(kRadius * squeeze, 0.9);
  QLinearGradient face(0, kCentre.y() - kRadius, 0, kCentre.y() + kRadius);
  face.setColorAt(0, light);
  face.setColorAt(1, dark);
  painter.setBrush(face);
  painter.setPen(QPen(dark.darker(150), 1));
  painter.drawEllipse(kCentre, halfWidth, kRadius - 0.5);
}

void PaintExclamation(QPainter& painter, double squeeze) {
  if (squeeze < 0.3) return;  // too thin to carry a mark
  painter.save();
  painter.translate(kCentre.x(), 0);
  painter.scale(squeeze, 1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x4E, 0x34, 0x00));
  QPainterPath bar;
  bar.moveTo(-1.3, 3);
  bar.lineTo(1.3, 3);
  bar.lineTo(0.7, 9.6);
  bar.lineTo(-0.7, 9.6);
  bar.closeSubpath();
  painter.drawPath(bar);
  painter.drawEllipse(QPointF(0, 12), 1.2, 1.2);
  painter.restore();
}

void PaintYellowSign(QPainter& painter, double squeeze) {
  PaintRoundSign(painter, QColor(0xFF, 0xF5, 0x8A), QColor(0xF0, 0xB8, 0x00), squeeze);
  PaintExclamation(painter, squeeze);
}

void PaintGreenSign(QPainter& painter) {
  PaintRoundSign(painter, QColor(0xA5, 0xE8, 0x86), QColor(0x2E, 0x9E, 0x22), 1);
  QPen tick(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(tick);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(QPolygonF({{4.8, 8.3}, {7, 10.5}, {11.2, 5.6}}));
}

void PaintMagnifier(QPainter& painter) {
  const QPointF lens(6.5, 6.5);
  // Handle first, so the lens's rim covers its end.
  painter.setPen(QPen(QColor(0x6D, 0x3F, 0x14), 3.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
  painter.setPen(QPen(QColor(0x90, 0x90, 0x98), 2.6, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(9.6, 9.6), QPointF(11, 11));

  QLinearGradient glass(lens.x() - 5, lens.y() - 5, lens.x() + 5, lens.y() + 5);
  glass.setColorAt(0, QColor(0xF2, 0xFA, 0xFF));
  glass.setColorAt(1, QColor(0x8C, 0xC4, 0xEE));
  painter.setBrush(glass);
  painter.setPen(QPen(QColor(0x2F, 0x3E, 0x4E), 1.6));
  painter.drawEllipse(lens, 4.6, 4.6);

  painter.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(lens.x() - 3, lens.y() - 3, 6, 6), 100 * 16, 70 * 16);
}

}  // namespace

QIcon RowSign(int index) {
  if (index == 1) return PaintedIcon([](QPainter& painter) { PaintYellowSign(painter, 1); });
  return PaintedIcon(PaintGreenSign);
}

QList<QIcon> TrayAnimationFrames() {
  QList<QIcon> frames;
  // Half a turn over the loop: the face narrows to its edge and widens again, and the last frame
  // leads smoothly back into the first.
  for (int frame = 0; frame < kTrayFrames; ++frame) {
    const double squeeze = std::abs(std::cos(frame * M_PI / kTrayFrames));
    frames.append(PaintedIcon([squeeze](QPainter& painter) { PaintYellowSign(painter, squeeze); }));
  }
  return frames;
}

QIcon QuietTrayIcon() {
  return PaintedIcon(PaintMagnifier);
}
