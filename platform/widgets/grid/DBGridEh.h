#pragma once

#include "platform/core/Event.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/GridTypes.h"

#include <QPointer>
#include <QTableView>

#include <exception>
#include <memory>

class GridDelegate;
class GridIndicatorHeader;
class GridModel;
class GridTitleHeader;
class QMouseEvent;
class QPainter;

// The grid's events (with TNotifyEvent and TKeyEvent). Sender is the grid.
using TGridTitleBtnClickEvent = Event<void(QObject* Sender, int ACol, TColumnEh* Column)>;
using TGridTitleClickEvent = Event<void(TColumnEh* Column)>;
using TGetCellEhParamsEvent = Event<void(QObject* Sender, TColumnEh* Column, QFont& AFont, QColor& FontColor,
    QColor& Background, const TGridDrawState& State)>;
// Runs after the grid's own drawing of a data cell; draws on Canvas().
using TDrawColumnEhCellEvent = Event<void(
    QObject* Sender, const QRect& Rect, int DataCol, TColumnEh* Column, const TGridDrawState& State)>;

// The data grid: shows the records of the data set of its data source in the
// columns of its column collection, one row per record, in the data set's
// current order. The grid holds no rows: its model reads each cell from the
// data set by row index when the cell is painted, so attaching a data set of
// any size costs the same.
//
// The grid's current row is the data set's current record: moving in the
// grid moves the data set and moving the data set moves the grid. Each
// change that the data source reports is shown with one repaint; while the
// data set's controls are disabled the source reports nothing and the grid
// stays as it is.
//
// Leading columns up to FrozenCols stay in place while the others scroll
// sideways. The indicator column (the row marker at the left) and the title
// row are options. Every data cell is painted by one delegate, in this
// order: the column's cell parameters (with the grid's and the column's
// hooks), the default drawing (background, text or tick box, lines), then
// OnDrawColumnCell. The grid never edits in place.
class TDBGridEh : public QTableView, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(int FrozenCols READ FrozenCols WRITE SetFrozenCols)
    Q_PROPERTY(bool AutoFitColWidths READ AutoFitColWidths WRITE SetAutoFitColWidths)
    Q_PROPERTY(int RowHeight READ RowHeight WRITE SetRowHeight)
