// The popups' backgrounds: a rounded panel inset a few pixels, lit from the top (near white)
// down to its full colour at the bottom, edged by a darker line of the same hue, on a pale tint.
#include <QLinearGradient>
#include <QPainter>
#include <array>

#include "resources/painted_icon.h"
#include "resources/pictures.h"
#include "resources/popup_size.h"
#include "resources/post_event_kind.h"

namespace {

constexpr double kInset = 3.5;  // half-pixel, so the 1-pixel edge falls on whole pixels
constexpr double kRadius = 10;

QColor PanelColour(PostEventKind kind) {
  switch (kind) {
    case kNewReply:
      return QColor(0x0F, 0xA0, 0xD5);  // blue
    case kRepliesRemoved:
      return QColor(0xC6, 0xC8, 0x13);  // yellow
    case kTopicRemoved:
      break;
  }
  return QColor(0xD3, 0x46, 0x46);  // red
}

QPixmap PaintBackground(PostEventKind kind) {
  const QColor colour = PanelColour(kind);

  QImage image(kHintWidth, kHintHeight, QImage::Format_RGB32);
  image.fill(Lightened(colour, 0.85));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF panel(kInset, kInset, kHintWidth - 2 * kInset, kHintHeight - 2 * kInset);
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

QPixmap PopupBackground(int kind) {
  if (kind < 0 || kind >= kPostEventKindCount) return {};
  // Painted once, on first use: no pixmap can exist before the application object.
  static const std::array<QPixmap, kPostEventKindCount> backgrounds = {
      PaintBackground(kNewReply), PaintBackground(kRepliesRemoved), PaintBackground(kTopicRemoved)};
  return backgrounds[kind];
}
