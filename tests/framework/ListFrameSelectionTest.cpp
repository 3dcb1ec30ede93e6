// The list frame's leading columns and selection as a user meets them: the
// tick-box, serial-number and verification columns with the frozen count,
// the mouse rules of the selection, tick all or none from the title, the
// pruning after a reload, and the verification switches.

#include "ListFrameSelectionFixture.h"

#include "platform/core/Library.h"

#include <QHeaderView>

#include <variant>

namespace {

// Switches, in the order of a case: "+M" multi-select on, "-M" off, "S"
// the serial-number column, "V" verification.
void Switch(TBaseListFrame* frame, const QString& steps)
{
    // Every step needs two characters, the sign and the letter, since the letter is read at index
    // 1. Steps run from left to right, so "+S -S" ends with the column off, and a letter without a
    // case below is passed over.
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        // A sign other than plus counts as off.
        const bool on = step.startsWith(u'+');
        switch (step.at(1).toLatin1()) {
        case 'M':
            frame->SetMultiSelect(on);
            break;
        case 'S':
            frame->SetbShowSerialNO(on);
            break;
        case 'V':
            frame->SetVerifyEnabled(on);
            break;
        }
    }
}

} // namespace

// One loaded frame serves all cases. The switching order varies, yet the leading columns must come
// out as serial number, tick box, state: "+V +M +S" and "+S +M +V" expect the same list.
TEST_F(SelectTest, LeadingColumnsKeepTheirOrderAndTheFrozenCount)
{
    struct Case
    {
        const char* steps;
        const char* columns;
        // Counts the special columns at the front only. "+V" adds three columns but freezes one,
        // because VC_LLR and VC_FHR go to the end.
        int frozen;
    };
    const Case cases[] = {
        { "+M", "_Select,vc_mc,l_jdfx,vc_km", 1 }, { "+S +M", "_SerialNO,_Select,vc_mc,l_jdfx,vc_km", 2 },
        { "+M +S", "_SerialNO,_Select,vc_mc,l_jdfx,vc_km", 2 },
        { "+V", "state,vc_mc,l_jdfx,vc_km,VC_LLR,VC_FHR", 1 },
        { "+S +V", "_SerialNO,state,vc_mc,l_jdfx,vc_km,VC_LLR,VC_FHR", 2 },
        { "+M +V", "_Select,state,vc_mc,l_jdfx,vc_km,VC_LLR,VC_FHR", 2 },
        { "+V +M +S", "_SerialNO,_Select,state,vc_mc,l_jdfx,vc_km,VC_LLR,VC_FHR", 3 },
        { "+S +M +V", "_SerialNO,_Select,state,vc_mc,l_jdfx,vc_km,VC_LLR,VC_FHR", 3 },
        { "+S +M +V -M", "_SerialNO,state,vc_mc,l_jdfx,vc_km,VC_LLR,VC_FHR", 2 },
        { "+S +M +V -V -S -M", "vc_mc,l_jdfx,vc_km", 0 },
        { "+M +M -S -V", "_Select,vc_mc,l_jdfx,vc_km", 1 }, // writing the current value changes nothing
    };
    ShowAndLoad();
    for (const Case& c : cases) {
        // The frame keeps its switches from one case to the next, so each case first turns all
        // three off. Without this, "+V" would start with the columns the case before it left on
        // and expect one frozen column where there are more.
        Switch(frame, QStringLiteral("-M -S -V"));
        Switch(frame, QString::fromLatin1(c.steps));
        EXPECT_EQ(ColumnOrder(), QString::fromLatin1(c.columns)) << c.steps;
        EXPECT_EQ(grid()->FrozenCols(), c.frozen) << c.steps;
    }
}

