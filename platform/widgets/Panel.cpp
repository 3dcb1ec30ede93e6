/*
 * Draws a container with bevels, border and caption, and reports the room left for aligned
 * children. The bevel and border setters go through Changed, which repaints and has the control
 * container realign; caption and alignment leave that room alone and only repaint. EdgeWidth and
 * paintEvent count the same parts, so a change in one needs the same change in the other.
 */
#include "platform/widgets/Panel.h"

#include "platform/widgets/ControlContainer.h"

#include <QPainter>

TPanel::TPanel(QWidget* owner) : QWidget(owner), TWinControl(this)
{
    SetTabFocusPolicy(Qt::NoFocus);
}

void TPanel::SetCaption(const QString& value)
{
    m_caption = value;
    update();
}

void TPanel::SetBevelOuter(TBevelCut value)
{
    m_bevelOuter = value;
    Changed();
}

void TPanel::SetBevelInner(TBevelCut value)
{
    m_bevelInner = value;
    Changed();
}

void TPanel::SetBevelWidth(int value)
{
    // At least 1, so a bevel that is on takes up room; bvNone is the way to switch it off.
    m_bevelWidth = std::max(1, value);
    Changed();
}

void TPanel::SetBorderWidth(int value)
{
    m_borderWidth = std::max(0, value);
    Changed();
}

void TPanel::SetAlignment(TAlignment value)
{
    m_alignment = value;
    update();
}

void TPanel::Changed()
{
    update();
    // There may be no container, and then nothing needs realigning.
    if (auto* container = ControlContainer::of(this, false))
        container->Realign();
}

int TPanel::EdgeWidth() const
{
    // A border of 2 with outer and inner bevels of width 1 gives 2 + 1 + 1 = 4. A bvSpace bevel
    // counts like a drawn one.
    int edge = m_borderWidth;
    if (m_bevelOuter != bvNone)
        edge += m_bevelWidth;
    if (m_bevelInner != bvNone)
        edge += m_bevelWidth;
    return edge;
}

QRect TPanel::AlignRect() const
{
    const int edge = EdgeWidth();
    return rect().adjusted(edge, edge, -edge, -edge);
}

namespace {

// The rectangle comes back narrowed by the bevel's width, so the caller can draw the next part
// inside it. bvSpace narrows it without drawing, and bvNone leaves it as it is.
void DrawBevel(QPainter& painter, QRect& rect, TBevelCut cut, int width, const QPalette& palette)
{
    if (cut == bvNone)
        return;
    if (cut != bvSpace) {
        const QColor light = palette.color(QPalette::Light);
        const QColor dark = palette.color(QPalette::Dark);
        const QColor topLeft = cut == bvRaised ? light : dark;
        const QColor bottomRight = cut == bvRaised ? dark : light;
        for (int i = 0; i < width; ++i) {
            const QRect r = rect.adjusted(i, i, -i - 1, -i - 1);
            painter.setPen(topLeft);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            // Drawn second, so the shared bottom-left and top-right corners take this colour.
            painter.setPen(bottomRight);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
    }
    rect.adjust(width, width, -width, -width);
}

} // namespace

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    DrawBevel(painter, r, m_bevelOuter, m_bevelWidth, palette());
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    DrawBevel(painter, r, m_bevelInner, m_bevelWidth, palette());
    if (m_caption.isEmpty())
        return;
    Qt::Alignment align = Qt::AlignVCenter;
    align |= m_alignment == taLeftJustify ? Qt::AlignLeft
        : m_alignment == taRightJustify   ? Qt::AlignRight
                                          : Qt::AlignHCenter;
    painter.setPen(palette().color(QPalette::WindowText));
    // By now r lies inside both bevels and the border, so the caption is aligned within them.
    painter.drawText(r, int(align), m_caption);
}
