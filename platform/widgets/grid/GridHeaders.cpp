/*
 * Paints the title row and the indicator column in the look of fixed cells. Both headers draw each
 * section through drawFixedCell, raised only when the grid is not flat and has dghFixed3D, and
 * then add their own content on top. They keep no copy of captions, markers or the current row but
 * ask the grid at each paint, so a change there shows once the header is repainted.
 */
#include "platform/widgets/grid/GridHeaders.h"

#include "platform/widgets/grid/DBGridEh.h"

#include <QPainter>
#include <QPolygon>

namespace {

constexpr int MarkerSize = 7; // base of the sort-marker triangle

// A triangle pointing up (ascending) or down (descending), centred at x, y.
void drawSortMarker(QPainter* painter, int x, int y, TSortMarkerEh marker)
{
    // Integer division gives 3, so an ascending marker at 20, 10 has its base from 17, 12 to 23,
    // 12 and its tip at 20, 8.
    const int half = MarkerSize / 2;
    QPolygon triangle;
    if (marker == smAscendingEh)
        triangle << QPoint(x - half, y + 2) << QPoint(x + half, y + 2) << QPoint(x, y - 2);
    else
        triangle << QPoint(x - half, y - 2) << QPoint(x + half, y - 2) << QPoint(x, y + 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(clWindowText());
    painter->setBrush(clWindowText());
    painter->drawPolygon(triangle);
    painter->restore();
}

} // namespace

// The dark right and bottom lines are drawn in both looks and separate neighbouring cells. The
// white lines of the raised look stop one pixel short, so they leave the dark corners intact.
void drawFixedCell(QPainter* painter, const QRect& rect, bool raised)
{
    painter->fillRect(rect, clBtnFace());
    const QColor shadow = clBtnFace().darker(150);
    painter->setPen(shadow);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (raised) {
        painter->setPen(Qt::white);
        painter->drawLine(rect.topLeft(), rect.topRight() - QPoint(1, 0));
        painter->drawLine(rect.topLeft(), rect.bottomLeft() - QPoint(0, 1));
    }
}

GridTitleHeader::GridTitleHeader(TDBGridEh* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Zero lifts the style's own minimum, which would otherwise keep narrow columns wider than
    // asked.
    setMinimumSectionSize(0);
}

QSize GridTitleHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(fontMetrics().height() + 6);
    return size;
}

void GridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    TColumnEh* column = m_grid->VisibleColumn(logicalIndex);
    // A section without a shown column is left unpainted.
    if (!column || !rect.isValid())
        return;
    painter->save();
    drawFixedCell(painter, rect, !m_grid->Flat() && (m_grid->OptionsEh() & dghFixed3D));
    QRect text = rect.adjusted(3, 1, -3, -1);
    const TSortMarkerEh marker = column->Title().SortMarker();
    if (marker != smNoneEh) {
        // Reserves room for the marker. The text then ends at rect.right() - 13, while the marker
        // is centred at rect.right() - 6 and reaches from -9 to -3, so the two never overlap.
        text.setRight(text.right() - MarkerSize - 3);
        drawSortMarker(painter, rect.right() - 3 - MarkerSize / 2, rect.center().y(), marker);
    }
    painter->setPen(clWindowText());
    painter->setFont(font());
    // Set after the marker is drawn, since the clip would cut the marker off; it stops a long
    // caption from running into it.
    painter->setClipRect(text);
    painter->drawText(text, int(HorizontalAlignment(column->Title().Alignment()) | Qt::AlignVCenter),
        column->Title().Caption());
    painter->restore();
}

GridIndicatorHeader::GridIndicatorHeader(TDBGridEh* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
    // Row heights come from the sections of this header, so a low minimum permits very low rows.
    setMinimumSectionSize(1);
}

QSize GridIndicatorHeader::sizeHint() const
{
    // The width is fixed; only the height is left to the base class.
    return QSize(IndicatorWidth, QHeaderView::sizeHint().height());
}

void GridIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    drawFixedCell(painter, rect, !m_grid->Flat() && (m_grid->OptionsEh() & dghFixed3D));
    if (logicalIndex == m_grid->currentRow()) {
        // The pointer of the current record: a small triangle facing right.
        const QPoint c = rect.center();
        QPolygon triangle;
        // The tip lies 2 pixels right of the centre and the base 2 pixels left, 8 pixels from top
        // to bottom.
        triangle << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 2, c.y());
        painter->setPen(clWindowText());
        painter->setBrush(clWindowText());
        painter->drawPolygon(triangle);
    }
    painter->restore();
}
