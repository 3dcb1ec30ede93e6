// The data grid over a data set, driven as a user drives it: what its cells
// and titles show, where a point lands, what clicks and keys do to the
// current record, and how often it repaints.
#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/PrintTo.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Filter records as the list shows them: category, direction code, account,
// category name and a flag shown as a tick box.
RecordsetPtr filterRecords(int count)
{
    // The values in addRow below go by position, so the two lists must keep the same field order.
    auto records = Recordset::create({
        { QStringLiteral("l_ywlb"), DataType::Integer },
        { QStringLiteral("l_jdfx"), DataType::Integer },
        { QStringLiteral("vc_km"), DataType::VarWChar },
        { QStringLiteral("vc_mc"), DataType::VarWChar },
        { QStringLiteral("b_flag"), DataType::Boolean },
    });
    // Direction codes run from 0 to 6, one further than the fixture's key list. Record 6 therefore
    // gets category 1, direction 6, account 1007, name 类别6 and a set flag, and shows what a code
    // without a text looks like.
    for (int i = 0; i < count; ++i)
        records->addRow({ Variant(1 + i % 3), Variant(i % 7), Variant(QString::number(1001 + i)),
            Variant(QStringLiteral("类别%1").arg(i)), Variant(i % 2 == 0) });
    return records;
}

// Clicks at a point of the grid on whatever part of it is there (a cell of
// the frozen part, a title, the indicator), as the mouse would.
QWidget* partAt(TDBGridEh* grid, QPoint point)
{
    // childAt gives the deepest visible child under the point, or null where the grid has no
    // child, and then the grid itself takes the event.
    QWidget* part = grid->childAt(point);
    return part ? part : grid;
}

void clickAt(TDBGridEh* grid, QPoint point, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = {})
{
    QWidget* part = partAt(grid, point);
    // QTest sends the event straight to the widget it is given, without looking for the one under
    // the point. So the part is found first and the point is mapped into that part's coordinates.
    QTest::mouseClick(part, button, modifiers, part->mapFrom(grid, point));
}

// A double click as the window system delivers it: a click, then the
// double-click press.
void doubleClickAt(TDBGridEh* grid, QPoint point)
{
    QWidget* part = partAt(grid, point);
    QTest::mouseClick(part, Qt::LeftButton, {}, part->mapFrom(grid, point));
    QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(grid, point));
}

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget, so counting does not stop the
        // painting.
        return false;
    }
};

