/*
 * Draws a bevel from two palette colours, one light and one dark, whose order makes it look sunken
 * or raised. The setters only store a value and ask for a repaint; paintEvent then works
 * everything out afresh from the two fields and the present size.
 */
#include "platform/widgets/Bevel.h"

#include <QPainter>

TBevel::TBevel(QWidget* owner) : QWidget(owner), TGraphicControl(this)
{
    // Mouse events go to the widget underneath, so a bevel laid over other controls does not
    // swallow their clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(TBevelShape value)
{
    m_shape = value;
    update();
}

void TBevel::SetStyle(TBevelStyle value)
{
    m_style = value;
    update();
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor first = m_style == bsLowered ? dark : light;
    const QColor second = m_style == bsLowered ? light : dark;
    const int r = width() - 1, b = height() - 1;
    auto line = [&](const QColor& c, int x1, int y1, int x2, int y2) {
        painter.setPen(c);
        painter.drawLine(x1, y1, x2, y2);
    };
    switch (m_shape) {
    case bsBox:
        line(first, 0, 0, r, 0);
        line(first, 0, 0, 0, b);
        line(second, 0, b, r, b);
        line(second, r, 0, r, b);
        break;
    case bsFrame:
        // At width 10, r is 9: the first outline spans columns 0 to 8 and the second 1 to 9, so
        // both stay inside the widget.
        painter.setPen(first);
        painter.drawRect(0, 0, r - 1, b - 1);
        painter.setPen(second);
        painter.drawRect(1, 1, r - 1, b - 1);
        break;
    case bsTopLine:
        line(first, 0, 0, r, 0);
        line(second, 0, 1, r, 1);
        break;
    case bsBottomLine:
        line(first, 0, b - 1, r, b - 1);
        line(second, 0, b, r, b);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, b);
        line(second, 1, 0, 1, b);
        break;
    case bsRightLine:
        line(first, r - 1, 0, r - 1, b);
        line(second, r, 0, r, b);
        break;
    case bsSpacer:
        break;
    }
}
