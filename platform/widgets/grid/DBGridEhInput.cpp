// The grid's mouse and keyboard: hit-testing, presses on cells, titles and
// the indicator, the grid's own menu on the frozen part, key handling.
#include "platform/widgets/grid/DBGridEh.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/grid/GridModel.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

TShiftState shiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton)
{
    TShiftState state;
    if (modifiers & Qt::ShiftModifier)
        state |= ssShift;
    if (modifiers & Qt::AltModifier)
        state |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        state |= ssCtrl;
    if (buttons & Qt::LeftButton)
        state |= ssLeft;
    if (buttons & Qt::RightButton)
        state |= ssRight;
    if (buttons & Qt::MiddleButton)
        state |= ssMiddle;
    return state;
}

TMouseButton mouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

} // namespace

template<typename F> bool TDBGridEh::runHandler(F&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        TApplication::instance()->HandleException(error);
        return false;
    }
}

QModelIndex TDBGridEh::indexAtGridPoint(const QPoint& point) const
{
    const QPoint at = viewport()->mapFrom(this, point);
    if (!viewport()->rect().contains(at))
        return {};
    const int row = rowAt(at.y());
    const int column
        = m_frozenView && at.x() < frozenWidth() ? m_frozenView->columnAt(at.x()) : columnAt(at.x());
    return row >= 0 && column >= 0 ? m_model->index(row, column) : QModelIndex();
}

TGridCoord TDBGridEh::MouseCoord(int X, int Y) const
{
    TGridCoord cell;
    const QPoint at = viewport()->mapFrom(this, QPoint(X, Y));
    if (at.y() < 0) {
        if ((m_options & dgTitles) && at.y() >= -horizontalHeader()->height())
            cell.Y = 0;
    } else if (at.y() < viewport()->height()) {
        const int row = rowAt(at.y());
        if (row >= 0)
            cell.Y = row + TitleOffset();
    }
    if (at.x() < 0) {
        if ((m_options & dgIndicator) && at.x() >= -verticalHeader()->width())
            cell.X = 0;
    } else if (at.x() < viewport()->width()) {
        const int column
            = m_frozenView && at.x() < frozenWidth() ? m_frozenView->columnAt(at.x()) : columnAt(at.x());
        if (column >= 0)
            cell.X = column + IndicatorOffset();
    }
    return cell;
}

// A press on a data cell (of the grid or of its frozen part) makes that cell
// current, which moves the data set, before OnMouseDown sees it.
bool TDBGridEh::handleMousePress(QWidget* source, QMouseEvent* event, bool doubleClick)
{
    const QPoint at = source->mapTo(this, event->position().toPoint());
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAtGridPoint(at);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    raiseMouseEvents(event, at, doubleClick);
    return true;
}

// A double click raises OnDblClick and then OnMouseDown with ssDouble.
void TDBGridEh::raiseMouseEvents(QMouseEvent* event, QPoint at, bool doubleClick)
{
    runHandler([&] {
        if (doubleClick && OnDblClick.assigned())
            OnDblClick(this);
        if (OnMouseDown.assigned()) {
            TShiftState shift = shiftState(event->modifiers(), event->button());
            if (doubleClick)
                shift |= ssDouble;
            OnMouseDown(this, mouseButton(event->button()), shift, at.x(), at.y());
        }
    });
}

bool TDBGridEh::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return handleMousePress(
            viewport(), static_cast<QMouseEvent*>(event), event->type() == QEvent::MouseButtonDblClick);
    return QTableView::viewportEvent(event);
}

bool TDBGridEh::eventFilter(QObject* watched, QEvent* event)
{
    // A right click on the frozen part opens the grid's menu as one on the
    // scrolling part does, at the same place.
    if (event->type() == QEvent::ContextMenu && m_frozenView && watched == m_frozenView->viewport()) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        QContextMenuEvent forwarded(menu->reason(),
            viewport()->mapFrom(this, m_frozenView->viewport()->mapTo(this, menu->pos())), menu->globalPos(),
            menu->modifiers());
        QCoreApplication::sendEvent(viewport(), &forwarded);
        return true;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if ((press || doubleClick) && watched->isWidgetType()) {
        auto* source = static_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_frozenView && source == m_frozenView->viewport())
            return handleMousePress(source, mouse, doubleClick);
        // Titles and indicator: the grid's handlers see the press, and the
        // header still handles it (a title click, a drag of a column edge).
        const QPoint at = source->mapTo(this, mouse->position().toPoint());
        if (source == verticalHeader()->viewport() && press && mouse->button() == Qt::LeftButton) {
            const int row = rowAt(viewport()->mapFrom(this, at).y());
            if (row >= 0 && m_model->columnCount() > 0)
                selectionModel()->setCurrentIndex(
                    m_model->index(row, std::max(SelectedIndex(), 0)), QItemSelectionModel::NoUpdate);
        }
        raiseMouseEvents(mouse, at, doubleClick);
    }
    return QTableView::eventFilter(watched, event);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    if (OnKeyDown.assigned()) {
        // A handler that fails has not let the key through.
        if (!runHandler([&] { OnKeyDown(this, key, event->modifiers()); }))
            key = 0;
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Copying is the handlers' business (what a cell shows is theirs to say).
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGridEh::titleClicked(int section)
{
    TColumnEh* column = VisibleColumn(section);
    if (!column)
        return;
    runHandler([&] {
        if (m_titleButtons && OnTitleBtnClick.assigned())
            OnTitleBtnClick(this, section, column);
        if (OnTitleClick.assigned())
            OnTitleClick(column);
    });
}
