#pragma once

#include <QHeaderView>

class TDBGridEh;

// The title row of a grid (or of its frozen part): each section shows its
// column's caption with the title alignment and the column's sort marker,
// raised, or flat on a flat grid. Internal to the grid.
class GridTitleHeader : public QHeaderView
{
    Q_OBJECT
public:
    GridTitleHeader(TDBGridEh* grid, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TDBGridEh* m_grid;
};

// The indicator column: a narrow fixed column at the left whose section of
// the current row shows a pointer. Internal to the grid.
class GridIndicatorHeader : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int IndicatorWidth = 12;

    explicit GridIndicatorHeader(TDBGridEh* grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TDBGridEh* m_grid;
};

// A raised or flat fixed cell, as titles and the indicator are drawn.
void drawFixedCell(QPainter* painter, const QRect& rect, bool raised);
