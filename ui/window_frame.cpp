// The window's look and place: the panels' bevels, the icon, the base-set picture at the
// screen's density, and the outer size and position once the window manager has framed it.
#include <qdrawutil.h>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "ui/main_window.h"
#include "ui/window_parts.h"

namespace kalvora {

namespace {

// The base-set bitmap's grey, which stands for the button face around it.
constexpr QRgb kBitmapFace = qRgb(212, 208, 200);

// An image the program carries as raw pixels (32-bit ARGB, premultiplied, row after row) in
// an uncompressed resource: shown straight from the program's memory, nothing to decode, no
// image plugin asked. A null image when the resource is not what it should be.
QImage ImagePixels(const QString& file, QSize size, QImage::Format format) {
  const QResource resource(file);
  const qint64 bytes = qint64{4} * size.width() * size.height();
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
      resource.size() != bytes)
    return {};
  return QImage(resource.data(), size.width(), size.height(), 4 * size.width(), format);
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  qDrawShadePanel(&painter, outer, palette(), false, 1);
  qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), true, 1);
}

void TForm1::SetUpWindow(const TFonts& fonts) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Kalvora"));
  setFont(fonts.Sans(11));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  resize(kOuterSize);

#ifdef KALVORA_WITH_ICON
  QIcon icon;
  for (const int size : {16, 32, 64, 128})
    icon.addPixmap(
        QPixmap::fromImage(ImagePixels(QStringLiteral(":/kalvora/icon/kalvora-%1.argb").arg(size),
                                       {size, size}, QImage::Format_ARGB32_Premultiplied)));
  setWindowIcon(icon);
#endif
}

void TForm1::BuildBaseSetPanel(const TFonts& fonts) {
  Panel3 = Placed(new TPanel(this), "Panel3", {456, 128, 97, 137});
  Panel3->setFont(fonts.Symbol(32));

  Image1 = Placed(new QLabel(Panel3), "Image1", {2, 80, 93, 33});
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setScaledContents(false);
  // The bitmap is opaque: its pixels read the same as RGB32.
  BaseSetBitmap =
      ImagePixels(QStringLiteral(":/kalvora/grundmenge.argb"), {86, 28}, QImage::Format_RGB32);
  ShowBaseSetPicture();
  // Drawn anew when the palette or the screen's pixel density changes.
  Image1->installEventFilter(this);
  Image1->setAccessibleName(QStringLiteral("Grundmenge: ganze Zahlen"));
  Image1->setAccessibleDescription(
      QStringLiteral("Die Terme rechnen mit den ganzen Zahlen (G = Z)"));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  if (!Shown) {
    Shown = true;
    PlaceOnScreen();
  }
  FitOuterSize();
  // Without a window manager (a bare X server) no window becomes active by itself.
  activateWindow();
  RunGuarded(this, [this] { FormShow(); });
}

// A window manager reports its frame only once it has framed and placed the window, which
// shows as the window moving and becoming active.
void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) FitOuterSize();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitOuterSize();
}

void TForm1::FitOuterSize() {
  if (OuterSizeSettled) return;
  // Sized by someone else (the user, the window manager): that size stays.
  if (FittedSize.isValid() && size() != FittedSize) {
    OuterSizeSettled = true;
    return;
  }
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // Asked before the manager has described its frame, Qt measures a frame that is not
  // yet drawn, which comes out negative: not known yet.
  if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
    frame = QMargins();
  FittedSize = kOuterSize.shrunkBy(frame);
  if (size() != FittedSize) resize(FittedSize);
  if (!frame.isNull()) {
    OuterSizeSettled = true;
    // Placed before the frame was known, the window stood where the frame should.
    PlaceOnScreen();
  }
}

void TForm1::ShowBaseSetPicture() {
  QImage picture = BaseSetBitmap.convertToFormat(QImage::Format_RGB32);
  const QRgb face = Image1->palette().color(QPalette::Button).rgb();
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    std::replace(line, line + picture.width(), kBitmapFace, face);
  }
  // On a denser screen each pixel becomes a square of whole device pixels, so that Qt
  // does not blur the picture when it scales it up.
  const int factor = static_cast<int>(std::ceil(Image1->devicePixelRatioF()));
  if (factor > 1) {
    picture =
        picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    picture.setDevicePixelRatio(factor);
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
}

void TForm1::PlaceOnScreen() {
  const QRect free = screen()->availableGeometry();
  const QPoint frame(free.x() + (free.width() - kOuterSize.width()) / 2,
                     free.y() + (free.height() - kOuterSize.height()) / 2);
  // The window's own place below the frame, from the frame the manager describes now:
  // move() counts with the frame the widget last heard of, which just after the manager has
  // described it may still be none; the window then seems to stand there already and stays
  // where the frame should.
  const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QPoint inside = frame + QPoint(qMax(0, margins.left()), qMax(0, margins.top()));
  setGeometry(QRect(inside, size()));
}

}  // namespace kalvora
