// Renders the program icon's SVG drawing to PNG files while the program is built, so that the
// running program shows its icon without loading Qt's SVG engine (half a megabyte resident).
//
// usage: render_program_icon SVG OUTPUT_FOLDER SIZE...   writes OUTPUT_FOLDER/SIZE.png
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // image format plugins are found through it
  if (argc < 4) {
    std::fputs("usage: render_program_icon SVG OUTPUT_FOLDER SIZE...\n", stderr);
    return 2;
  }
  const QString svg = QString::fromLocal8Bit(argv[1]);
  const QDir output(QString::fromLocal8Bit(argv[2]));
  for (int i = 3; i < argc; ++i) {
    const int size = QByteArray(argv[i]).toInt();
    QImageReader reader(svg, "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull()) {
      std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
      return 1;
    }
    const QString file = output.filePath(QString::number(size) + QStringLiteral(".png"));
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "%s: could not be written\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
