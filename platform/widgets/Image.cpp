/*
 * Keeps two pixmaps, the picture as given and the copy that is painted, so transparency can be
 * switched on and off without losing pixels. Setting the picture or the transparency rebuilds the
 * copy through Prepare, while stretching and centring matter only at paint time and just ask for a
 * repaint.
 */
#include "platform/widgets/Image.h"

#include <QBitmap>
#include <QPainter>

TImage::TImage(QWidget* owner) : QWidget(owner), TGraphicControl(this)
{
}

void TImage::SetPicture(const QPixmap& value)
{
    m_picture = value;
    Prepare();
}

bool TImage::LoadPicture(const QString& path)
{
    // Loading into a local leaves the current picture in place when the load fails.
    QPixmap picture;
    if (!picture.load(path))
        return false;
    SetPicture(picture);
    return true;
}

void TImage::SetStretch(bool value)
{
    m_stretch = value;
    update();
}

void TImage::SetTransparent(bool value)
{
    m_transparent = value;
    Prepare();
}

void TImage::SetCenter(bool value)
{
    m_center = value;
    update();
}

void TImage::Prepare()
{
    m_shown = m_picture;
    // The null test guards the read of the bottom-left pixel, which an empty picture lacks.
    if (m_transparent && !m_picture.isNull()) {
        const QImage image = m_picture.toImage();
        const QColor key = image.pixelColor(0, image.height() - 1);
        m_shown.setMask(m_picture.createMaskFromColor(key, Qt::MaskInColor));
    }
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    if (m_stretch) {
        painter.drawPixmap(rect(), m_shown);
        return;
    }
    QPoint at(0, 0);
    // A picture 20 wide in a control 100 wide starts at x = 40; a larger one gets a negative
    // offset and loses both sides.
    if (m_center)
        at = QPoint((width() - m_shown.width()) / 2, (height() - m_shown.height()) / 2);
    painter.drawPixmap(at, m_shown);
}