class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        records = filterRecords(30);
        dataSet.setRecordset(records);
        source.setDataSet(&dataSet);
        grid = std::make_unique<TDBGridEh>();
        grid->resize(420, 260);
        // The tester is attached before there are columns or data, so it also checks the model's
        // signals while the fixture is built and through all later changes. Fatal ends the process
        // at the first broken rule of the model contract.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        mc = addColumn("vc_mc", 90, QStringLiteral("业务类别"));
        jdfx = addColumn("l_jdfx", 90, QStringLiteral("借贷方向"));
        // Keys and texts pair up by position: code 1 matches the key at position 1 and shows 借方科目.
        // Both lists must keep the same length and order.
        jdfx->SetKeyList({ "0", "1", "2", "3", "4", "5" });
        jdfx->SetPickList({ QStringLiteral("对应科目"), QStringLiteral("借方科目"),
            QStringLiteral("贷方科目"), QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"),
            QStringLiteral("减值损失科目") });
        km = addColumn("vc_km", 80, QStringLiteral("科目代码"));
        flag = addColumn("b_flag", 40, QStringLiteral("标志"));
        flag->SetCheckboxes(true);
        grid->SetDataSource(&source);
    }

    TColumnEh* addColumn(const char* field, int width, const QString& title)
    {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(QString::fromUtf8(field));
        column->SetWidth(width);
        column->Title().SetCaption(title);
        return column;
    }

    // Needed before a test measures pixels, sends clicks or counts paints, since geometry is not
    // final until the window is exposed. Tests that just read the model do without it.
    void show()
    {
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        settle();
    }

    static void settle()
    {
        // Handling one event may post others, such as a layout that asks for a repaint. Several
        // passes let that follow-up work finish too.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // A shown row as the user reads it, tick boxes as [x] and [ ].
    QString rowText(int row) const
    {
        QStringList cells;
        const QAbstractItemModel* model = grid->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(row, c);
            // A valid check state marks a tick box cell. Other cells return an invalid variant for
            // this role and are read by their display text, so record 1 becomes "类别1|借方科目|1002|[
            // ]".
            const QVariant check = index.data(Qt::CheckStateRole);
            cells << (check.isValid() ? (check.toInt() == Qt::Checked ? "[x]" : "[ ]")
                                      : index.data().toString());
        }
        return cells.join('|');
    }

    // The centre of a data cell, in grid coordinates.
    QPoint cellCentre(int row, int column) const
    {
        // visualRect counts from the viewport, which lies inside the headers. MouseCoord and the
        // click helpers count from the grid's own corner, so the point has to be mapped.
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        return grid->viewport()->mapTo(grid.get(), rect.center());
    }

    QRect titleRect(int column) const
    {
        const QHeaderView* header = grid->horizontalHeader();
        // The section position already allows for sideways scrolling, so the result is where the
        // title is now. Take it anew after a scroll or a change of columns.
        const QRect rect(
            header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
        return QRect(header->viewport()->mapTo(grid.get(), rect.topLeft()), rect.size());
    }

    // Members are destroyed in reverse order: the tester goes before the grid whose model it
    // watches, and the grid before the source and data set it reads. Keep this order when adding
    // members.
    RecordsetPtr records;
    TADODataSet dataSet;
    TDataSource source;
    std::unique_ptr<TDBGridEh> grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
    TColumnEh* mc = nullptr;
    TColumnEh* jdfx = nullptr;
    TColumnEh* km = nullptr;
    TColumnEh* flag = nullptr;
};

