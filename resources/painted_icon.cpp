#include "resources/painted_icon.h"

#include <QImage>
#include <QPixmap>

QIcon PaintedIcon(const IconDrawing& draw) {
  QIcon icon;
  for (const int size : {16, 24, 32, 48}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QColor Lightened(const QColor& colour, double amount) {
  const auto towardsWhite = [amount](int channel) {
    return channel + static_cast<int>((255 - channel) * amount + 0.5);
  };
  return QColor(towardsWhite(colour.red()), towardsWhite(colour.green()),
                towardsWhite(colour.blue()));
}
