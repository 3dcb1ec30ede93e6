/*
 * Keeps a table view's columns, widths, current cell and frozen part in step with a column
 * collection and a data set. Column changes arrive through columnChanged and data changes through
 * dataChange; both rebuild what is out of date, and a rebuild ends in syncCurrentFromDataSet,
 * which copies the record number into the current index. User moves go the other way, from
 * currentChanged into the data set. Two flags stop these paths from feeding back: m_syncing while
 * the grid follows the data, and m_applyingWidths while code sets section sizes. Indexes into
 * m_visibleColumns double as model columns and header sections, so the three must stay in the same
 * order.
 */
#include "platform/widgets/grid/DBGridEh.h"

#include "platform/widgets/grid/GridDelegate.h"
#include "platform/widgets/grid/GridHeaders.h"
#include "platform/widgets/grid/GridModel.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// A view of the grid selects whole rows and columns when its headers are
// pressed, which would move the current record; the grid decides that itself.
void detachHeaderSelection(QTableView* view)
{
    // Passing nullptr as the slot drops every connection from that signal to the view, so this
    // must run after the view's headers are installed. Clicks are not touched: titleClicked
    // listens to sectionClicked.
    for (QHeaderView* header : { view->horizontalHeader(), view->verticalHeader() }) {
        QObject::disconnect(header, &QHeaderView::sectionPressed, view, nullptr);
        QObject::disconnect(header, &QHeaderView::sectionEntered, view, nullptr);
        QObject::disconnect(header, &QHeaderView::sectionHandleDoubleClicked, view, nullptr);
    }
}