TEST_F(SelectTest, SpecialColumnsAsTheyAreShown)
{
    // The folder has to be set before verification goes on, because the user names are looked up
    // at that moment.
    Library::setSearchFolder(QStringLiteral(QL_HOST_LIBS_WITH));
    ShowAndLoad();
    // Made current before multi-select goes on. Row n of the loaded list has the code 1001 + n, so
    // row 3 is 1004.
    ClickRow(3);
    frame->SetbShowSerialNO(true);
    frame->SetMultiSelect(true);
    frame->SetVerifyEnabled(true);
    // The names checked further down must still show after this, which proves they were kept from
    // the moment of switching on and are not looked up for each cell.
    Library::setSearchFolder(QString());
    Settle();

    // The current row starts ticked.
    EXPECT_EQ(Ticked(), "1004");
    // With false as its second argument FindColumn only searches and gives null for a missing
    // column, so the column must be there before its title is asked for.
    auto title = [&](const char* field) { return frame->FindColumn(field, false)->Title().Caption(); };
    EXPECT_EQ(title("_SerialNO"), "序号");
    EXPECT_EQ(title("_Select"), "选择");
    EXPECT_EQ(title("state"), "状态");
    EXPECT_EQ(title("VC_LLR"), "修改人");
    EXPECT_EQ(title("VC_FHR"), "复核人");
    EXPECT_TRUE(frame->FindColumn("_Select", false)->Checkboxes());

    // The serial-number column is fixed at 30 pixels, centred; the indicator
    // is gone and title clicks no longer sort, though SortEnabled stays.
    TColumnEh* serialNo = frame->FindColumn("_SerialNO", false);
    serialNo->SetWidth(80);
    EXPECT_EQ(serialNo->Width(), 30);
    EXPECT_EQ(serialNo->Alignment(), taCenter);
    EXPECT_FALSE(grid()->Options().testFlag(dgIndicator));
    EXPECT_FALSE(grid()->verticalHeader()->isVisible());
    EXPECT_TRUE(frame->SortEnabled());
    // The position is looked up because the leading columns have pushed vc_km to the right: three
    // special columns, then vc_mc and l_jdfx, stand before it.
    ClickTitle(grid()->VisibleIndexOf(frame->FindColumn("vc_km", false)));
    EXPECT_EQ(dataSet()->Sort(), "");

    // The state codes and the user codes show their names.
    const auto shown
        = [&](const char* field, int row) { return frame->FindColumn(field, false)->DisplayText(row); };
    EXPECT_EQ(shown("state", 0), "未复核");
    EXPECT_EQ(shown("state", 3), "修改");
    EXPECT_EQ(shown("state", 5), "作废");
    EXPECT_EQ(shown("VC_LLR", 0), "张三");
    EXPECT_EQ(shown("VC_FHR", 0), "李四");

    // Without the host's user list the codes show as they are stored.
    frame->SetVerifyEnabled(false);
    // Switching off and on again makes the frame look for the user names anew, this time without
    // the folder.
    frame->SetVerifyEnabled(true);
    EXPECT_EQ(shown("VC_LLR", 0), "001");
}

// Each case starts on the loaded list in multi-select mode, with the first
// row current and ticked and no anchor. Columns: 0 is the tick box, 1 a text
// column.
TEST_F(SelectTest, MouseRulesOfTheSelection)
{
    enum Kind { Plain, Ctrl, Shift, Alt, Right, Middle, Double };
    struct Step
    {
        Kind kind;
        int row;
        // A step that names no column clicks the text column; { Plain, 3, 0 } clicks the tick box
        // of row 3.
        int column = 1;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // The expected codes in the order of the selection, joined by commas. The empty string
        // means that nothing is ticked.
        const char* ticked;
        bool multiSelectEx = false;
        QStringList refused = {};
    };
    // Every result counts from the starting tick on 1001. With MultiSelectEx, clicks on rows 3, 5
    // and 3 add 1004, add 1006 and remove 1004, which leaves 1001,1006. With Shift on rows 6, 2
    // and 8, the first click only sets the anchor, the second selects rows 2 to 6, and the third
    // replaces that with rows 6 to 8, thus 1007,1008,1009. In the case that refuses 1004 to Ctrl
    // and the tick box, the last click unticks 1001 and nothing is left.
    const Case cases[] = {
        { "plain click selects exactly the row", { { Plain, 3 } }, "1004" },
        { "plain click sets the anchor", { { Plain, 3 }, { Shift, 5 } }, "1004,1005,1006" },
        { "Alt and double-clicks count as plain ones", { { Alt, 4 }, { Double, 6 }, { Shift, 7 } },
            "1007,1008" },
        { "MultiSelectEx toggles the row", { { Plain, 3 }, { Plain, 5 }, { Plain, 3 } }, "1001,1006", true },
        { "Ctrl toggles and moves the anchor", { { Ctrl, 3 }, { Ctrl, 5 }, { Ctrl, 0 } }, "1004,1006" },
        { "Ctrl's anchor starts a range", { { Ctrl, 5 }, { Shift, 7 } }, "1006,1007,1008" },
        { "the tick box toggles with any button",
            { { Plain, 3, 0 }, { Right, 5, 0 }, { Middle, 7, 0 }, { Plain, 0, 0 } }, "1004,1006,1008" },
        { "the tick box leaves the anchor", { { Plain, 2 }, { Plain, 6, 0 }, { Shift, 4 } },
            "1003,1004,1005" },
        { "Shift without an anchor only sets it", { { Shift, 6 } }, "1001" },
        { "Shift ranges replace the selection from the same anchor",
            { { Shift, 6 }, { Shift, 2 }, { Shift, 8 } }, "1007,1008,1009" },
        { "Shift ranges run upwards in data order", { { Plain, 6 }, { Shift, 3 } }, "1004,1005,1006,1007" },
        { "a right click clears the anchor", { { Plain, 2 }, { Right, 5 }, { Shift, 7 } }, "1003" },
        { "after a right click Shift starts anew", { { Plain, 2 }, { Right, 5 }, { Shift, 7 }, { Shift, 8 } },
            "1008,1009" },
        { "a refused row is not selected by a plain click", { { Plain, 3 } }, "1001", false, { "1004" } },
        { "a refused row is not toggled by Ctrl or its tick box",
            { { Ctrl, 3 }, { Plain, 3, 0 }, { Plain, 0, 0 } }, "", false, { "1004" } },
        { "ranges leave refused rows out", { { Plain, 1 }, { Shift, 5 } }, "1002,1003,1005,1006", false,
            { "1004" } },
    };
    ShowAndLoad();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of this reset matters. Turning multi-select off drops the ticks and the anchor
        // of the case before; the old refusals go before row 0 is clicked; the click happens while
        // multi-select is off, so it leaves no anchor; turning the mode on then ticks the current
        // row.
        frame->SetMultiSelect(false);
        frame->SetOnCanSelect({});
        ClickRow(0);
        frame->SetMultiSelect(true);
        // Written for every case, since the true of one case would otherwise carry over to the
        // next.
        frame->SetMultiSelectEx(c.multiSelectEx);
        if (!c.refused.isEmpty())
            RefuseRows(c.refused);
        // A wrong start ends the whole test, as the results below would mean nothing. The check
        // after the steps lets the other cases run on.
        ASSERT_EQ(Ticked(), "1001");
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Plain:
                Click(step.row, step.column);
                break;
            case Ctrl:
                Click(step.row, step.column, Qt::LeftButton, Qt::ControlModifier);
                break;
            case Shift:
                Click(step.row, step.column, Qt::LeftButton, Qt::ShiftModifier);
                break;
            case Alt:
                Click(step.row, step.column, Qt::LeftButton, Qt::AltModifier);
                break;
            case Right:
                Click(step.row, step.column, Qt::RightButton);
                break;
            case Middle:
                Click(step.row, step.column, Qt::MiddleButton);
                break;
            case Double:
                // The last argument turns the click into a double-click.
                Click(step.row, step.column, Qt::LeftButton, {}, true);
                break;
            }
        }
        EXPECT_EQ(Ticked(), QString::fromLatin1(c.ticked));
    }
}

