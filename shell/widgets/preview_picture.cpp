/*
 * Copies each finished preview Picture into an RGB888 image, then paints that image stretched over
 * the whole control without smoothing; until a picture arrives, the control is filled with the
 * window colour.
 */
#include "shell/widgets/preview_picture.h"

#include <QPainter>
#include <cstring>

namespace tessaly {

static_assert(sizeof(Rgb) == 3, "Rgb rows are copied as packed 8-bit RGB");

PreviewPicture::PreviewPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void PreviewPicture::ShowPicture(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    // Rows are copied one scan line at a time because QImage pads each line to four bytes; a width
    // of 5 gives 15 pixel bytes in a 16-byte line.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    static_cast<std::size_t>(picture.width) * sizeof(Rgb));
    image_ = std::move(image);
    update();
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // One picture pixel per world unit, shrunk to the control as it is.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), image_);
}

}  // namespace tessaly
