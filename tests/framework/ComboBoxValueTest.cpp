// The framework's value combo box: item values, Value read and written,
// re-synchronising, the silent events, read-only mode, the drop-down list.
#include "framework/qlComboBoxValueEn.h"
#include "platform/widgets/Form.h"
#include "support/PrintTo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A box as the searching box builds on it: it counts its list loads and can
// mark a reload as pending, as a search does.
class LoadingCombo : public TqlComboBoxValueW
{
public:
    using TqlComboBoxValueW::TqlComboBoxValueW;
    // Holds one entry per load, the filter it was given, so a test can check both how often the
    // list was loaded and with what.
    QStringList loads;
    // Sets the base's flag directly, so a test reaches the reload on drop-down without running a
    // search first.
    void MarkReloadPending() { FReloadPending = true; }

    // Adds one caption together with one value, which keeps the two lists paired by position.
    // Nothing is cleared first, so an unwanted second load would show as a second item.
    bool LoadItems(const QString& Filter) override
    {
        loads << Filter;
        Items().Add(QStringLiteral("loaded"));
        Values().Add(QStringLiteral("L"));
        return true;
    }
};

// Shows a form with one focused box and logs its events in the order they fire. Each entry carries
// the ItemIndex at that moment: "click:1" followed by "change:0" means the selection moved between
// the two events.
class ComboValueFixture : public ::testing::Test
{
public:
    ComboValueFixture()
    {
        // The form is the parent and deletes the box; the fixture only borrows the pointer.
        combo = new LoadingCombo(&form);
        combo->SetBounds(10, 10, 120, 22);
        combo->OnChange = TNotifyEvent::of<&ComboValueFixture::Changed>(this);
        combo->OnClick = TNotifyEvent::of<&ComboValueFixture::Clicked>(this);
        form.Show();
        // setFocus gives the focus at once only in an active window, so the activation comes
        // first.
        QApplication::setActiveWindow(&form);
        combo->setFocus();
    }
    // The destructor body runs before the members are destroyed, so the list is closed while the
    // form and the box still exist.
    ~ComboValueFixture() override { combo->SetDroppedDown(false); }

    void Fill(const QStringList& captions, const QStringList& values)
    {
        for (const QString& caption : captions)
            combo->Items().Add(caption);
        // Captions and values pair up by position. Filling a box that has nothing selected logs no
        // event, and the exact event lists in the tests rely on that.
        combo->SetValues(values);
    }

    // Picks an item in the open list with the mouse, as a user does.
    void PickWithMouse(int row)
    {
        // The list has to be open first: the click is aimed at the place the row has in the list
        // as laid out.
        combo->SetDroppedDown(true);
        QAbstractItemView* list = combo->ListPart();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void Changed(QObject*) { events << QStringLiteral("change:%1").arg(combo->ItemIndex()); }
    void Clicked(QObject*) { events << QStringLiteral("click:%1").arg(combo->ItemIndex()); }

    TForm form;
    LoadingCombo* combo;
    QStringList events;
};

} // namespace

TEST_F(ComboValueFixture, ItemWithoutValueIsFoundByCaptionButReadsEmpty)
{
    EXPECT_EQ(combo->Style(), csDropDown);
    EXPECT_EQ(combo->DropDownCount(), 16);
    Fill({ "X", "Y", "Z" }, { "1", "", "3" });
    EXPECT_EQ(combo->GetItemValue(0), "1");
    // An empty value falls back to the caption here, while an index past the end gives an empty
    // string. Value() has no such fallback: after SetValue("Y") selects item 1, it reads back
    // empty.
    EXPECT_EQ(combo->GetItemValue(1), "Y");
    EXPECT_EQ(combo->GetItemValue(3), "");
    combo->SetValue("Y");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "Y");
    EXPECT_EQ(combo->Value(), "");
    combo->SetValue("3");
    EXPECT_EQ(combo->Value(), "3");
    EXPECT_EQ(events, (QStringList { "change:1", "change:2" }));
}

TEST_F(ComboValueFixture, WritingValueRaisesChangeOnlyWhenTheSelectionMoves)
{
    Fill({ "甲", "乙" }, { "1", "2" });
    combo->SetValue("2");
    // Item 1 is already selected, so the repeated write adds no entry to the log.
    combo->SetValue("2");
    EXPECT_EQ(events, QStringList { "change:1" });
    // Values are compared exactly: "A" is not "a".
    combo->Items().Add("丙");
    combo->Values().Add("A");
    // No item has exactly this value, so the selection drops from 1 to -1. That is a move too and
    // raises one event.
    combo->SetValue("a");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    EXPECT_EQ(events, (QStringList { "change:1", "change:-1" }));
    // Nothing selected and nothing found: no event.
    combo->SetValue("9");
    EXPECT_EQ(events.size(), 2);
}

TEST_F(ComboValueFixture, PickingAnItemThatSharesItsValueMovesToTheFirstAndChangesTwice)
{
    Fill({ "甲", "乙" }, { "1", "1" });
    // The click still reports the picked row 1. Both items have the value "1" and the first match
    // is item 0, so the box ends there and both change events already see index 0.
    PickWithMouse(1);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), "甲");
    EXPECT_EQ(events, (QStringList { "click:1", "change:0", "change:0" }));
}

