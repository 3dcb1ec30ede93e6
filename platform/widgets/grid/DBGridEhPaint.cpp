// The grid's cell painting: the state and default colours of a cell, the
// pipeline of cell parameters, default drawing and the drawing hook, tick boxes.
#include "platform/widgets/grid/DBGridEh.h"

#include "platform/widgets/Application.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Saves a painter's state and restores it on every way out.
class PainterState
{
public:
    explicit PainterState(QPainter* painter) : m_painter(painter) { m_painter->save(); }
    ~PainterState() { m_painter->restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter* m_painter;
};

QColor blend(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
        float(a.greenF() * share + b.greenF() * (1 - share)),
        float(a.blueF() * share + b.blueF() * (1 - share)));
}

const QColor LineColor(0xC0, 0xC0, 0xC0);

} // namespace

// Marks only cells in the current row. Without dgRowSelect or dghRowHighlight just the current
// cell is Selected; with either, the whole row is. Focused stays limited to the current cell even
// then, and needs the grid itself to have the keyboard focus. With no current index both flags
// keep their defaults.
TGridDrawState TDBGridEh::cellState(const QModelIndex& index) const
{
    TGridDrawState state;
    state.Row = index.row();
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == index.row()) {
        const bool currentCell = current.column() == index.column();
        const bool wholeRow = (m_options & dgRowSelect) || (m_optionsEh & dghRowHighlight);
        state.Selected = currentCell || wholeRow;
        state.Focused = currentCell && hasFocus();
    }
    return state;
}

void TDBGridEh::defaultCellColors(const TGridDrawState& state, QColor* background, QColor* font) const
{
    const QColor base = palette().color(QPalette::Base);
    *background = base;
    *font = clWindowText();
    // The base colours are already stored, so both outputs are set on this way out too.
    if (!state.Selected)
        return;
    // Focused belongs to one cell, so this alone highlights just the current cell. The second half
    // of the next test extends the highlight to the whole row under dgRowSelect. With
    // dghRowHighlight and dghHighlightFocus but no dgRowSelect, the current cell gets the full
    // highlight and the rest of its row the pale blend below.
    const bool fullHighlight
        = state.Focused && ((m_optionsEh & dghHighlightFocus) || (m_options & dgRowSelect));
    if (fullHighlight || ((m_options & dgRowSelect) && hasFocus())) {
        *background = clHighlight();
        *font = palette().color(QPalette::HighlightedText);
    } else if (hasFocus() || (m_options & dgAlwaysShowSelection)) {
        *background = blend(clHighlight(), base, 0.25);
    } else {
        *background = blend(clBtnFace(), base, 0.6);
    }
}

// Draws in a fixed order: cell parameters, default drawing, the hook, then the grid lines. The
// lines come last and outside the try block, so they appear even when a hook throws a
// std::exception.
void TDBGridEh::paintCell(QPainter* painter, const QRect& rect, const QModelIndex& index)
{
    TColumnEh* column = VisibleColumn(index.column());
    if (!column)
        return;
    const bool colLines = m_options & dgColLines;
    const bool rowLines = m_options & dgRowLines;
    // The last pixel column and row of the rectangle are kept for the grid lines. With both line
    // options on, a 100 x 20 rectangle leaves a 99 x 19 cell for content.
    const QRect cell = rect.adjusted(0, 0, colLines ? -1 : 0, rowLines ? -1 : 0);
    {
        // The inner block ends this guard before the lines are drawn, so pens, fonts or clips set
        // during the cell's drawing cannot affect them.
        PainterState state(painter);
        painter->setClipRect(rect);
        // DefaultDrawColumnCell draws on this pointer and does nothing while it is null, so it
        // must be set before the parameters and hooks run.
        m_canvas = painter;
        try {
            TColCellParamsEh params;
            params.State = cellState(index);
            column->GetColCellParams(false, params);
            DefaultDrawColumnCell(cell, column, params);
            if (OnDrawColumnCell.assigned()) {
                // The hook gets its own saved state and a tighter clip, which keeps its drawing
                // off the pixels reserved for the lines.
                PainterState hook(painter);
                painter->setClipRect(cell);
                OnDrawColumnCell(this, cell, index.column(), column, params.State);
            }
        } catch (const std::exception&) {
            paintFailed(std::current_exception());
        }
        // Reached after a caught exception as well, so no pointer to this painter outlives the
        // cell's drawing.
        m_canvas = nullptr;
    }
    PainterState state(painter);
    painter->setPen(LineColor);
    if (colLines)
        painter->drawLine(rect.topRight(), rect.bottomRight());
    if (rowLines)
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
}

