/*
 * Converts between Qt colours and packed 32-bit values, and supplies named colours and fonts. The
 * palette-based colours are read at each call, so they follow a changed application palette.
 */
#include "platform/widgets/Types.h"

#include <QApplication>
#include <QPalette>

QColor ColorFromColorRef(quint32 colorRef)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    return QColor(int(colorRef & 0xFF), int(colorRef >> 8 & 0xFF), int(colorRef >> 16 & 0xFF));
}

quint32 ColorRefFromColor(const QColor& color)
{
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

QColor clWindow()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor clBtnFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QColor clWindowText()
{
    return QApplication::palette().color(QPalette::Text);
}

QColor clMedGray()
{
    return QColor(160, 160, 164);
}

QColor clHighlight()
{
    return QApplication::palette().color(QPalette::Highlight);
}

QFont MakeFont(const QString& family, int height, bool bold)
{
    QFont font(family);
    // The sign is dropped, so -13 and 13 both give 13 pixels; 0 falls back to 12, as Qt needs a
    // size above zero.
    font.setPixelSize(height < 0 ? -height : (height > 0 ? height : 12));
    font.setBold(bold);
    return font;
}
