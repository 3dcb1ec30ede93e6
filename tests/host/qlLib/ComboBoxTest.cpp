/*
 * Exercises two combo boxes that pair each caption with a hidden value: one that only drops down a
 * list, and one with an edit part. The fixture builds a box with three such pairs on a visible
 * form and counts its change events. Its helpers choose a row by mouse or by keyboard through the
 * real drop-down list, so the tests check what a user's choice does to text, value and count.
 * Writes by code are checked to move the selection without raising the event.
 */
#include "module/host/Qlcombo.h"
#include "module/host/Qlctrls.h"

#include "platform/widgets/Form.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

namespace {

// The form and the change count are shared by all boxes a test makes, so a test with more than one
// box has to reset the count itself.
class ComboFixture : public ::testing::Test
{
protected:
    // Builds a box of the wanted class on the fixture's form, adds the three pairs and shows the
    // form. Each value equals the row number, so row 2 has the value 2 in the tests.
    template<typename Box> Box* make()
    {
        form.SetBounds(0, 0, 400, 200);
        auto* box = new Box(&form);
        box->SetBounds(10, 10, 200, 22);
        box->OnChange = TNotifyEvent::of<&ComboFixture::Changed>(this);
        box->AddItemValue(QStringLiteral("对应科目"), QStringLiteral("0"));
        box->AddItemValue(QStringLiteral("借方科目"), QStringLiteral("1"));
        box->AddItemValue(QStringLiteral("贷方科目"), QStringLiteral("2"));
        form.Show();
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return box;
    }
    void Changed(QObject*) { ++changes; }

    // Opens the drop-down with the mouse and clicks the row.
    static void clickRow(TCustomComboBox* box, int row)
    {
        // Six pixels in from the right edge is the drop-down button, which opens the list even
        // when the box has an edit part.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QAbstractItemView* list = box->ListPart();
        // A failure returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(list->isVisible());
        // The open list ignores a release that comes as quickly as the end
        // of the opening click would.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // The rectangle is in the coordinates of the list's viewport, so the click has to go to
        // the viewport and not to the list.
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_FALSE(list->isVisible());
    }
    // Opens the drop-down with F4, moves down `steps` rows and takes the row
    // with Enter.
    static void keyRow(TCustomComboBox* box, int steps)
    {
        box->setFocus();
        // In a box with an edit part the focus may sit on the edit, so the key goes to whichever
        // widget has it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QAbstractItemView* list = box->ListPart();
        ASSERT_TRUE(list->isVisible());
        // The count starts from the row that is current when the list opens. With nothing chosen
        // that is the first row, so one step takes row 1.
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
    }

    TForm form;
    int changes = 0;
};

TEST_F(ComboFixture, ValueComboBoxAnswersTheChosenItemsValue)
{
    auto* box = make<TqlComboBoxValue>();
    EXPECT_EQ(box->Style(), csDropDownList);
    EXPECT_EQ(box->ItemIndex(), -1) << "adding items chooses none";
    EXPECT_EQ(box->Value(), QString());

    clickRow(box, 2);
    EXPECT_EQ(box->Text(), QStringLiteral("贷方科目"));
    EXPECT_EQ(box->Value(), QStringLiteral("2"));
    EXPECT_EQ(changes, 1);

    // With the list closed, Up steps the selection itself from row 2 to row 1, and this counts as
    // a user change like the click did.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->Value(), QStringLiteral("1"));
    EXPECT_EQ(changes, 2);
}

TEST_F(ComboFixture, WritingValueSelectsSilently)
{
    auto* box = make<TqlComboBoxValue>();
    // The item is looked up by its value, not by its caption or row.
    box->SetValue(QStringLiteral("1"));
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(box->Text(), QStringLiteral("借方科目"));
    // No item has this value, so the selection is cleared instead of staying on the old row.
    box->SetValue(QStringLiteral("9"));
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Value(), QString());
    // Writing through the property system goes the same silent way; the count at the end covers it
    // as well.
    EXPECT_TRUE(box->setProperty("Value", QStringLiteral("2")));
    EXPECT_EQ(box->property("Value").toString(), QStringLiteral("2"));
    EXPECT_EQ(changes, 0);
}