// The flag is set before the report is queued, so when many cells fail in one paint only the first
// error is kept and the others are dropped.
void TDBGridEh::paintFailed(std::exception_ptr error)
{
    if (m_paintErrorReported)
        return;
    m_paintErrorReported = true;
    // A zero timer runs once control is back in the event loop, after the paint has finished.
    // Passing the grid as context cancels the call if the grid is destroyed first. The exception
    // is captured by value as a pointer, which keeps it alive until then.
    QTimer::singleShot(0, this, [error] {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            TApplication::instance()->HandleException(failure);
        }
    });
}

// Takes every colour, the font and the text from params, so a drawing hook can call it again with
// changed values to redraw the cell. Outside paintCell there is no canvas and the call has no
// effect.
void TDBGridEh::DefaultDrawColumnCell(const QRect& rect, TColumnEh* column, const TColCellParamsEh& params)
{
    QPainter* painter = m_canvas;
    if (!painter || !column)
        return;
    // The fill comes before the test for empty text, so blank cells still show their background
    // and selection colour.
    painter->fillRect(rect, params.Background);
    if (column->Checkboxes()) {
        DrawCheckBox(painter, CheckBoxRect(rect), params.CheckState, true, m_flat, params.Background);
        return;
    }
    if (params.Text.isEmpty())
        return;
    const QRect text = rect.adjusted(TextInsetX(), TextInsetY(), -TextInsetX(), -TextInsetY());
    // Wrapped text starts at the top and uses the height of the row; other text stays on one
    // centred line.
    int flags = int(HorizontalAlignment(params.Alignment));
    flags |= column->WordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap)
                                : int(Qt::AlignVCenter | Qt::TextSingleLine);
    painter->setFont(params.Font);
    painter->setPen(params.FontColor);
    painter->drawText(text, flags, params.Text);
}

// Centres the box with integer division. A cell with left 10 and width 50 puts it at 10 + 25 - 6 =
// 29, covering pixels 29 to 41.
QRect TDBGridEh::CheckBoxRect(const QRect& cell)
{
    constexpr int Size = 13;
    QRect box(cell.left() + cell.width() / 2 - 6, cell.top() + cell.height() / 2 - 6, Size, Size);
    // In a cell narrower than the box, the box takes the cell's full width instead of sticking
    // out; the height is treated the same way below. setLeft also changes the width, so setWidth
    // has to follow it.
    if (cell.width() < Size) {
        box.setLeft(cell.left());
        box.setWidth(cell.width());
    }
    if (cell.height() < Size) {
        box.setTop(cell.top());
        box.setHeight(cell.height());
    }
    return box;
}

void TDBGridEh::DrawCheckBox(QPainter* painter, const QRect& box, TCheckBoxState state, bool enabled,
    bool flat, const QColor& background)
{
    Q_UNUSED(background);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor face = enabled ? clWindow() : clBtnFace();
    painter->fillRect(box, face);
    const QColor shadow = clBtnFace().darker(150);
    if (flat) {
        painter->setPen(shadow);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size each way,
        // so the rectangle is shrunk to keep the frame inside the box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
    } else {
        // Sunken: dark top and left edges, light bottom and right ones.
        painter->setPen(shadow);
        painter->drawLine(box.topLeft(), box.topRight());
        painter->drawLine(box.topLeft(), box.bottomLeft());
        painter->setPen(clWindowText());
        // The second ring lies one pixel inside the first, which gives the sunken edge a depth of
        // two pixels.
        painter->drawLine(box.topLeft() + QPoint(1, 1), box.topRight() + QPoint(-1, 1));
        painter->drawLine(box.topLeft() + QPoint(1, 1), box.bottomLeft() + QPoint(1, -1));
        painter->setPen(clBtnFace());
        painter->drawLine(box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1));
        painter->drawLine(box.topRight() + QPoint(-1, 1), box.bottomRight() + QPoint(-1, -1));
        painter->setPen(Qt::white);
        painter->drawLine(box.bottomLeft(), box.bottomRight());
        painter->drawLine(box.topRight(), box.bottomRight());
    }
    const QColor mark = enabled ? clWindowText() : shadow;
    if (state == cbChecked) {
        // A tick of three two-pixel strokes, scaled to a box smaller than 13.
        const double sx = box.width() / 13.0;
        const double sy = box.height() / 13.0;
        // Maps points of the 13 x 13 design into the real box. In a box 13 wide and 6.5 times less
        // would shrink alike: each axis scales alone, while the pen follows the smaller factor.
        const auto at = [&](double x, double y) { return QPointF(box.left() + x * sx, box.top() + y * sy); };
        QPen pen(mark);
        pen.setWidthF(2.0 * std::min(sx, sy));
        painter->setPen(pen);
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QPointF tick[] = { at(3.5, 6.5), at(5.5, 8.5), at(9.5, 4.0) };
        painter->drawPolyline(tick, 3);
    } else if (state == cbGrayed) {
        // Insets of 3 leave a 7 x 7 square in a full-size box.
        painter->fillRect(box.adjusted(3, 3, -3, -3), shadow);
    }
    painter->restore();
}
