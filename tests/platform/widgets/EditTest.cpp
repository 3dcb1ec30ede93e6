// Edits, memos and the currency edit: byte limits in code page 936, want-returns, amount formatting.
#include "platform/widgets/Edit.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Memo.h"

#include "Typing.h"
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

// Enters text into the edit kinds by typing, by pasting and from code, and checks what they keep.
// The byte limit holds back what a user enters, while code may exceed it. FormatFloat is checked
// on its own first, since the currency edit shows its amounts in such formats. In that edit the
// focus decides the form of the text: what was typed while editing, the display format once the
// focus has gone, unless formatting while editing is switched on.
TEST(Edit, MaxLengthCountsGbkBytesAndNeverSplitsACharacter)
{
    TEdit edit;
    edit.SetMaxLength(5);
    // Two bytes for each Chinese character and one for the digit make 5, so the edit is now
    // exactly full.
    TypeText(&edit, "科目1");
    EXPECT_EQ(edit.Text(), "科目1");
    TypeText(&edit, "代"); // two more bytes do not fit
    QTest::keyClicks(&edit, "2345");
    EXPECT_EQ(edit.Text(), "科目1");

    // A paste is cut to what fits, at a character boundary.
    edit.clear();
    QTest::keyClicks(&edit, "a");
    QApplication::clipboard()->setText("科目代码");
    edit.paste();
    // The letter takes one of the 5 bytes. The 4 that are left hold two of the four pasted
    // characters.
    EXPECT_EQ(edit.Text(), "a科目");
    // Code may set a longer text.
    edit.SetText("1002科目代码");
    EXPECT_EQ(edit.Text(), "1002科目代码");
}

TEST(Edit, WithoutMaxLengthALongTextStaysWhole)
{
    // QLineEdit's own limit once cut such a text at 32,767 characters.
    const QString longText(40000, u'科');
    TEdit edit;
    edit.SetText(longText);
    EXPECT_EQ(edit.Text().size(), longText.size()) << "set by code";
    edit.clear();
    QApplication::clipboard()->setText(longText);
    edit.paste();
    EXPECT_EQ(edit.Text().size(), longText.size()) << "pasted";
}

TEST(Edit, ReadOnlyAndColourByNameAndChangeEvents)
{
    struct Changes
    {
        int count = 0;
        void Changed(QObject*) { ++count; }
    } changes;
    TEdit edit;
    edit.OnChange = TNotifyEvent::of<&Changes::Changed>(&changes);
    edit.setProperty("ReadOnly", true);
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.Text(), "");
    edit.setProperty("Color", QColor(240, 240, 240));
    // Edits paint their background with the palette's Base colour, so that is where the property
    // has to put it.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(240, 240, 240));
    edit.SetText("1001");
    // The refused key counts for nothing. A text set by code raises the event once, even while the
    // edit is read-only.
    EXPECT_EQ(changes.count, 1);
}

TEST(EditKinds, SingleLineEditsMemosAndCurrencyEditsAreAllEditsButOnlyOneIsATEdit)
{
    TEdit edit;
    TMemo memo;
    TCurrencyEdit amount;
    for (QObject* o : QList<QObject*> { &edit, &memo, &amount }) {
        EXPECT_NE(Role<TCustomEdit>(o), nullptr) << o->metaObject()->className();
        EXPECT_GE(o->metaObject()->indexOfProperty("ReadOnly"), 0);
    }
    EXPECT_NE(Role<TEdit>(&edit), nullptr);
    EXPECT_EQ(Role<TEdit>(&amount), nullptr);
    EXPECT_EQ(Role<TEdit>(&memo), nullptr);
}

TEST(Memo, WantReturnsDecidesWhoGetsEnter)
{
    TForm form;
    auto* memo = new TMemo(&form);
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    EXPECT_EQ(memo->Text(), "a\nb");

    memo->SetWantReturns(false);
    memo->SetText("");
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->Text(), "a");
    // With returns switched off, Ctrl+Enter still starts a new line.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "a\n");
}

TEST(FormatFloat, FollowsTheSectionsOfTheFormat)
{
    struct Case
    {
        const char* format;
        double value;
        const char* shown;
    };
    // Semicolons separate the sections for positive, negative and zero values. Without a third
    // section zero takes the first, giving "0.00". A negative value gets its sign from its own
    // section, so -3 in "(0.00)" becomes "(3.00)". Rounding comes before grouping: 999.999 becomes
    // 1000.00 and then "1,000.00". A # shows a digit where there is one, so 2.5 in "0.##" gets no
    // trailing zero.
    const Case cases[] = {
        { ",0.00;-,0.00", 1234567.891, "1,234,567.89" },
        { ",0.00;-,0.00", -1234.5, "-1,234.50" },
        { ",0.00;-,0.00", 0, "0.00" },
        { ",0.00;-,0.00", 0.01, "0.01" },
        { ",0.00;-,0.00", 999.999, "1,000.00" },
        { "0.##", 2.5, "2.5" },
        { "#,##0", 12345, "12,345" },
        { "0.00;(0.00);零", 0, "零" },
        { "0.00;(0.00)", -3, "(3.00)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.shown) << c.format << " " << c.value;
}

// Gives the amount a neighbour that starts with the focus, so that tests can move the focus in and
// out. The form owns both edits.
class CurrencyEditFixture : public ::testing::Test
{
public:
    CurrencyEditFixture()
    {
        amount = new TCurrencyEdit(&form);
        other = new TEdit(&form);
        amount->SetMaxLength(21);
        form.Show();
        QApplication::setActiveWindow(&form);
        other->setFocus();
    }
    TForm form;
    TCurrencyEdit* amount;
    TEdit* other;
};

TEST_F(CurrencyEditFixture, ShowsItsValueInTheDisplayFormatOffFocus)
{
    EXPECT_EQ(amount->Text(), "0.00");
    amount->SetValue(-1234.5);
    EXPECT_EQ(amount->Text(), "-1,234.50");
    amount->SetText("12,345.678");
    // Reading the text drops the commas and keeps the third decimal. The rounding to 12,345.68
    // affects the display alone.
    EXPECT_DOUBLE_EQ(amount->Value(), 12345.678);
    EXPECT_EQ(amount->Text(), "12,345.68");
}

TEST_F(CurrencyEditFixture, TypedNumberBecomesTheValueAndIsFormattedOnLeaving)
{
    amount->setFocus();
    // The typed digits have to replace the 0.00 that is shown, not join it.
    amount->selectAll();
    QTest::keyClicks(amount, "12a34.567");
    EXPECT_EQ(amount->Text(), "1234.56"); // letters and a third decimal are refused
    other->setFocus();
    // The last digit was refused at the keyboard, so the value is 1234.56 and not 1234.57, as
    // rounding would have made it.
    EXPECT_DOUBLE_EQ(amount->Value(), 1234.56);
    EXPECT_EQ(amount->Text(), "1,234.56");
}

TEST_F(CurrencyEditFixture, FormatOnEditingGroupsThousandsWhileTyping)
{
    amount->SetFormatOnEditing(true);
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, "1234567");
    EXPECT_EQ(amount->Text(), "1,234,567");
    // Typing goes on behind the regrouped digits, so the caret has to stay at the end when commas
    // are put in.
    QTest::keyClicks(amount, ".5");
    EXPECT_EQ(amount->Text(), "1,234,567.5");
    // The value follows the typing here: it is read while the edit still has the focus.
    EXPECT_DOUBLE_EQ(amount->Value(), 1234567.5);
}