TEST_F(ComboValueFixture, DropDownListStyleReadsTheSelection)
{
    combo->SetStyle(csDropDownList);
    Fill({ "甲", "乙" }, { "1", "2" });
    // The values differ here, so the picked row is also the first one with its value, and a single
    // change follows the click.
    PickWithMouse(1);
    EXPECT_EQ(combo->Value(), "2");
    EXPECT_EQ(events, (QStringList { "click:1", "change:1" }));
}

TEST_F(ComboValueFixture, TypedTextReadsAsTheValueOfTheItemWithThatCaption)
{
    Fill({ "Cash", "Bank" }, { "1001", "1002" });
    combo->SetValue("1001");
    combo->EditPart()->selectAll();
    QTest::keyClicks(combo, "bank");
    // The caption lookup ignores case; the selection itself stays.
    EXPECT_EQ(combo->Value(), "1002");
    EXPECT_EQ(combo->ItemIndex(), 0);
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->Text(), "ban");
    // No caption equals "ban", so the value is empty although item 0 is still selected.
    EXPECT_EQ(combo->Value(), "");
    // Each typed change reached OnChange.
    EXPECT_EQ(events.last(), "change:0");
    // One entry from SetValue, four for the letters of "bank" and one for the Backspace.
    EXPECT_EQ(events.size(), 6);
}

TEST_F(ComboValueFixture, ChangedValuesMoveTheSelectionToTheFirstItemWithItsValue)
{
    Fill({ "甲", "乙", "丙" }, { "a", "b", "c" });
    combo->SetValue("b");
    events.clear();
    // The selected value "b" now belongs to items 0 and 1. The first match wins, so the index goes
    // from 1 to 0 and raises one change.
    combo->SetValues({ "b", "b", "c" });
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(events, QStringList { "change:0" });
    // Changes inside an update tell the box once, at the end.
    combo->Values().BeginUpdate();
    combo->Values().SetStrings(0, "x");
    combo->Values().SetStrings(1, "y");
    EXPECT_EQ(combo->ItemIndex(), 0);
    combo->Values().EndUpdate();
    // The value read under the new lists ("x") is the first item's again.
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Value(), "x");

    combo->Clear();
    EXPECT_EQ(combo->Items().Count(), 0);
    EXPECT_EQ(combo->Values().Count(), 0);
    EXPECT_EQ(combo->Value(), "");
}

TEST_F(ComboValueFixture, AutoWidthOpensTheListAsWideAsTheLongestCaption)
{
    combo->SetDropDownAutoWidth(true);
    Fill({ "短", "短短" }, { "1", "2" });
    combo->SetDroppedDown(true);
    // Both captions fit in the box's own 120 pixels, so the list keeps that width: the option
    // widens the list but does not narrow it.
    EXPECT_EQ(combo->ListPart()->window()->width(), 120);
    combo->SetDroppedDown(false);

    const QString longest = QStringLiteral("利息所得税科目利息所得税科目");
    const int measured = QFontMetrics(combo->font()).horizontalAdvance(longest);
    // Guards the test itself: with a font so small that the caption fitted in 120 pixels, the last
    // check would prove nothing about widening.
    ASSERT_GT(measured + 10, 120);
    combo->Items().Add(longest);
    combo->SetDroppedDown(true);
    EXPECT_EQ(combo->ListPart()->window()->width(), measured + 10);
}

TEST_F(ComboValueFixture, DropDownReloadsAnEmptiedListOnceWhenAReloadIsPending)
{
    combo->SetDroppedDown(true);
    combo->SetDroppedDown(false);
    EXPECT_TRUE(combo->loads.isEmpty());

    combo->MarkReloadPending();
    combo->SetDroppedDown(true);
    combo->SetDroppedDown(false);
    EXPECT_EQ(combo->loads, QStringList { "" });
    EXPECT_EQ(combo->Items().Count(), 1);
    combo->Clear();
    combo->SetDroppedDown(true);
    // The list is empty again, but the first load has used up the pending mark, so opening does
    // not load a second time.
    EXPECT_EQ(combo->loads.size(), 1);
}

TEST_F(ComboValueFixture, ReadOnlyRefusesClicksArrowsAndTypingButCopies)
{
    Fill({ "甲", "乙", "丙" }, { "1", "2", "3" });
    combo->SetValue("2");
    events.clear();
    combo->SetReadOnly(true);
    EXPECT_TRUE(combo->EditPart()->isReadOnly());

    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 5, combo->height() / 2));
    EXPECT_FALSE(combo->DroppedDown());
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_F4 })
        QTest::keyClick(combo, key);
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClicks(combo, "x");
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "乙");
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(events.isEmpty());

    // Emptied first, so that the text found afterwards can only come from Ctrl+C.
    QApplication::clipboard()->clear();
    combo->EditPart()->selectAll();
    QTest::keyClick(combo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "乙");
    // The clipboard gets a text unlike the box's, so a paste that got through would show in
    // Text().
    QApplication::clipboard()->setText("甲");
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(combo->Text(), "乙");

    // Without an edit part the box still refuses the arrows and clicks.
    combo->SetStyle(csDropDownList);
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_End, Qt::Key_Home })
        QTest::keyClick(combo, key);
    QTest::mouseClick(combo, Qt::LeftButton);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_FALSE(combo->DroppedDown());

    // Editable again: the arrow moves on.
    combo->SetReadOnly(false);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 2);
}