TEST_F(SelectTest, ClicksOutsideTheRowsOrWithoutDataDoNothing)
{
    // The form is shown by hand here because ShowAndLoad would also load the list, and the first
    // click must meet an empty grid.
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    frame->SetMultiSelect(true);
    // Not loaded yet: a click on the grid changes nothing.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(Ticked(), "");

    frame->RefreshList();
    Settle();
    // Ticks 1003 alone. The two clicks that follow must leave exactly this.
    Click(2, 1);
    // The title row and the indicator column are no data cells.
    ClickTitle(1);
    // The height is taken from a cell of row 5, so the click lands in the indicator column beside
    // a real row. Ctrl is held because a click wrongly taken for a data click would then add that
    // row to the selection and show up in the check.
    const int indicatorRow = grid()->visualRect(grid()->model()->index(5, 0)).center().y();
    QTest::mouseClick(grid()->verticalHeader()->viewport(), Qt::LeftButton, Qt::ControlModifier,
        QPoint(grid()->verticalHeader()->width() / 2, indicatorRow));
    Settle();
    EXPECT_EQ(Ticked(), "1003");
}

TEST_F(SelectTest, TitleTicksAllOrNoneAndReloadsPrune)
{
    ShowAndLoad();
    frame->SetMultiSelect(true);
    RefuseRows({ "1003", "1009" });
    Click(4, 1); // an anchor, which the title click clears
    ASSERT_EQ(Ticked(), "1005");

    ClickTitleOf(0);
    EXPECT_EQ(Ticked(), "") << "with rows ticked the title unticks all";
    ClickTitleOf(0);
    EXPECT_EQ(Ticked(), "1001,1002,1004,1005,1006,1007,1008,1010") << "ticks all but the refused rows";
    // RecNo counts from 1, so the click on row 4 left it at 5.
    EXPECT_EQ(dataSet()->RecNo(), 5) << "ticking all leaves the cursor";
    Click(7, 1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Ticked(), "1001,1002,1004,1005,1006,1007,1008,1010") << "the anchor was cleared: Shift sets it";
    // The Shift click before it made row 7 the anchor, so this range covers 1008 and 1009. The
    // refused 1009 is left out.
    Click(8, 1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Ticked(), "1008");

    // A reload drops the rows that are gone and those now refused.
    ClickTitleOf(0);
    // With 1008 ticked the first click unticks and the second ticks all eight allowed rows.
    ClickTitleOf(0);
    std::erase_if(owner.rows, [](const FakeOwner::Row& row) { return row.km == "1004" || row.km == "1006"; });
    // Of the eight ticked rows the reload must drop 1004 and 1006, which no longer exist, and
    // 1010, which exists but is refused from now on. Five remain.
    refused << "1010";
    frame->RefreshList();
    EXPECT_EQ(Ticked(), "1001,1002,1005,1007,1008");

    // Ticking all follows the shown order: sorted by the account code,
    // descending.
    ClickTitleOf(3);
    // Column 3 is vc_km behind the tick box, vc_mc and l_jdfx. It takes two clicks to reach the
    // descending order.
    ClickTitleOf(3);
    ASSERT_EQ(dataSet()->Sort(), "vc_km DESC");
    ClickTitleOf(0);
    ClickTitleOf(0);
    EXPECT_EQ(Ticked(), "1008,1007,1005,1002,1001");
    // The shown order is now 1010, 1009, 1008, 1007, 1005, 1003, 1002, 1001, so rows 2 to 4 are
    // 1008, 1007 and 1005.
    Click(2, 1);
    Click(4, 1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Ticked(), "1008,1007,1005") << "a range in the sorted order";

    // The title of another column sorts and ticks nothing.
    ClickTitleOf(3);
    // Sorting again leaves the selection in the order in which it was made.
    EXPECT_EQ(Ticked(), "1008,1007,1005");
}