TEST_F(GridTest, ShowsEachRecordWithPickListTextsAndTickBoxes)
{
    // The rows read below must exist, so a wrong count ends the test here.
    ASSERT_EQ(grid->model()->rowCount(), 30);
    EXPECT_EQ(rowText(0), QStringLiteral("类别0|对应科目|1001|[x]"));
    EXPECT_EQ(rowText(1), QStringLiteral("类别1|借方科目|1002|[ ]"));
    EXPECT_EQ(rowText(5), QStringLiteral("类别5|减值损失科目|1006|[ ]"));
    // Code 6 is not in the key list: nothing to show rather than the bare code.
    EXPECT_EQ(rowText(6), QStringLiteral("类别6||1007|[x]"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("借贷方向"));
    // Code that reaches the grid's data source by property name finds it.
    EXPECT_EQ(grid->property("DataSource").value<TDataSource*>(), &source);
}

TEST_F(GridTest, CellsFollowTheDataSetsOrderAndDeletes)
{
    // The accounts are text, but all have four digits, so text order equals number order and the
    // last record made, 1030, comes first. Its direction is 29 % 7 = 1, and its odd index leaves
    // the flag clear.
    dataSet.setSort(QStringLiteral("vc_km DESC"));
    EXPECT_EQ(rowText(0), QStringLiteral("类别29|借方科目|1030|[ ]"));
    dataSet.First();
    dataSet.Delete();
    ASSERT_EQ(grid->model()->rowCount(), 29);
    EXPECT_EQ(rowText(0), QStringLiteral("类别28|对应科目|1029|[x]"));
    dataSet.Close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(GridTest, ColumnsFollowVisibilityOrderAndWidthLimits)
{
    // A hidden column leaves the model and not just the view: rowText walks the model's columns,
    // and the account is missing from its result. Model column numbers therefore shift when
    // visibility changes.
    km->SetVisible(false);
    EXPECT_EQ(rowText(1), QStringLiteral("类别1|借方科目|[ ]"));
    km->SetVisible(true);
    km->SetIndex(0);
    EXPECT_EQ(rowText(1), QStringLiteral("1002|类别1|借方科目|[ ]"));
    EXPECT_EQ(grid->Columns()->Items(0), km);

    // Equal limits pin the width: the 200 asked for is cut to 30, and the header section must
    // follow the column.
    km->SetMinWidth(30);
    km->SetMaxWidth(30);
    km->SetWidth(200);
    EXPECT_EQ(km->Width(), 30);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 30);

    TColumnEh* untitled = grid->Columns()->Add();
    untitled->SetFieldName(QStringLiteral("l_ywlb"));
    // Without a caption of its own, a title falls back to the field name.
    EXPECT_EQ(untitled->Title().Caption(), QStringLiteral("l_ywlb"));
    // Deleting a column object takes it out of both the collection and the model, which return to
    // the four columns of the fixture.
    delete untitled;
    EXPECT_EQ(grid->Columns()->Count(), 4);
    EXPECT_EQ(grid->model()->columnCount(), 4);
}

TEST_F(GridTest, AutoFitColumnsShareTheWidthTheOthersLeave)
{
    show();
    // Stretching takes two switches, one on the column and one on the grid. The direction column
    // has no flag and keeps its 90 pixels, while the two flagged columns divide what is left in
    // the proportion of their designed widths, 90 to 80.
    mc->SetAutoFitColWidth(true);
    km->SetAutoFitColWidth(true);
    grid->SetAutoFitColWidths(true);
    const QHeaderView* header = grid->horizontalHeader();
    int total = 0;
    for (int i = 0; i < header->count(); ++i)
        total += header->sectionSize(i);
    // Whole-pixel shares may not add up exactly, hence the tolerance of two pixels.
    EXPECT_NEAR(total, grid->viewport()->width(), 2);
    EXPECT_EQ(header->sectionSize(1), jdfx->Width());
    EXPECT_GT(header->sectionSize(0), header->sectionSize(2)) << "shares follow the designed widths";
    grid->SetAutoFitColWidths(false);
    EXPECT_EQ(header->sectionSize(0), mc->Width());
}

TEST_F(GridTest, MouseCoordCountsTitleRowAndIndicatorColumn)
{
    struct Case
    {
        const char* name;
        TGridOptions options;
    };
    const Case cases[] = {
        { "titles and indicator", dgTitles | dgIndicator },
        { "titles only", dgTitles },
        { "indicator only", dgIndicator },
        { "neither", {} },
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Line options stay on in all four cases, so titles and indicator are the sole difference
        // between them.
        grid->SetOptions(c.options | dgColLines | dgRowLines);
        settle();
        // A shown indicator takes column 0 and a shown title row takes row 0, which pushes the
        // data along by one. Data row 2, column 1 is thus {2, 3} with both and {1, 2} with
        // neither.
        const int dx = (c.options & dgIndicator) ? 1 : 0;
        const int dy = (c.options & dgTitles) ? 1 : 0;
        const QPoint cell = cellCentre(2, 1);
        EXPECT_EQ(grid->MouseCoord(cell.x(), cell.y()), (TGridCoord { 1 + dx, 2 + dy }));
        if (c.options & dgTitles) {
            const QPoint title = titleRect(2).center();
            EXPECT_EQ(grid->MouseCoord(title.x(), title.y()), (TGridCoord { 2 + dx, 0 }));
        }
        if (c.options & dgIndicator) {
            const QPoint indicator = grid->verticalHeader()->geometry().center();
            EXPECT_EQ(grid->MouseCoord(indicator.x(), cell.y()).X, 0);
        }
        // Right of the last column and below the last row there is no cell.
        const QRect last = grid->visualRect(grid->model()->index(0, 3));
        // Being outside the columns makes X -1 but leaves the row valid: the point is level with
        // data row 0, so Y is still dy.
        const QPoint right
            = grid->viewport()->mapTo(grid.get(), QPoint(last.right() + 10, last.center().y()));
        EXPECT_EQ(grid->MouseCoord(right.x(), right.y()), (TGridCoord { -1, dy }));
    }
    // Filtering down to one record leaves empty space in the viewport, and three row heights below
    // that record is well past the last row.
    dataSet.setFilter(QStringLiteral("vc_km = '1001'"));
    dataSet.setFiltered(true);
    settle();
    const QPoint below = cellCentre(0, 0) + QPoint(0, 3 * grid->rowHeight(0));
    EXPECT_EQ(grid->MouseCoord(below.x(), below.y()).Y, -1);
}

TEST_F(GridTest, FrozenColumnsStayWhileTheOthersScroll)
{
    // The four columns need 300 pixels, so a grid 220 wide has something to scroll.
    grid->resize(220, 200);
    grid->SetFrozenCols(1);
    show();
    const QPoint frozenCell = cellCentre(1, 0);
    // The area stops two pixels short of the column's right edge, which keeps the border with the
    // scrolling part out of the comparison. Moved right by the column's width, the same area
    // covers the part that scrolls.
    const QRect frozenArea(grid->viewport()->mapTo(grid.get(), QPoint(0, 0)),
        QSize(mc->Width() - 2, grid->viewport()->height()));
    const QImage before = grid->grab(frozenArea).toImage();
    const QImage movingBefore = grid->grab(frozenArea.translated(mc->Width(), 0)).toImage();

    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    settle();
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid->grab(frozenArea).toImage(), before);
    EXPECT_NE(grid->grab(frozenArea.translated(mc->Width(), 0)).toImage(), movingBefore);

    // The frozen cell is still what the mouse finds and clicks there.
    EXPECT_EQ(grid->MouseCoord(frozenCell.x(), frozenCell.y()), (TGridCoord { 1, 2 }));
    // Selecting another column first makes the click prove that it changes the selection. The
    // scroll position is read after this call, because the selection may itself scroll.
    grid->SetSelectedIndex(2);
    const int scrolled = grid->horizontalScrollBar()->value();
    clickAt(grid.get(), frozenCell);
    EXPECT_EQ(grid->SelectedColumn(), mc);
    EXPECT_EQ(dataSet.RecNo(), 2);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), scrolled) << "going to a frozen cell scrolled sideways";

    // A reload starts the views over; the frozen part still shows its column only.
    dataSet.setSort(QStringLiteral("vc_km DESC"));
    settle();
    // The frozen part is a second table view inside the grid. It has the same columns, with those
    // that are not frozen hidden, and is as wide as the frozen ones together.
    auto* frozen = grid->findChild<QTableView*>(QStringLiteral("FrozenColumns"));
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_TRUE(frozen->isColumnHidden(1));
    EXPECT_EQ(frozen->width(), mc->Width());

    // The grid's menu opens where the right click was, on either part.
    TPopupMenu menu;
    grid->SetPopupMenu(&menu);
    for (const QPoint& at : { frozenCell, cellCentre(1, 3) }) {
        QWidget* part = partAt(grid.get(), at);
        // The event goes to whichever part lies under the point, with a position local to that
        // part. The menu must nevertheless open at the same global point, so the grid cannot take
        // the local position for its own.
        QContextMenuEvent rightClick(
            QContextMenuEvent::Mouse, part->mapFrom(grid.get(), at), grid->mapToGlobal(at));
        QApplication::sendEvent(part, &rightClick);
        ASSERT_NE(menu.MenuWidget(), nullptr);
        EXPECT_EQ(menu.MenuWidget()->pos(), grid->mapToGlobal(at));
        menu.MenuWidget()->close();
        settle();
    }

    grid->SetFrozenCols(0);
    settle();
    // findChild would find a hidden view as well, so null means that the view is really gone.
    EXPECT_EQ(grid->findChild<QTableView*>(QStringLiteral("FrozenColumns")), nullptr);
}

