// The popups' backgrounds: a rounded panel inset a few pixels, lit from the top (near white)
// down to its full colour at the bottom, edged by a darker line of the same hue, on a pale tint.
#include <QLinearGradient>
#include <QPainter>
#include <array>

#include "resources/painted_icon.h"
#include "resources/pictures.h"

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 148;
constexpr double kInset = 3.5;  // half-pixel, so the 1-pixel edge falls on whole pixels
constexpr double kRadius = 10;

QColor PanelColour(int picture) {
  switch (picture) {
    case 0:
      return QColor(0x0F, 0xA0, 0xD5);  // blue: a new reply
    case 1:
      return QColor(0xC6, 0xC8, 0x13);  // yellow: replies removed
    default:
      return QColor(0xD3, 0x46, 0x46);  // red: the topic removed
  }
}

QPixmap PaintBackground(int picture) {
  const QColor colour = PanelColour(picture);

  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Lightened(colour, 0.85));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF panel(kInset, kInset, kWidth - 2 * kInset, kHeight - 2 * kInset);
  // The upper part stays light, where the first lines of the message are read.
  QLinearGradient light(0, panel.top(), 0, panel.bottom() - 2);
  light.setColorAt(0, Lightened(colour, 0.94));
  light.setColorAt(0.4, Lightened(colour, 0.7));
  light.setColorAt(1, colour);
  painter.setBrush(light);
  painter.setPen(QPen(colour.darker(135), 1));
  painter.drawRoundedRect(panel, kRadius, kRadius);
  painter.end();
  return QPixmap::fromImage(image);
}

}  // namespace

QPixmap PopupBackground(int picture) {
  if (picture < 0 || picture > 2) return {};
  // Painted once, on first use: no pixmap can exist before the application object.
  static const std::array<QPixmap, 3> backgrounds = {PaintBackground(0), PaintBackground(1),
                                                     PaintBackground(2)};
  return backgrounds[picture];
}
