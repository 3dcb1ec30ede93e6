/*
 * Collects pixmaps brought to one common size and hands them out by index. A strip is cut into
 * cells, each cell goes through AddMasked, and that ends in Add, the one place that scales and
 * appends.
 */
#include "platform/widgets/ImageList.h"

#include <QBitmap>

TImageList::TImageList(QObject* owner) : QObject(owner)
{
}

int TImageList::Add(const QPixmap& image)
{
    QPixmap stored = image;
    if (!stored.isNull() && stored.size() != QSize(m_width, m_height))
        stored = stored.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images.append(stored);
    return m_images.size() - 1;
}

int TImageList::AddMasked(const QPixmap& image, const QColor& maskColor)
{
    QPixmap masked = image;
    // The mask is made before Add scales, since smooth scaling blends edge pixels away from the
    // exact mask colour.
    if (maskColor.isValid() && !masked.isNull())
        masked.setMask(masked.createMaskFromColor(maskColor, Qt::MaskInColor));
    return Add(masked);
}

int TImageList::AddStrip(const QPixmap& strip, const QColor& maskColor)
{
    if (strip.isNull() || m_width <= 0)
        return 0;
    // Integer division drops a partial last cell: a strip 70 wide at width 16 gives 4 images.
    const int count = strip.width() / m_width;
    for (int i = 0; i < count; ++i)
        AddMasked(strip.copy(i * m_width, 0, m_width, std::min(m_height, strip.height())), maskColor);
    return count;
}

QIcon TImageList::Icon(int index) const
{
    const QPixmap image = Image(index);
    return image.isNull() ? QIcon() : QIcon(image);
}
