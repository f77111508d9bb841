#include "resources/painted_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace {

// Paints its picture at a size the first time that size is asked for, and keeps it. Most pictures
// are only ever shown at one size, and many never (the tray's turning frames on a quiet day), so
// painting every size up front cost the start time and memory for nothing.
class PaintedIconEngine final : public QIconEngine {
 public:
  explicit PaintedIconEngine(const IconDrawing& draw)
      : draw_(std::make_shared<const IconDrawing>(draw)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    if (side <= 0) return {};
    QPixmap& kept = painted_[{side, mode}];
    if (kept.isNull()) kept = Paint(side, mode);
    return kept;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    picture.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect.topLeft(), picture);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }

  // The sizes a tray or window manager that takes a list of pictures is offered.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {{16, 16}, {24, 24}, {32, 32}, {48, 48}};
  }

  QIconEngine* clone() const override { return new PaintedIconEngine(*this); }

 private:
  QPixmap Paint(int side, QIcon::Mode mode) const {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    (*draw_)(painter);
    painter.end();
    const QPixmap normal = QPixmap::fromImage(image);
    if (mode == QIcon::Normal) return normal;
    // Greyed when disabled, tinted when selected: as the style makes them of any picture.
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, normal, &option);
  }

  std::shared_ptr<const IconDrawing> draw_;
  std::map<std::pair<int, QIcon::Mode>, QPixmap> painted_;
};

}  // namespace

QIcon PaintedIcon(const IconDrawing& draw) {
  return QIcon(new PaintedIconEngine(draw));
}

QColor Lightened(const QColor& colour, double amount) {
  const auto towardsWhite = [amount](int channel) {
    return channel + static_cast<int>((255 - channel) * amount + 0.5);
  };
  return QColor(towardsWhite(colour.red()), towardsWhite(colour.green()),
                towardsWhite(colour.blue()));
}
