// Build tool: turns a PNG into the raw pixels the window shows as its icon (32-bit
// premultiplied ARGB in the byte order of this machine, row after row), so that the
// program finds them ready at start instead of decoding a PNG.
//   icon_pixels <in.png> <size> <out>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: icon_pixels <in.png> <size> <out>\n");
    return 2;
  }
  const int size = QString::fromLocal8Bit(argv[2]).toInt();
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  QImage image = reader.read();
  if (image.isNull() || image.size() != QSize(size, size)) {
    std::fprintf(stderr, "icon_pixels: %s is not a %dx%d image: %s\n", argv[1], size, size,
                 reader.errorString().toLocal8Bit().constData());
    return 1;
  }
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  QFile out(QString::fromLocal8Bit(argv[3]));
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[3]);
    return 1;
  }
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
    if (out.write(row, qint64{4} * size) != qint64{4} * size) {
      std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  return out.flush() ? 0 : 1;
}