void configureView(QTableView* view)
{
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With whole-row steps the scroll bar value is a row position, so copying the value between
    // the main and frozen views puts the same row at the top of both.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setAutoScroll(false);
    view->setDragEnabled(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

} // namespace

// Made without its parent and put there at the end: a control placed in a
// shown parent shows at once from its base, whose show sends resize events
// to this grid before its own members are built.
TDBGridEh::TDBGridEh(QWidget* parent)
    : QTableView(nullptr)
    , TWinControl(this)
    , m_columns(new TDBGridColumnsEh(this))
    , m_model(new GridModel(this))
    , m_delegate(new GridDelegate(this))
{
    // Both headers go in before configureView, which sets the vertical header's resize mode, and
    // before setupTitleHeader, which cuts the connections that the view makes when a header is
    // installed.
    m_titleHeader = new GridTitleHeader(this, this);
    setHorizontalHeader(m_titleHeader);
    m_indicator = new GridIndicatorHeader(this);
    setVerticalHeader(m_indicator);
    configureView(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setupTitleHeader(this, m_titleHeader);
    connect(m_titleHeader, &QHeaderView::sectionResized, this, &TDBGridEh::sectionResized);
    connect(m_titleHeader, &QHeaderView::sectionMoved, this, &TDBGridEh::sectionMoved);
    m_indicator->viewport()->installEventFilter(this);
    applyRowHeight();
    applyOptions();
    if (parent) {
        SetParent(parent);
        // Qt does not show a child by itself when it is added to a parent that is already visible.
        if (parent->isVisible())
            show();
    }
}

TDBGridEh::~TDBGridEh()
{
    // Disconnecting first means no data event can reach the grid while its columns go away. Left
    // to member order, m_columns would be destroyed after m_visibleColumns and the other private
    // fields, since it is declared before them; the reset ends the columns while those fields
    // still exist.
    disconnect(m_dataConnection);
    m_columns.reset();
}

void TDBGridEh::setupTitleHeader(QTableView* view, GridTitleHeader* header)
{
    detachHeaderSelection(view);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, &TDBGridEh::titleClicked);
}

void TDBGridEh::SetDataSource(TDataSource* source)
{
    if (source == m_dataSource)
        return;
    // The old source is let go before the new one is connected, so that one source at a time
    // drives the grid.
    disconnect(m_dataConnection);
    m_dataSource = source;
    if (source)
        m_dataConnection = connect(source, &TDataSource::DataChange, this, &TDBGridEh::dataChange);
    // ActiveChanged is not a scroll, so dataChange takes its full path and reloads the model; with
    // a null source this leaves the grid without a current cell.
    dataChange(TDataEvent::ActiveChanged);
}

TADODataSet* TDBGridEh::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

TADODataSet* TDBGridEh::OpenDataSet() const
{
    TADODataSet* dataSet = DataSet();
    // A closed data set counts as none here, which spares syncCurrentFromDataSet and
    // currentChanged from asking it for a record number.
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

TColumnEh* TDBGridEh::VisibleColumn(int index) const
{
    // An index out of range gives null instead of failing; SelectedColumn relies on this when
    // SelectedIndex returns -1.
    return index >= 0 && index < VisibleColumnCount() ? m_visibleColumns[size_t(index)] : nullptr;
}

int TDBGridEh::VisibleIndexOf(const TColumnEh* column) const
{
    const auto it = std::find(m_visibleColumns.begin(), m_visibleColumns.end(), column);
    return it == m_visibleColumns.end() ? -1 : int(it - m_visibleColumns.begin());
}

void TDBGridEh::SetOptions(TGridOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    applyOptions();
}

void TDBGridEh::SetOptionsEh(TGridOptionsEh options)
{
    if (options == m_optionsEh)
        return;
    m_optionsEh = options;
    Repaint();
}

void TDBGridEh::SetFlat(bool flat)
{
    if (flat == m_flat)
        return;
    m_flat = flat;
    Repaint();
}

void TDBGridEh::SetFrozenCols(int count)
{
    // Negative counts become 0, which removes the frozen view. A count above the number of shown
    // columns is kept as it is, and frozenWidth limits it when it adds up the sizes.
    count = std::max(count, 0);
    if (count == m_frozenCols)
        return;
    m_frozenCols = count;
    updateFrozenView();
}

void TDBGridEh::SetTitleButtons(bool buttons)
{
    m_titleButtons = buttons;
}

void TDBGridEh::SetAutoFitColWidths(bool autoFit)
{
    if (autoFit == m_autoFitColWidths)
        return;
    m_autoFitColWidths = autoFit;
    applyColumnWidths();
}

void TDBGridEh::applyOptions()
{
    const bool titles = m_options & dgTitles;
    const auto resizeMode = (m_options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setVisible(titles);
    horizontalHeader()->setSectionResizeMode(resizeMode);
    // As in the data grids accountants already use, resizable titles can
    // also be dragged to a new place.
    horizontalHeader()->setSectionsMovable(m_options & dgColumnResize);
    verticalHeader()->setVisible(m_options & dgIndicator);
    setTabKeyNavigation(m_options & dgTabs);
    if (m_frozenView) {
        m_frozenView->horizontalHeader()->setVisible(titles);
        m_frozenView->horizontalHeader()->setSectionResizeMode(resizeMode);
    }
    // Besides the widths, this places the frozen view again, whose position depends on whether the
    // titles and the indicator are shown.
    applyColumnWidths();
    Repaint();
}

void TDBGridEh::SetRowHeight(int height)
{
    height = std::max(height, 0);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    applyRowHeight();
    updateFrozenGeometry();
}

void TDBGridEh::applyRowHeight()
{
    // The 4 extra pixels match the default text inset of 2 above and 2 below: a font 16 pixels
    // high gives rows of 20.
    const int height = m_rowHeight > 0 ? m_rowHeight : fontMetrics().height() + 4;
    // The minimum is lowered first so that the header's own lower limit does not hold up a small
    // row height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    if (m_frozenView) {
        m_frozenView->verticalHeader()->setMinimumSectionSize(1);
        m_frozenView->verticalHeader()->setDefaultSectionSize(height);
    }
}

void TDBGridEh::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Only an automatic height (m_rowHeight of 0) really changes with the font; an explicit one is
    // simply set again.
    if (event->type() == QEvent::FontChange) {
        applyRowHeight();
        updateFrozenGeometry();
    }
}

// Structural changes of the columns and of the data start the views over:
// the model is reset, the widths and frozen columns applied again and the
// current cell put back on the data set's current record. Each reaches the
// screen as one repaint.
void TDBGridEh::columnChanged(TColumnEh* column, ColumnChange change)
{
    Q_UNUSED(column);
    switch (change) {
    case ColumnChange::Layout:
        rebuildColumns();
        break;
    case ColumnChange::Width:
        applyColumnWidths();
        break;
    case ColumnChange::Title:
        horizontalHeader()->viewport()->update();
        if (m_frozenView)
            m_frozenView->horizontalHeader()->viewport()->update();
        break;
    case ColumnChange::Cells:
        viewport()->update();
        if (m_frozenView)
            m_frozenView->viewport()->update();
        break;
    }
}

void TDBGridEh::rebuildColumns()
{
    m_paintErrorReported = false;
    m_visibleColumns.clear();
    for (int i = 0; i < m_columns->Count(); ++i) {
        TColumnEh* column = m_columns->Items(i);
        if (column->Visible())
            m_visibleColumns.push_back(column);
    }
    // The flag covers the reload so that a change of current cell during it is not taken for a
    // user's move and sent to the data set.
    m_syncing = true;
    m_model->reload();
    m_syncing = false;
    updateFrozenView();
    applyColumnWidths();
    syncCurrentFromDataSet();
}

void TDBGridEh::dataChange(TDataEvent event)
{
    // A scroll changes only which record is current, so the model and the widths are left alone
    // and just the current cell is moved.
    if (event != TDataEvent::DataSetScroll) {
        m_paintErrorReported = false;
        ++m_fieldGeneration;
        m_syncing = true;
        m_model->reload();
        m_syncing = false;
        applyColumnWidths();
    }
    syncCurrentFromDataSet();
}

void TDBGridEh::applyColumnWidths()
{
    const int count = VisibleColumnCount();
    std::vector<int> widths(static_cast<size_t>(count));
    int fixedSum = 0;
    int autoSum = 0;
    for (int i = 0; i < count; ++i) {
        TColumnEh* column = VisibleColumn(i);
        widths[size_t(i)] = column->Width();
        (m_autoFitColWidths && column->AutoFitColWidth() ? autoSum : fixedSum) += column->Width();
    }
    // The auto-fit columns share this room in proportion to their own widths. With a viewport of
    // 500 and a fixed column of 100, room is 400; columns of 50 and 150 then get 50 * 400 / 200 =
    // 100 and 300. If no room is left, they keep their own widths and the grid scrolls sideways.
    const int room = viewport()->width() - fixedSum;
    if (autoSum > 0 && room > 0) {
        for (int i = 0; i < count; ++i) {
            TColumnEh* column = VisibleColumn(i);
            // The product is taken in 64 bits so that it cannot overflow before the division.
            // Column Width() itself stays unchanged, so each later fit starts from the same
            // proportions.
            if (column->AutoFitColWidth())
                widths[size_t(i)] = column->clampWidth(int(qint64(column->Width()) * room / autoSum));
        }
    }
    // Without this flag sectionResized would store the fitted widths in the columns as if the user
    // had dragged them.
    m_applyingWidths = true;
    for (int i = 0; i < count; ++i) {
        horizontalHeader()->resizeSection(i, widths[size_t(i)]);
        if (m_frozenView) {
            m_frozenView->horizontalHeader()->resizeSection(i, widths[size_t(i)]);
            // The frozen view hides the scrolling columns rather than leaving them out, so a
            // section number means the same column in both headers.
            m_frozenView->setColumnHidden(i, i >= m_frozenCols);
        }
    }
    m_applyingWidths = false;
    updateFrozenGeometry();
}

// A width the user dragged: kept within the column's limits and taken into
// the column (both title rows follow).
void TDBGridEh::sectionResized(int section, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (m_applyingWidths)
        return;
    TColumnEh* column = VisibleColumn(section);
    if (!column)
        return;
    const int width = column->clampWidth(newSize);
    // Setting the sizes raises sectionResized again from either header; the flag makes those calls
    // return at once.
    m_applyingWidths = true;
    if (width != newSize)
        horizontalHeader()->resizeSection(section, width);
    if (m_frozenView)
        m_frozenView->horizontalHeader()->resizeSection(section, width);
    m_applyingWidths = false;
    // Written straight to the field, so the new width is kept for later layouts without starting
    // one now.
    column->m_width = width;
    updateFrozenGeometry();
}

// A title the user dragged to another place: the header's own move is taken
// back, so that sections stay in the order of the visible columns, and the
// column moves in its collection instead (to the place of the column it was
// dropped on). Frozen columns keep their places.
void TDBGridEh::sectionMoved(int logical, int oldVisual, int newVisual)
{
    {
        // Blocked signals keep the move back from calling this slot again. It is undone before the
        // checks below, so a refused drop also leaves the sections in order.
        const QSignalBlocker blocker(m_titleHeader);
        m_titleHeader->moveSection(newVisual, oldVisual);
    }
    TColumnEh* column = VisibleColumn(logical);
    TColumnEh* target = VisibleColumn(newVisual);
    if (!column || !target || oldVisual < m_frozenCols || newVisual < m_frozenCols)
        return;
    // The target's collection index is used, not newVisual, because hidden columns count in the
    // collection. With B hidden in A, B, C, D, dropping A on visual place 1 finds C, whose index
    // is 2.
    column->SetIndex(target->Index());
}

void TDBGridEh::syncCurrentFromDataSet()
{
    TADODataSet* dataSet = OpenDataSet();
    // Record numbers start at 1 and rows at 0, so record 5 is row 4, and a record number of 0
    // gives -1, which clears the current cell.
    const int row = dataSet ? dataSet->RecNo() - 1 : -1;
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        // The remembered column may lie beyond the end after columns were removed. The test for
        // zero columns above keeps the upper bound from falling below the lower one.
        const int column = std::clamp(m_currentColumn, 0, m_model->columnCount() - 1);
        const QModelIndex index = m_model->index(row, column);
        if (index != currentIndex())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // Runs even when the index is unchanged, since the row may have been scrolled out of view.
        scrollTo(index);
    }
    m_syncing = false;
    Repaint();
}

void TDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    Repaint();
    // Returning before m_currentColumn is set lets the column survive a cleared current cell, so
    // it comes back when a record is current again.
    if (!current.isValid())
        return;
    m_currentColumn = current.column();
    if (m_syncing)
        return;
    TADODataSet* dataSet = OpenDataSet();
    // The comparison skips moves within the same record, such as a step to the next column.
    if (dataSet && dataSet->RecNo() != current.row() + 1)
        dataSet->setRecNo(current.row() + 1);
}

int TDBGridEh::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

int TDBGridEh::SelectedIndex() const
{
    const QModelIndex index = currentIndex();
    if (index.isValid())
        return index.column();
    // With no current cell the remembered column still answers, cut to the shown range: 5 with
    // three columns gives 2.
    return VisibleColumnCount() > 0 ? std::clamp(m_currentColumn, 0, VisibleColumnCount() - 1) : -1;
}

void TDBGridEh::SetSelectedIndex(int index)
{
    if (index < 0 || index >= VisibleColumnCount())
        return;
    // Stored first so that the choice holds even without a current cell; it is used when the next
    // record becomes current.
    m_currentColumn = index;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        setCurrentIndex(m_model->index(current.row(), index));
}

TColumnEh* TDBGridEh::SelectedColumn() const
{
    return VisibleColumn(SelectedIndex());
}