public:
    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    // The data set of the data source, or none.
    TADODataSet* DataSet() const;
    // The data set when it is open, else none.
    TADODataSet* OpenDataSet() const;

    TDBGridColumnsEh* Columns() const { return m_columns.get(); }
    // The columns that are shown, in order.
    int VisibleColumnCount() const { return int(m_visibleColumns.size()); }
    TColumnEh* VisibleColumn(int index) const;
    int VisibleIndexOf(const TColumnEh* column) const;

    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);
    TGridOptionsEh OptionsEh() const { return m_optionsEh; }
    void SetOptionsEh(TGridOptionsEh options);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    // The number of leading shown columns that do not scroll sideways.
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int count);
    // The column default for titles: every title acts as a button, and a
    // click on it raises OnTitleBtnClick.
    bool TitleButtons() const { return m_titleButtons; }
    void SetTitleButtons(bool buttons);
    // The columns marked AutoFitColWidth share the width that the others
    // leave, so that the columns fill the grid.
    bool AutoFitColWidths() const { return m_autoFitColWidths; }
    void SetAutoFitColWidths(bool autoFit);

    // The height of every data row in pixels; 0 (the default) fits one line
    // of the grid's font. Word-wrapped columns use the rows' height.
    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int height);

    // The cell under a point in grid coordinates (see TGridCoord).
    TGridCoord MouseCoord(int X, int Y) const;
    // 1 when the indicator column is shown, else 0: grid column X is shown
    // column X - IndicatorOffset().
    int IndicatorOffset() const { return (m_options & dgIndicator) ? 1 : 0; }
    int TitleOffset() const { return (m_options & dgTitles) ? 1 : 0; }

    // The current column (an index among the shown columns, -1 when none).
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TColumnEh* SelectedColumn() const;
    // The field of the current column, or none (a column without a field).
    TField* SelectedField() const;

    // Schedules one repaint of cells, titles and indicator.
    void Repaint();
    // The painter of the cell being drawn, while the cell hooks run.
    QPainter* Canvas() const { return m_canvas; }
    // The default drawing of a data cell with the given parameters.
    void DefaultDrawColumnCell(const QRect& rect, TColumnEh* column, const TColCellParamsEh& params);
    // A 13 x 13 tick box placed in a cell as the grid places it.
    static QRect CheckBoxRect(const QRect& cell);
    static void DrawCheckBox(QPainter* painter, const QRect& box, TCheckBoxState state, bool enabled,
        bool flat, const QColor& background);

    // Insets of the cell text: 2 pixels, vertically 1 on a flat grid.
    int TextInsetX() const { return 2; }
    int TextInsetY() const { return m_flat ? 1 : 2; }

    TGridTitleBtnClickEvent OnTitleBtnClick;
    TGridTitleClickEvent OnTitleClick;
    // X and Y are grid coordinates (the grid widget's own pixels).
    TMouseEvent OnMouseDown;
    TNotifyEvent OnDblClick;
    // Runs before the grid acts on a key; a Key set to 0 keeps it from acting.
    TKeyEvent OnKeyDown;
    TGetCellEhParamsEvent OnGetCellParams;
    TDrawColumnEhCellEvent OnDrawColumnCell;

    // Internal to the grid's parts.
    GridModel* gridModel() const { return m_model; }
    quint64 fieldGeneration() const { return m_fieldGeneration; }
    TGridDrawState cellState(const QModelIndex& index) const;
    void defaultCellColors(const TGridDrawState& state, QColor* background, QColor* font) const;
    void paintCell(QPainter* painter, const QRect& rect, const QModelIndex& index);
    int currentRow() const;

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void keyboardSearch(const QString& search) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TColumnEh;
    friend class TDBGridColumnsEh;

    enum class ColumnChange { Layout, Width, Title, Cells };
    void columnChanged(TColumnEh* column, ColumnChange change);
    void dataChange(TDataEvent event);
    void rebuildColumns();
    void applyColumnWidths();
    void applyOptions();
    void syncCurrentFromDataSet();
    void sectionResized(int section, int oldSize, int newSize);
    void sectionMoved(int logical, int oldVisual, int newVisual);
    void titleClicked(int section);
    bool handleMousePress(QWidget* source, QMouseEvent* event, bool doubleClick);
    QModelIndex indexAtGridPoint(const QPoint& point) const;
    int frozenWidth() const;
    void updateFrozenView();
    void updateFrozenGeometry();
    void setupTitleHeader(QTableView* view, GridTitleHeader* header);
    void applyRowHeight();

    // Runs handlers from Qt's event dispatch, which cannot carry an exception:
    // an error a handler raises goes to the application's handler, as the
    // errors of the platform's other loops do. False when it failed.
    template<typename F> static bool runHandler(F&& handler);
    void raiseMouseEvents(QMouseEvent* event, QPoint at, bool doubleClick);
    // A failing cell hook is reported once (after the paint, never from inside
    // it) until the data or the columns change.
    void paintFailed(std::exception_ptr error);

    std::unique_ptr<TDBGridColumnsEh> m_columns;
    std::vector<TColumnEh*> m_visibleColumns;
    QPointer<TDataSource> m_dataSource;
    QMetaObject::Connection m_dataConnection;
    GridModel* m_model;
    GridDelegate* m_delegate;
    GridTitleHeader* m_titleHeader;
    GridIndicatorHeader* m_indicator;
    QTableView* m_frozenView = nullptr;
    GridTitleHeader* m_frozenHeader = nullptr;
    QPainter* m_canvas = nullptr;
    TGridOptions m_options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines
        | dgTabs | dgConfirmDelete | dgCancelOnExit;
    TGridOptionsEh m_optionsEh = dghFixed3D | dghHighlightFocus | dghClearSelection;
    quint64 m_fieldGeneration = 1;
    int m_frozenCols = 0;
    int m_rowHeight = 0;
    bool m_readOnly = false;
    bool m_flat = false;
    bool m_titleButtons = false;
    bool m_autoFitColWidths = false;
    bool m_syncing = false;
    int m_currentColumn = 0;
    bool m_applyingWidths = false;
    bool m_paintErrorReported = false;
};
