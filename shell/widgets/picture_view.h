// The full-size view of one picture: its own small window, 1× or 2×, with a
// checkerboard where the picture is transparent, which the previews (white
// there) cannot show.
#pragma once

#include <QImage>
#include <QWidget>

#include "rkp/png_codec.h"

class QPushButton;

namespace tessaly {

class PictureCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PictureCanvas(QWidget* parent = nullptr);
    void SetImage(QImage image);
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    const QImage& Image() const { return image_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    int zoom_ = 1;
};

class PictureView : public QWidget {
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);

    // Shows image under caption; the zoom stays as the user left it.
    void ShowImage(const RgbaImage& image, const QString& caption);
    void SetZoom(int zoom);  // 1 or 2
    int Zoom() const { return canvas_->Zoom(); }
    PictureCanvas* Canvas() const { return canvas_; }
    QPushButton* ZoomButton(int zoom) const { return zoom == 2 ? zoom2_ : zoom1_; }

private:
    PictureCanvas* canvas_;
    QPushButton* zoom1_;
    QPushButton* zoom2_;
};

// The picture as a Qt image with its alpha: transparent pixels stay transparent.
QImage ImageOf(const RgbaImage& image);

}  // namespace tessaly