TEST_F(GridTest, TitlesShowTheirSortMarkers)
{
    show();
    // Each call grabs the title afresh, so it has to run after settle to see the new marker.
    const auto title = [&] { return grid->grab(titleRect(2)).toImage(); };
    const QImage none = title();
    km->Title().SetSortMarker(smAscendingEh);
    settle();
    const QImage ascending = title();
    km->Title().SetSortMarker(smDescendingEh);
    settle();
    const QImage descending = title();
    EXPECT_NE(none, ascending);
    EXPECT_NE(ascending, descending);
    // The marker sits at the right end of the title, clear of the caption.
    const QRect markerArea(none.width() - 14, 0, 14, none.height());
    EXPECT_NE(none.copy(markerArea), ascending.copy(markerArea));
    // The left 30 pixels must not change, which shows that the marker does not push the caption
    // aside.
    EXPECT_EQ(none.copy(0, 0, 30, none.height()), ascending.copy(0, 0, 30, none.height()));
}

// All handlers write to one list, so the order between different kinds of events can be compared
// too. The mouse handler uses both pointers and needs them set before it is attached; the title
// and key handlers do without them.
struct EventLog
{
    QStringList lines;
    TADODataSet* dataSet = nullptr;
    TDBGridEh* grid = nullptr;

    void titleBtnClick(QObject*, int col, TColumnEh* column)
    {
        lines << QStringLiteral("button %1 %2").arg(col).arg(column->FieldName());
    }
    void titleClick(TColumnEh* column) { lines << QStringLiteral("title %1").arg(column->FieldName()); }
    void mouseDown(QObject*, TMouseButton button, TShiftState shift, int x, int y)
    {
        // The cell and the record number are read inside the handler, so the line tells what was
        // already true when the event arrived.
        const TGridCoord cell = grid->MouseCoord(x, y);
        QString mods;
        if (shift & ssShift)
            mods += 'S';
        if (shift & ssCtrl)
            mods += 'C';
        if (shift & ssAlt)
            mods += 'A';
        if (shift & ssDouble)
            mods += 'D';
        // The first arg call fills two places at once. With no modifiers the second is empty,
        // which leaves the two blanks seen in "down left  cell 1,0".
        lines << QStringLiteral("down %1 %2 cell %3,%4 recno %5")
                     .arg(button == mbLeft       ? "left"
                             : button == mbRight ? "right"
                                                 : "middle",
                         mods)
                     .arg(cell.X)
                     .arg(cell.Y)
                     .arg(dataSet->RecNo());
    }
    void dblClick(QObject*) { lines << QStringLiteral("dblclick"); }
    int swallowKey = 0;
    void keyDown(QObject*, int& key, Qt::KeyboardModifiers shift)
    {
        lines << QStringLiteral("key %1%2").arg(key).arg((shift & Qt::ControlModifier) ? " ctrl" : "");
        // The key is passed by reference, and zero tells the grid to drop it. The initial
        // swallowKey of 0 matches no real key, so by default nothing is swallowed.
        if (key == swallowKey)
            key = 0;
    }
};

