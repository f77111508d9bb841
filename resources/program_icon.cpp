// The program icon is one SVG drawing: the build renders it to the PNG files compiled in here
// and installs the drawing itself for the desktop's menus, so both always show the same picture.
#include <QDirIterator>
#include <QImageReader>

#include "resources/pictures.h"

QIcon ProgramIcon() {
  QIcon icon;
  QDirIterator files(QStringLiteral(":/temoscope/program_icon"), QDir::Files);
  while (files.hasNext()) {
    QImageReader png(files.next(), "png");
    // Otherwise every image plugin, the SVG engine among them, is loaded and asked first.
    png.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(png.read()));
  }
  return icon;
}