TField* TDBGridEh::SelectedField() const
{
    TColumnEh* column = SelectedColumn();
    return column ? column->Field() : nullptr;
}

void TDBGridEh::Repaint()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    if (m_frozenView) {
        m_frozenView->viewport()->update();
        m_frozenView->horizontalHeader()->viewport()->update();
    }
}

int TDBGridEh::frozenWidth() const
{
    if (!m_frozenView)
        return 0;
    int width = 0;
    const int count = std::min(m_frozenCols, VisibleColumnCount());
    for (int i = 0; i < count; ++i)
        width += horizontalHeader()->sectionSize(i);
    return width;
}

// Frozen columns are a second view over the same model and selection, laid
// over the left end of the grid and showing only the leading columns; it
// scrolls vertically with the grid and never sideways.
void TDBGridEh::updateFrozenView()
{
    if (m_frozenCols == 0 || VisibleColumnCount() == 0) {
        // The header is a child of the frozen view and goes with it, so its pointer is cleared
        // too.
        delete m_frozenView;
        m_frozenView = nullptr;
        m_frozenHeader = nullptr;
        return;
    }
    if (!m_frozenView) {
        m_frozenView = new QTableView(this);
        m_frozenView->setObjectName(QStringLiteral("FrozenColumns"));
        m_frozenHeader = new GridTitleHeader(this, m_frozenView);
        m_frozenView->setHorizontalHeader(m_frozenHeader);
        configureView(m_frozenView);
        m_frozenView->setModel(m_model);
        // Must follow setModel, which gives the view a selection model of its own. Sharing the
        // grid's makes both views agree on the current cell.
        m_frozenView->setSelectionModel(selectionModel());
        m_frozenView->setItemDelegate(m_delegate);
        m_frozenView->verticalHeader()->hide();
        m_frozenView->setFocusPolicy(Qt::NoFocus);
        m_frozenView->setFrameShape(QFrame::NoFrame);
        m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setupTitleHeader(m_frozenView, m_frozenHeader);
        m_frozenView->viewport()->installEventFilter(this);
        // A drag in the frozen titles is passed to the main header, whose sectionResized applies
        // the column's limits, stores the width and sets the frozen section to match.
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (!m_applyingWidths)
                horizontalHeader()->resizeSection(section, size);
        });
        // The two bars drive each other without looping, because a slider emits valueChanged only
        // when its value really changes.
        connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(),
            &QAbstractSlider::setValue);
        // Both calls skip a null m_frozenView, so the new view has to catch up on row height and
        // options here.
        applyRowHeight();
        applyOptions();
        m_frozenView->show();
    }
    applyColumnWidths();
    m_frozenView->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TDBGridEh::updateFrozenGeometry()
{
    if (!m_frozenView)
        return;
    const bool titles = m_options & dgTitles;
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    const int headerHeight = titles ? horizontalHeader()->height() : 0;
    m_frozenHeader->setFixedHeight(horizontalHeader()->height());
    // The view starts right of the indicator and covers the titles as well as the rows. With a
    // frame of 1, an indicator of 12, titles of 20, frozen columns of 150 and a viewport of 400 x
    // 300, it lies at (13, 1) and measures 150 x 320.
    m_frozenView->setGeometry(left, frameWidth(), std::min(frozenWidth(), viewport()->width()),
        viewport()->height() + headerHeight);
}

void TDBGridEh::updateGeometries()
{
    // The base call comes first because it lays out the headers and viewport whose sizes are read
    // next.
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

void TDBGridEh::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (m_autoFitColWidths)
        applyColumnWidths();
    updateFrozenGeometry();
}

// A frozen cell is always in view sideways, so only the rows scroll for it;
// a scrolling cell is kept clear of the frozen columns laid over the left end.
void TDBGridEh::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!m_frozenView || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The base class knows nothing of the overlay and may scroll sideways to reach a frozen
    // column, so the old position is kept to be put back.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() < m_frozenCols) {
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    // Measured after the base call has scrolled. With 150 pixels frozen and the cell's left edge
    // at 100, 50 are covered; lowering the bar by 50 moves the cell to 150, as the bar counts
    // pixels.
    const int covered = frozenWidth() - visualRect(index).left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

void TDBGridEh::keyboardSearch(const QString& search)
{
    // Typing never jumps to a row: keys belong to the grid's handlers and the
    // form's shortcuts.
    Q_UNUSED(search);
}