TEST_F(ComboFixture, ClearEmptiesItemsAndValues)
{
    // The fixture's three pairs are the contents that Clear has to remove, captions and values
    // alike.
    auto* box = make<TqlComboBoxValue>();
    box->Clear();
    EXPECT_EQ(box->Items().Count(), 0);
    EXPECT_TRUE(box->Values().isEmpty());
    EXPECT_EQ(box->Value(), QString());

    // Values stay parallel after items were added without values.
    box->Items().Add(QStringLiteral("无值"));
    // The item before this one was added without a value, so an empty one is filled in for row 0.
    // Otherwise 7 would land on row 0 and name the wrong caption.
    box->AddItemValue(QStringLiteral("有值"), QStringLiteral("7"));
    EXPECT_EQ(box->Values(), (QStringList { QString(), QStringLiteral("7") }));
    box->SetValue(QStringLiteral("7"));
    EXPECT_EQ(box->Text(), QStringLiteral("有值"));
}

TEST_F(ComboFixture, TypedTextThatIsNoCaptionHoldsNoValue)
{
    auto* box = make<TqlCustomComboBox>();
    // The typing below uses the edit part, so the test must stop if there is none.
    ASSERT_TRUE(box->HasEditPart());
    keyRow(box, 1);
    EXPECT_EQ(box->Text(), QStringLiteral("借方科目"));
    EXPECT_EQ(box->Value(), QStringLiteral("1"));
    EXPECT_EQ(changes, 1);

    QLineEdit* edit = box->EditPart();
    edit->setFocus();
    // Selecting everything first makes the typed x replace the caption; otherwise it would be
    // added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(box->Text(), QStringLiteral("x"));
    EXPECT_EQ(box->Value(), QString()) << "the text no longer names the selected item";

    box->SetValue(QStringLiteral("9"));
    EXPECT_EQ(box->Text(), QString()) << "an unknown value leaves nothing chosen and nothing shown";
}

TEST_F(ComboFixture, AReadOnlyBoxKeepsItsChoiceAgainstTheUserNotAgainstCode)
{
    // Both boxes exist before the first pass, on the same form and at the same place. The cast
    // gives the list a single element type.
    for (TqlCustomComboBox* box :
        { static_cast<TqlCustomComboBox*>(make<TqlComboBoxValue>()), make<TqlCustomComboBox>() }) {
        // Row 1 is the middle one, so a key or the wheel could move the choice either way if the
        // lock failed.
        box->SetValue(QStringLiteral("1"));
        EXPECT_TRUE(box->setProperty("ReadOnly", true));
        // The first box ends its pass with a key press that counts as a change, so the second pass
        // has to start from zero.
        changes = 0;

        box->setFocus();
        // Each of these keys moves the selection or opens the list in a box that is not read-only.
        for (Qt::Key key : { Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_F4 })
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        EXPECT_FALSE(box->ListPart()->isVisible()) << "no list opens";
        // An angle of -120 is one notch of the wheel downwards, which would move an unlocked box
        // from row 1 to row 2.
        QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        if (box->HasEditPart())
            QTest::keyClicks(box->EditPart(), QStringLiteral("x"));
        EXPECT_EQ(box->Value(), QStringLiteral("1"));
        EXPECT_EQ(box->Text(), QStringLiteral("借方科目"));
        EXPECT_EQ(changes, 0);

        // Being read-only stops the user alone: code can still select row 2.
        box->SetValue(QStringLiteral("2"));
        EXPECT_EQ(box->Value(), QStringLiteral("2"));
        box->SetReadOnly(false);
        box->setFocus();
        // Up now steps from row 2 back to row 1, which shows that the box takes keys again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(box->Value(), QStringLiteral("1"));
        delete box;
    }
}

} // namespace