TEST_F(GridTest, TitleClicksRaiseTitleClickAndButtonClickOnlyForButtons)
{
    EventLog log;
    grid->OnTitleClick = TGridTitleClickEvent::of<&EventLog::titleClick>(&log);
    grid->OnTitleBtnClick = TGridTitleBtnClickEvent::of<&EventLog::titleBtnClick>(&log);
    show();
    // The test starts from a record other than the first, so that a title click treated as a click
    // on a row would show.
    dataSet.setRecNo(3);
    clickAt(grid.get(), titleRect(2).center());
    grid->SetTitleButtons(true);
    clickAt(grid.get(), titleRect(1).center());
    // With title buttons on, the button event comes before the title event. Its column number is
    // the plain column index, 1 here, and does not count the indicator as MouseCoord does.
    EXPECT_EQ(log.lines, QStringList({ "title vc_km", "button 1 l_jdfx", "title l_jdfx" }));
    EXPECT_EQ(dataSet.RecNo(), 3) << "a title click moved the current record";
}

TEST_F(GridTest, MouseDownSeesTheClickedRecordAlreadyCurrent)
{
    EventLog log;
    log.dataSet = &dataSet;
    log.grid = grid.get();
    grid->OnMouseDown = TMouseEvent::of<&EventLog::mouseDown>(&log);
    grid->OnDblClick = TNotifyEvent::of<&EventLog::dblClick>(&log);
    show();
    clickAt(grid.get(), cellCentre(3, 1), Qt::LeftButton, Qt::ControlModifier);
    clickAt(grid.get(), cellCentre(4, 0), Qt::RightButton, Qt::ShiftModifier);
    clickAt(grid.get(), titleRect(0).center());
    log.lines << "--";
    doubleClickAt(grid.get(), cellCentre(2, 2));
    // Data row 3, column 1 is cell 2,4 and record 4, since cells count the indicator and title and
    // records start at 1. The right button moves the record as well, while a title click leaves it
    // at 5. The second press of a double click raises OnDblClick first and then a mouse down
    // marked D.
    const QStringList expected = {
        "down left C cell 2,4 recno 4",
        "down right S cell 1,5 recno 5",
        "down left  cell 1,0 recno 5",
        "--",
        "down left  cell 3,3 recno 3",
        "dblclick",
        "down left D cell 3,3 recno 3",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(grid->SelectedColumn(), km);
}

TEST_F(GridTest, KeyDownComesFirstAndCanSwallowTheKey)
{
    EventLog log;
    grid->OnKeyDown = TKeyEvent::of<&EventLog::keyDown>(&log);
    show();
    grid->setFocus();
    dataSet.setRecNo(2);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(dataSet.RecNo(), 3);
    // From here the handler zeroes the key, so the second press is logged but the record stays at
    // 3.
    log.swallowKey = Qt::Key_Down;
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(dataSet.RecNo(), 3);
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl itself comes first, as a key of its own.
    EXPECT_EQ(log.lines,
        QStringList({ QStringLiteral("key %1").arg(Qt::Key_Down), QStringLiteral("key %1").arg(Qt::Key_Down),
            QStringLiteral("key %1 ctrl").arg(Qt::Key_Control),
            QStringLiteral("key %1 ctrl").arg(Qt::Key_C) }));
}

TEST_F(GridTest, CurrentRowFollowsTheDataSetAndScrollsIntoView)
{
    show();
    // Record 25 is row 24, too far down for a grid 260 pixels high to show without scrolling.
    dataSet.setRecNo(25);
    settle();
    EXPECT_EQ(grid->currentIndex().row(), 24);
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    dataSet.First();
    // This is read without settle: the current index must follow the data set at once and not wait
    // for the event loop.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    grid->SetSelectedIndex(2);
    EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("vc_km"));

    // The records have no field of this name. Such a column can still be selected, but code that
    // asks for the selected field must be ready for null.
    TColumnEh* own = grid->Columns()->Add();
    own->SetFieldName(QStringLiteral("_Select"));
    grid->SetSelectedIndex(own->Index());
    EXPECT_EQ(grid->SelectedColumn(), own);
    EXPECT_EQ(grid->SelectedField(), nullptr);
}