TEST_F(SelectTest, AReloadWithoutDataClearsTheSelection)
{
    ShowAndLoad();
    frame->SetMultiSelect(true);
    ClickTitleOf(0);
    ClickTitleOf(0);
    // Makes sure there is something to clear: no row is refused here, so all ten are ticked.
    ASSERT_EQ(frame->Selects()->Count(), 10);
    frame->SetOnRefresh(TRefreshEvent::of<&SelectTest::LoadNothing>(this));
    frame->RefreshList();
    // The selection object stays, since multi-select is still on; only its contents go.
    EXPECT_EQ(frame->Selects()->Count(), 0);
}

TEST_F(SelectTest, VerifySwitchesAndTheActionsTheyShow)
{
    struct Case
    {
        const char* name;
        // The variant keeps both kinds of write in one list, because their order decides the
        // result.
        std::vector<std::variant<bool, TVerifyModes>> writes; // VerifyEnabled or VerifyModes, in order
        bool enabled;
        TVerifyModes modes;
        const char* visible; // acVerify, acUndo, acUnVerify: 1 shown, 0 hidden
    };
    const TVerifyModes none;
    const TVerifyModes undo { vmUndo };
    const TVerifyModes unVerify { vmUnVerify };
    const TVerifyModes both { vmUndo, vmUnVerify };
    // A write of modes while verification is off is lost: { undo, true } ends with the default
    // unVerify, not undo. Writing empty modes switches verification off and stays in force, so the
    // last true in { true, none, true } has no effect. Switching off keeps the modes, so { true,
    // both, false } still reports both while every action is hidden.
    const Case cases[] = {
        { "on with the default modes", { true }, true, unVerify, "101" },
        { "modes written before are ignored, also later", { undo, true }, true, unVerify, "101" },
        { "modes written while on are taken", { true, both }, true, both, "111" },
        { "undo only", { true, undo }, true, undo, "110" },
        { "empty modes switch off", { true, none }, false, none, "000" },
        { "with empty modes it stays off", { true, none, true }, false, none, "000" },
        { "off again hides them all", { true, both, false }, false, both, "000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each case, since modes outlive switching off and would reach the next
        // case.
        TBaseListFrame list;
        for (const auto& write : c.writes) {
            if (std::holds_alternative<bool>(write))
                list.SetVerifyEnabled(std::get<bool>(write));
            else
                list.SetVerifyModes(std::get<TVerifyModes>(write));
        }
        EXPECT_EQ(list.VerifyEnabled(), c.enabled);
        EXPECT_EQ(list.VerifyModes(), c.modes);
        // A bool becomes 1 or 0 here, which gives strings such as "101" for verify and unverify
        // shown and undo hidden.
        const QString visible = QString::number(list.acVerify->Visible())
            + QString::number(list.acUndo->Visible()) + QString::number(list.acUnVerify->Visible());
        EXPECT_EQ(visible, QString::fromLatin1(c.visible));
        EXPECT_EQ(list.FindColumn(QStringLiteral("state"), false) != nullptr, c.enabled);
        // The state column is the only leading column here, as neither the tick box nor the serial
        // number is on.
        EXPECT_EQ(list.DBGridEh1->FrozenCols(), c.enabled ? 1 : 0);
        // Only their visibility follows: a user of verification enables them.
        EXPECT_FALSE(list.acVerify->Enabled() || list.acUndo->Enabled() || list.acUnVerify->Enabled());
    }
}
