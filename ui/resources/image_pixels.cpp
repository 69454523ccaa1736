// Build tool: turns an image (the window icon's PNG, the base-set bitmap) into raw pixels,
// 32-bit premultiplied ARGB in the byte order of this machine, row after row, so that the
// program finds them ready at start. Reading an image at run time would make Qt look
// through its image plugins first, even for a format it reads by itself.
//   image_pixels <in> <width> <height> <out>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: image_pixels <in> <width> <height> <out>\n");
    return 2;
  }
  const QSize size(QString::fromLocal8Bit(argv[2]).toInt(),
                   QString::fromLocal8Bit(argv[3]).toInt());
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  QImage image = reader.read();
  if (image.isNull() || image.size() != size) {
    std::fprintf(stderr, "image_pixels: %s is not a %dx%d image: %s\n", argv[1], size.width(),
                 size.height(), reader.errorString().toLocal8Bit().constData());
    return 1;
  }
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  QFile out(QString::fromLocal8Bit(argv[4]));
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "image_pixels: cannot write %s\n", argv[4]);
    return 1;
  }
  const qint64 row_bytes = qint64{4} * size.width();
  for (int y = 0; y < size.height(); ++y) {
    const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
    if (out.write(row, row_bytes) != row_bytes) {
      std::fprintf(stderr, "image_pixels: cannot write %s\n", argv[4]);
      return 1;
    }
  }
  return out.flush() ? 0 : 1;
}