TEST_F(GridTest, RepaintsOncePerChangeAndNotWhileControlsAreDisabled)
{
    show();
    PaintCounter counter;
    // The filter goes on after show, so the first paints are not counted, and on the viewport,
    // because that is where a scroll area's contents are painted.
    grid->viewport()->installEventFilter(&counter);

    dataSet.Next();
    settle();
    EXPECT_EQ(counter.paints, 1) << "moving the record";
    counter.paints = 0;
    dataSet.setSort(QStringLiteral("vc_km DESC"));
    settle();
    EXPECT_EQ(counter.paints, 1) << "sorting";

    counter.paints = 0;
    // Between these two calls the data set really changes while the grid keeps its old picture:
    // the model still reports 30 rows after the delete. EnableControls then brings in all the
    // changes with a single repaint.
    dataSet.DisableControls();
    dataSet.First();
    dataSet.Delete();
    dataSet.Next();
    dataSet.setSort(QString());
    settle();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(grid->model()->rowCount(), 30) << "the grid changed while controls were disabled";
    dataSet.EnableControls();
    settle();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(grid->model()->rowCount(), 29);
    // The sorts and moves above decide where the record ends up, so the row is compared with the
    // data set's own number, which starts at 1.
    EXPECT_EQ(grid->currentIndex().row(), dataSet.RecNo() - 1);
}

