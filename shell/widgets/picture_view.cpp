/*
 * Turns an RgbaImage into a QImage and shows it on a fixed-size canvas, which PictureView puts in
 * its own window with a 1× and a 2× button. The canvas paints a checkerboard first and the picture
 * over it, so transparent pixels let the squares show through. SetImage and SetZoom each resize
 * the canvas to the picture size times the zoom, and the window's fixed-size layout then follows
 * that size.
 */
#include "shell/widgets/picture_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cstring>

namespace tessaly {

namespace {

constexpr int kCheckerSquare = 8;  // screen pixels, whatever the zoom
const QColor kCheckerLight(255, 255, 255);
const QColor kCheckerDark(204, 204, 204);

}  // namespace

// Copies one row at a time, each row being width*4 bytes of the flat RGBA buffer; for example, a
// 3×2 picture copies two rows of 12 bytes, and scanLine gives the start of each row in the QImage.
QImage ImageOf(const RgbaImage& image) {
    QImage out(image.width, image.height, QImage::Format_RGBA8888);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.rgba.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    return out;
}

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel with the checkerboard, so Qt does not need to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PictureCanvas::SetImage(QImage image) {
    image_ = std::move(image);
    setFixedSize(sizeHint());
    update();
}

void PictureCanvas::SetZoom(int zoom) {
    // Any zoom other than 2 falls back to 1, so asking for 3 gives 1×.
    zoom_ = zoom == 2 ? 2 : 1;
    setFixedSize(sizeHint());
    update();
}

QSize PictureCanvas::sizeHint() const { return image_.size() * zoom_; }

void PictureCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The squares are measured in screen pixels, so they stay 8 wide at 2×. With x and y both
    // multiples of 8, (x+y)/8 alternates in parity from one square to the next.
    for (int y = 0; y < height(); y += kCheckerSquare)
        for (int x = 0; x < width(); x += kCheckerSquare)
            painter.fillRect(x, y, kCheckerSquare, kCheckerSquare,
                             ((x + y) / kCheckerSquare) % 2 == 0 ? kCheckerLight : kCheckerDark);
    // Whole screen pixels per picture pixel: no smoothing between them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture is drawn into sizeHint's rectangle, so at 2× each picture pixel becomes a 2×2
    // block.
    painter.drawImage(QRect(QPoint(0, 0), sizeHint()), image_);
}

PictureView::PictureView(QWidget* parent)
    : QWidget(parent, Qt::Window),
      canvas_(new PictureCanvas(this)),
      zoom1_(new QPushButton(QStringLiteral("1\u00D7"), this)),
      zoom2_(new QPushButton(QStringLiteral("2\u00D7"), this)) {
    setObjectName(QStringLiteral("pictureView"));
    zoom1_->setObjectName(QStringLiteral("zoom1"));
    zoom2_->setObjectName(QStringLiteral("zoom2"));
    auto* group = new QButtonGroup(this);
    // Both buttons go into one button group, which is exclusive by default, so checking one
    // unchecks the other.
    for (QPushButton* button : {zoom1_, zoom2_}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        group->addButton(button);
    }
    zoom1_->setChecked(true);
    connect(zoom1_, &QPushButton::clicked, this, [this] { SetZoom(1); });
    connect(zoom2_, &QPushButton::clicked, this, [this] { SetZoom(2); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(zoom1_);
    buttons->addWidget(zoom2_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(canvas_, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the window follows the zoom
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void PictureView::ShowImage(const RgbaImage& image, const QString& caption) {
    canvas_->SetImage(ImageOf(image));
    setWindowTitle(caption);
}

void PictureView::SetZoom(int zoom) {
    canvas_->SetZoom(zoom);
    // Checking the button here keeps the buttons right when the zoom is set from code. ZoomButton
    // maps any value other than 2 to the 1× button, which matches the canvas's own fallback.
    ZoomButton(zoom)->setChecked(true);
}

}  // namespace tessaly
