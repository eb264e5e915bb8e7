// A picture control of the previews: it keeps an off-screen copy of its
// picture in world units and shows it scaled to fill the control.
#pragma once

#include <QImage>
#include <QWidget>

#include "rkp/preview.h"

namespace tessaly {

class PreviewPicture : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPicture(QWidget* parent = nullptr);

    // Takes a finished picture and repaints once.
    void ShowPicture(const Picture& picture);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace tessaly