struct CellHooks
{
    QList<int> drawnRows;
    void gridParams(
        QObject*, TColumnEh*, QFont&, QColor& fontColor, QColor& background, const TGridDrawState& state)
    {
        // The number belongs to the record being drawn and not to the current one: row 0 is record
        // 1 and turns red, row 1 is record 2 and turns green.
        background = state.RecNo() % 2 ? QColor(Qt::red) : QColor(Qt::green);
        fontColor = Qt::white;
    }
    void selectParams(TColumnEh*, bool, TColCellParamsEh& params)
    {
        // Rows count from 0 here, so the second row alone is ticked. The column has no field in
        // the records, and its tick comes from this hook.
        params.CheckState = params.State.Row == 1 ? cbChecked : cbUnchecked;
    }
    void draw(QObject* sender, const QRect& rect, int, TColumnEh* column, const TGridDrawState& state)
    {
        if (column->FieldName() != QStringLiteral("vc_km"))
            return;
        drawnRows << state.Row;
        // The small mark covers the cell's top left corner, where the test samples a pixel. The
        // cast relies on the handler being attached to a grid.
        static_cast<TDBGridEh*>(sender)->Canvas()->fillRect(rect.left(), rect.top(), 4, 4, Qt::blue);
    }
};

TEST_F(GridTest, CellHooksColourAndDrawAfterTheDefaultDrawing)
{
    CellHooks hooks;
    grid->OnGetCellParams = TGetCellEhParamsEvent::of<&CellHooks::gridParams>(&hooks);
    grid->OnDrawColumnCell = TDrawColumnEhCellEvent::of<&CellHooks::draw>(&hooks);
    TColumnEh* select = grid->Columns()->Add();
    select->SetFieldName(QStringLiteral("_Select"));
    select->SetWidth(30);
    select->SetCheckboxes(true);
    // Moving the tick column to the front shifts the others by one: the name becomes column 1 and
    // the account column 3, the numbers used below.
    select->SetIndex(0);
    select->OnGetCellParams = TColCellParamsEvent::of<&CellHooks::selectParams>(&hooks);
    // This keeps the current row, which may have colours of its own, away from rows 0 and 1, whose
    // colours are checked.
    dataSet.setRecNo(10);
    show();
    const QImage image = grid->grab().toImage();
    const auto cell = [&](int row, int column) {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        return QRect(grid->viewport()->mapTo(grid.get(), rect.topLeft()), rect.size());
    };

    EXPECT_EQ(image.pixelColor(cell(0, 1).topLeft() + QPoint(1, 1)), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(cell(1, 1).topLeft() + QPoint(1, 1)), QColor(Qt::green));
    const QRect kmCell = cell(0, 3);
    // The same corner pixel would be red from the cell colour, so blue proves that the draw hook
    // ran after the default drawing.
    EXPECT_EQ(image.pixelColor(kmCell.topLeft() + QPoint(1, 1)), QColor(Qt::blue));
    EXPECT_TRUE(hooks.drawnRows.contains(0));

    // The tick box sits where the grid places it, ticked as the hook says.
    const auto darkInBox = [&](int row) {
        // The cell loses its last pixel on the right and at the bottom to the grid lines. Taking
        // three pixels off each side of the 13-pixel box leaves a 7 by 7 middle without the frame,
        // so dark pixels in it can come from the tick alone.
        const QRect box = TDBGridEh::CheckBoxRect(cell(row, 0).adjusted(0, 0, -1, -1)).adjusted(3, 3, -3, -3);
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(darkInBox(1), 4);
    EXPECT_EQ(darkInBox(0), 0);
}

TEST_F(GridTest, WordWrappedColumnsBreakLongTextOverTheRowOthersClipIt)
{
    auto texts = Recordset::create({ { QStringLiteral("vc_sm"), DataType::VarWChar } });
    const QString longText = QStringLiteral("应收利息 与投资收益 的说明文字 很长很长 一直写下去 直到换行");
    texts->addRow({ Variant(longText) });
    texts->addRow({ Variant(longText) });
    dataSet.setRecordset(texts);
    // The fixture's columns name fields that this record set lacks. They give way to two columns
    // over the same field, alike in width and different in wrapping.
    grid->Columns()->Clear();
    TColumnEh* wrapped = addColumn("vc_sm", 120, QStringLiteral("换行"));
    wrapped->SetWordWrap(true);
    addColumn("vc_sm", 120, QStringLiteral("单行"));
    // Three text lines of height give the wrapped text room to run on below its first line.
    grid->SetRowHeight(3 * grid->fontMetrics().height());
    show();
    const QImage image = grid->grab().toImage();
    // Ink in the lower half of the first row's cell: a second line.
    const auto inkBelowFirstLine = [&](int column) {
        const QRect rect = grid->visualRect(grid->model()->index(0, column));
        const QRect cell(grid->viewport()->mapTo(grid.get(), rect.topLeft()), rect.size());
        int dark = 0;
        // The scan starts at two thirds of the height, where the last of three lines would be, and
        // leaves out the cell's edges so that grid lines do not count as ink.
        for (int y = cell.top() + cell.height() * 2 / 3; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(inkBelowFirstLine(0), 10);
    EXPECT_EQ(inkBelowFirstLine(1), 0);
    // Wrapping works within the height that was set and does not make the row grow.
    EXPECT_EQ(grid->rowHeight(0), 3 * grid->fontMetrics().height());
}

struct FailingHandlers
{
    void mouseDown(QObject*, TMouseButton, TShiftState, int, int)
    {
        throw QlError(QStringLiteral("按下失败"));
    }
    void keyDown(QObject*, int&, Qt::KeyboardModifiers) { throw QlError(QStringLiteral("按键失败")); }
    void draw(QObject*, const QRect&, int, TColumnEh*, const TGridDrawState&)
    {
        throw QlError(QStringLiteral("绘制失败"));
    }
};

// Qt's event dispatch cannot carry an exception: a failing handler would end
// the process. Its error goes to the application's handler instead.
TEST_F(GridTest, HandlerErrorsGoToTheApplicationInsteadOfThroughQt)
{
    QStringList reported;
    TApplication::instance()->SetExceptionHandler(
        [&](const std::exception& error) { reported << QString::fromUtf8(error.what()); });
    FailingHandlers failing;
    grid->OnMouseDown = TMouseEvent::of<&FailingHandlers::mouseDown>(&failing);
    grid->OnKeyDown = TKeyEvent::of<&FailingHandlers::keyDown>(&failing);
    show();
    clickAt(grid.get(), cellCentre(4, 0));
    // The record moves before the handler runs, so the click has its effect although the handler
    // fails. The key below is the other way round: its handler runs first, and the failure stops
    // the move.
    EXPECT_EQ(dataSet.RecNo(), 5);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(dataSet.RecNo(), 5) << "a key whose handler failed was acted on";
    EXPECT_EQ(reported, QStringList({ QStringLiteral("按下失败"), QStringLiteral("按键失败") }));

    reported.clear();
    grid->OnDrawColumnCell = TDrawColumnEhCellEvent::of<&FailingHandlers::draw>(&failing);
    // Each repaint calls the failing handler for many cells, yet two repaints must give one
    // report. New rows after the sort allow one more.
    grid->Repaint();
    settle();
    grid->Repaint();
    settle();
    EXPECT_EQ(reported, QStringList({ QStringLiteral("绘制失败") }))
        << "once, not once per cell or per paint";
    dataSet.setSort(QStringLiteral("vc_km DESC"));
    settle();
    EXPECT_EQ(reported.size(), 2) << "new rows fail anew";
    // The handler holds a reference to the local list, and the application outlives the test, so
    // it must be removed before the list goes.
    TApplication::instance()->SetExceptionHandler({});
}

TEST(GridCheckBox, BoxIsCentredThirteenPixelsOrSpansASmallerCell)
{
    struct Case
    {
        QRect cell;
        QRect box;
    };
    // The box starts 6 pixels before the middle, with halves rounded down: a cell 31 wide has its
    // middle at 15 and its box at 9. A cell of 10 by 8 has no room for 13 pixels, so the box is
    // the cell itself.
    const Case cases[] = {
        { QRect(10, 20, 30, 18), QRect(10 + 15 - 6, 20 + 9 - 6, 13, 13) },
        { QRect(0, 0, 31, 21), QRect(15 - 6, 10 - 6, 13, 13) },
        { QRect(5, 5, 10, 8), QRect(5, 5, 10, 8) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDBGridEh::CheckBoxRect(c.cell), c.box) << c.cell.width() << "x" << c.cell.height();
}

} // namespace
