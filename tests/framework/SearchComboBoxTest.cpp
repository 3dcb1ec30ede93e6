// The searching value combo box: local and query mode, typing with the
// character table, Chinese input, paste and cut, Enter, writing Value, the
// reload of an emptied list, and its place in the base dialog's checks.
#include "framework/Base_DlgForm.h"
#include "framework/qlComboBoxValueEn.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"
#include "support/PrintTo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Codes and names; the ones whose code or name contains 12 are 1012, 1121,
// 1122, 1221 and 2001 (by its name).
RecordsetPtr Accounts()
{
    // Each call builds a new recordset, so a filter set on one result does not reach another.
    auto recordset = Recordset::create({ { "vc_km", DataType::VarWChar }, { "vc_mc", DataType::VarWChar } });
    const char* const rows[][2] = {
        { "1001", "库存现金" },
        { "1012", "其他货币资金" },
        { "1121", "应收票据" },
        { "1122", "应收账款" },
        { "1221", "其他应收款" },
        { "2001", "短期借款12个月" },
        { "2202", "O'Neil往来" },
        { "6001", "主营业务收入" },
    };
    for (const auto& row : rows)
        recordset->addRow({ QString::fromUtf8(row[0]), QString::fromUtf8(row[1]) });
    return recordset;
}

QWidget* Focus()
{
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr);
    return focus;
}

// Typing as a keyboard does: each key to the widget that has the focus (the
// box, or its list while the list is open).
void Type(const QString& text)
{
    // The focus is looked up again for each event, because the first character can open the list
    // and move the focus to it. The key code stays unknown, so the text alone carries the
    // character.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, Focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, Focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(Focus(), key, modifiers);
}

// Chinese input: the phrase the input method commits.
void Commit(const QString& text)
{
    // Only a commit string is set and no preedit text, so the box gets the finished phrase in one
    // event.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(Focus(), &event);
}

class SearchComboFixture : public ::testing::Test
{
public:
    // The form is shown and made the active window before the box asks for the focus, since the
    // typing helpers send their events to whatever widget has it. OnChange is attached from the
    // start, so changes counts from the first write.
    SearchComboFixture()
    {
        combo = new TqlComboBoxValueEn(&form);
        combo->SetBounds(10, 10, 200, 22);
        combo->ValueField = "vc_km";
        combo->CaptionFields = QStringList { "vc_km", "vc_mc" };
        combo->OnChange = TNotifyEvent::of<&SearchComboFixture::Changed>(this);
        form.Show();
        QApplication::setActiveWindow(&form);
        combo->setFocus();
    }
    // Closes an open list while the form and the box still exist; the members are destroyed only
    // after this body.
    ~SearchComboFixture() override { combo->SetDroppedDown(false); }

    // Can be called again within a test: the new recordset replaces the records and with them the
    // filter of the last search. LocalSource must not be empty, or writing a value does nothing.
    void LocalMode()
    {
        combo->SetConnecttDBQuery(false);
        combo->LocalSource = "accounts";
        combo->SearchDataSet()->setRecordset(Accounts());
    }

    // Query mode: the owner answers each text with the accounts whose code
    // or name contains it, and each value with the account of that code.
    void QueryMode() { combo->OnQuery = TComboQueryEvent::of<&SearchComboFixture::Query>(this); }
    // Mode 0 is a text search and mode 1 looks up a written value, so 6001 with mode 1 becomes
    // vc_km = '6001' and gives one record. Each call is logged as text:mode, which lets the tests
    // check how often and in what order the box asked.
    void Query(const QString& text, int mode, RecordsetPtr& recordset)
    {
        queries << QStringLiteral("%1:%2").arg(text).arg(mode);
        recordset = Accounts();
        recordset->setFilter(mode == 1 ? "vc_km = '" + text + "'"
                                       : TqlComboBoxValueEn::SearchFilter({ "vc_km", "vc_mc" }, text));
    }

    void Changed(QObject*) { ++changes; }
    void KeyPressed(QObject*, QChar&) { ++keyPresses; }

    // What the edit part shows, with "|" where the caret stands.
    QString Edit() const
    {
        QString text = combo->Text();
        return text.insert(combo->EditPart()->cursorPosition(), QLatin1Char('|'));
    }
    QStringList Items() const { return combo->Items().ToStringList(); }
    // The row is -1 when the list has no current item.
    int Highlighted() const { return combo->ListPart()->currentIndex().row(); }

    TForm form;
    TqlComboBoxValueEn* combo;
    QStringList queries;
    int changes = 0;
    int keyPresses = 0;
};

} // namespace

TEST_F(SearchComboFixture, StartsEmptyInQueryModeWithAHundredRecordsAndNoQuery)
{
    EXPECT_TRUE(combo->ConnecttDBQuery());
    EXPECT_EQ(combo->ViewRecordCount(), 100);
    EXPECT_EQ(combo->Text(), "");
    EXPECT_FALSE(combo->OnQuery.assigned());
    EXPECT_EQ(combo->DropDownCount(), 16);
}

TEST_F(SearchComboFixture, LocalTypingFiltersByCodeOrNameAndKeepsTheTypedTextAndCaret)
{
    struct Row
    {
        int viewRecordCount;
        QStringList items;
    };
    // The box types for itself: the inherited character event never comes.
    combo->OnKeyPress = TKeyPressEvent::of<&SearchComboFixture::KeyPressed>(this);
    const QStringList all
        = { "1012 其他货币资金", "1121 应收票据", "1122 应收账款", "1221 其他应收款", "2001 短期借款12个月" };
    // The limit cuts the five matches for 12 from the end: 100 shows all of them, 3 the first
    // three, and 0 still shows one.
    for (const Row& row : { Row { 100, all }, Row { 3, all.mid(0, 3) }, Row { 0, all.mid(0, 1) } }) {
        SCOPED_TRACE(row.viewRecordCount);
        LocalMode();
        combo->SetDroppedDown(false);
        combo->SetText("");
        combo->SetViewRecordCount(row.viewRecordCount);
        Type("12");
        // The filter holds the whole text 12, not the last key, and searches both caption fields.
        EXPECT_EQ(combo->SearchDataSet()->Filter(), "(vc_km like '%12%') or (vc_mc like '%12%')");
        EXPECT_TRUE(combo->SearchDataSet()->Filtered());
        EXPECT_EQ(Items(), row.items);
        // The values run parallel to the captions; cutting each caption at its first space leaves
        // the code that must stand at the same index.
        EXPECT_EQ(combo->ValueList(), QStringList(row.items).replaceInStrings(QRegularExpression(" .*"), ""));
        EXPECT_TRUE(combo->DroppedDown());
        EXPECT_EQ(combo->ItemIndex(), 0);
        EXPECT_EQ(Highlighted(), 0);
        EXPECT_EQ(Edit(), "12|");
    }
    // Checked after all three rounds, so no key of any round reached OnKeyPress.
    EXPECT_EQ(keyPresses, 0);
}

namespace {

struct TypingCase
{
    const char* name;
    QString text;
    int selStart;
    int selLength; // 0: the caret at selStart
    std::function<void(TqlComboBoxValueEn* box)> act;
    QString shown; // the edit part after the key, "|" at the caret
    int items; // items in the list after the key; -1: the list left as it was
};

// The item counts follow from Accounts. Typing 2 between the ones of 11 gives 121, found only in
// 1121. Typing 2 over the 01 of 1012 gives 122, found in 1122 and 1221, and removing that 01
// leaves 12 with its five matches. A refused character starts no search, while Backspace at the
// start changes no text but still searches.
const TypingCase TypingCases[] = {
    { "InsertedAtTheCaret", "11", 1, 0, [](TqlComboBoxValueEn*) { Type("2"); }, "12|1", 1 },
    { "TypedOverASelection", "1012", 1, 2, [](TqlComboBoxValueEn*) { Type("2"); }, "12|2", 2 },
    { "ApostropheChangesNothing", "12", 2, 0, [](TqlComboBoxValueEn*) { Type("'"); }, "12|", -1 },
    { "DoubleQuoteChangesNothing", "12", 1, 0, [](TqlComboBoxValueEn*) { Type("\""); }, "1|2", -1 },
    { "BackspaceTakesAWholeDoubleByteCharacter", "应收", 2, 0,
        [](TqlComboBoxValueEn*) { Key(Qt::Key_Backspace); }, "应|", 3 },
    { "BackspaceRemovesTheSelection", "1012", 1, 2, [](TqlComboBoxValueEn*) { Key(Qt::Key_Backspace); },
        "1|2", 5 },
    { "NothingBeyondTheByteLimit", "应收", 2, 0,
        [](TqlComboBoxValueEn* box) {
            // The limit counts bytes, two for each Chinese character, so 应收 already fills all 4
            // and the 1 is refused.
            box->SetMaxLength(4);
            Type("1");
        },
        "应收|", -1 },
    { "BackspaceAtTheStartRemovesNothing", "12", 0, 0, [](TqlComboBoxValueEn*) { Key(Qt::Key_Backspace); },
        "|12", 5 },
};

// The test framework finds this by the argument's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TypingCase& row, std::ostream* out)
{
    *out << row.name;
}

class TypingTest : public SearchComboFixture, public ::testing::WithParamInterface<TypingCase>
{
};

} // namespace

TEST_P(TypingTest, KeyEditsTheTextAndSearchesForIt)
{
    const TypingCase& row = GetParam();
    LocalMode();
    combo->SetText(row.text);
    // A selection and a plain caret are set in different ways, because setting the cursor position
    // would clear a selection.
    if (row.selLength > 0)
        combo->EditPart()->setSelection(row.selStart, row.selLength);
    else
        combo->EditPart()->setCursorPosition(row.selStart);
    row.act(combo);
    EXPECT_EQ(Edit(), row.shown);
    // SetText alone does not fill the list, so a list left as it was is still empty and closed.
    if (row.items < 0) {
        EXPECT_TRUE(Items().isEmpty());
        EXPECT_FALSE(combo->DroppedDown());
    } else {
        EXPECT_EQ(Items().size(), row.items);
        EXPECT_TRUE(combo->DroppedDown());
    }
}

INSTANTIATE_TEST_SUITE_P(Characters, TypingTest, ::testing::ValuesIn(TypingCases),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST_F(SearchComboFixture, ChinesePhraseIsOneSearchAndBackspaceSearchesAgain)
{
    QueryMode();
    Commit("应收");
    EXPECT_EQ(queries, QStringList { "应收:0" });
    EXPECT_EQ(Edit(), "应收|");
    EXPECT_EQ(Items(), (QStringList { "1121 应收票据", "1122 应收账款", "1221 其他应收款" }));
    EXPECT_EQ(Highlighted(), 0);
    // With the list open, the input method talks to the list.
    Commit("款");
    // The phrase went to the open list, yet it was added at the caret of the edit part and the
    // whole text was searched for.
    EXPECT_EQ(queries.last(), "应收款:0");
    EXPECT_EQ(Items(), (QStringList { "1221 其他应收款" }));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(queries.last(), "应收:0");
    EXPECT_EQ(Edit(), "应收|");
}

TEST_F(SearchComboFixture, QueryModeAsksForEachTextAndForAValueWritten)
{
    QueryMode();
    Type("12");
    // Each key asks once, with the text as it stands after that key.
    EXPECT_EQ(queries, (QStringList { "1:0", "12:0" }));
    EXPECT_EQ(Items().size(), 5);
    EXPECT_EQ(Edit(), "12|");
    combo->SetValue("6001");
    EXPECT_EQ(queries.last(), "6001:1");
    EXPECT_EQ(Items().first(), "6001 主营业务收入");
    // Items and Values must stay the same length, since one index serves both.
    EXPECT_EQ(combo->Items().Count(), combo->Values().Count());
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Value(), "6001");
    // Only the written value counts as a change; typing 12 did not raise OnChange.
    EXPECT_EQ(changes, 1);
}

TEST_F(SearchComboFixture, WithoutOnQueryTheOwnersRecordsAreShownUnfiltered)
{
    combo->SearchDataSet()->setRecordset(Accounts());
    Type("12");
    // Query mode without a handler filters nothing itself, so all eight records appear although
    // only five match 12.
    EXPECT_EQ(Items().size(), 8);
    EXPECT_EQ(Edit(), "12|");
}

TEST_F(SearchComboFixture, PastedTextIsSearchedForAsItStandsApostrophesIncluded)
{
    LocalMode();
    struct Row
    {
        QString pasted;
        QStringList items;
    };
    // The second text looks like filter syntax but is matched as plain text, so it finds nothing
    // instead of widening the filter.
    for (const Row& row : { Row { "O'N", { "2202 O'Neil往来" } }, Row { "%') or (vc_km like '", {} },
             Row { "应收", { "1121 应收票据", "1122 应收账款", "1221 其他应收款" } } }) {
        SCOPED_TRACE(row.pasted.toStdString());
        combo->SetText("");
        QApplication::clipboard()->setText(row.pasted);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Items(), row.items);
        EXPECT_EQ(Edit(), row.pasted + "|");
    }
    // The empty field name is left out of the filter, and the apostrophe is doubled inside the
    // quotes.
    EXPECT_EQ(TqlComboBoxValueEn::SearchFilter({ "vc_km", "", "vc_mc" }, "O'N"),
        "(vc_km like '%O''N%') or (vc_mc like '%O''N%')");
}

TEST_F(SearchComboFixture, PasteQueriesButCutOnlyRefills)
{
    QueryMode();
    QApplication::clipboard()->setText("12");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(queries, QStringList { "12:0" });
    EXPECT_EQ(Items().size(), 5);
    combo->EditPart()->setSelection(1, 1);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(queries, QStringList { "12:0" });
    EXPECT_EQ(Edit(), "1|");
    // The cut leaves 1 in the edit part while the list still holds the five records of the query
    // for 12. A new query for 1 would have brought seven.
    EXPECT_EQ(Items().size(), 5);
}

TEST_F(SearchComboFixture, EnterTakesTheHighlightedItem)
{
    LocalMode();
    Type("12");
    // The search already highlighted row 0, so one Down reaches row 1, which is 1121.
    Key(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(combo->Text(), "1121 应收票据");
    EXPECT_EQ(combo->Value(), "1121");
    EXPECT_GE(changes, 1);
}

TEST_F(SearchComboFixture, WritingValueLocatesItOrChangesNothing)
{
    LocalMode();
    combo->SetValue("1122");
    EXPECT_EQ(Items(), QStringList { "1122 应收账款" });
    EXPECT_EQ(combo->Text(), "1122 应收账款");
    EXPECT_EQ(changes, 1);
    // An empty value and an unknown one both leave the list and the earlier value alone and raise
    // no change.
    for (const QString& value : { QString(), QStringLiteral("9999") }) {
        combo->SetValue(value);
        EXPECT_EQ(Items(), QStringList { "1122 应收账款" });
        EXPECT_EQ(combo->Value(), "1122");
    }
    // A value already in the list is selected, not added again.
    combo->SetText("");
    // Six records contain a 2, with 2001 among them and 1001 not, which sets up both writes that
    // follow.
    Type("2");
    combo->SetValue("2001");
    EXPECT_EQ(combo->Items().IndexOf("2001 短期借款12个月"), combo->ItemIndex());
    EXPECT_EQ(Items().count("2001 短期借款12个月"), 1);
    // A value the last search ("2") left out is found among all the records.
    combo->SetValue("1001");
    EXPECT_EQ(combo->Value(), "1001");
    EXPECT_EQ(combo->Items().IndexOf("1001 库存现金"), combo->ItemIndex());
    combo->SetValue("2001");
    // Local mode writes nothing until the owner names its source.
    combo->LocalSource.clear();
    combo->SetValue("1122");
    EXPECT_EQ(combo->Value(), "2001");
    // The four changes are the writes of 1122, 2001, 1001 and 2001 again. The writes that found
    // nothing, the cleared text, the typing and the write without a source add none.
    EXPECT_EQ(changes, 4);
}

// The records of local mode are all the candidates, whatever the last search
// kept: a search that matched nothing once made every later write a no-op.
TEST_F(SearchComboFixture, WritingValueAfterASearchThatMatchedNothingStillLocatesIt)
{
    LocalMode();
    Type("zz");
    ASSERT_TRUE(Items().isEmpty());
    combo->SetValue("1122");
    EXPECT_EQ(combo->Value(), "1122");
    EXPECT_EQ(Items(), QStringList { "1122 应收账款" });
    EXPECT_EQ(changes, 1);
}

TEST_F(SearchComboFixture, OpeningTheListAfterAnEmptySearchShowsEverythingAgain)
{
    LocalMode();
    Type("2");
    EXPECT_TRUE(combo->DroppedDown());
    // A search that finds nothing closes the list and keeps it empty.
    Type("zz");
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(Edit(), "2zz|");
    // The edit part still reads 2zz, but opening the list by key ignores that text and loads all
    // eight records.
    Key(Qt::Key_F4);
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(Items().size(), 8);
}

TEST_F(SearchComboFixture, MissingCaptionFieldReachesTheApplicationsHandler)
{
    LocalMode();
    combo->CaptionFields = QStringList { "vc_km", "vc_nope" };
    QStringList errors;
    // The handler keeps a reference to the local errors list, so it is removed again before the
    // test ends. One key is typed, hence exactly one error.
    Application()->SetExceptionHandler([&errors](const std::exception& error) { errors << error.what(); });
    Type("1");
    Application()->SetExceptionHandler({});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("vc_nope")) << errors.first().toStdString();
}

TEST(SearchComboInDialog, RequiredWhileItHasNoValueAndFilledByValue)
{
    QStringList boxes;
    // Answers each message box at once, so the test does not wait for a user, and keeps its text
    // for the checks below.
    Application()->SetMessageBoxResponder([&boxes](const QString& text, const QString&, int) {
        boxes << text;
        return 1;
    });
    std::unique_ptr<TBaseDialogForm> dialog(TForm::Create<TBaseDialogForm>());
    auto* combo = new TqlComboBoxValueEn(dialog.get());
    combo->SetBounds(96, 40, 160, 22);
    combo->ValueField = "vc_km";
    combo->CaptionFields = QStringList { "vc_km", "vc_mc" };
    combo->SetHint("科目");
    dialog->Show();
    QApplication::setActiveWindow(dialog.get());
    // The text looks like a complete item, but it is only text: the box has no Value yet, and that
    // is what the required check looks at.
    combo->SetText("1122 应收账款");
    EXPECT_FALSE(dialog->CheckRequired({ combo }));
    EXPECT_EQ(boxes, QStringList { "请输入『科目』" });

    combo->SearchDataSet()->setRecordset(Accounts());
    auto record = Accounts();
    record->setFilter("vc_km = '1122'");
    // Fills the box through its Value from the one record the filter leaves. The box is in query
    // mode without OnQuery, so it finds 1122 in the records set on it above.
    dialog->FillControls(record, { combo }, { "vc_km" });
    EXPECT_EQ(combo->Value(), "1122");
    EXPECT_TRUE(dialog->CheckRequired({ combo }));
    // Still the one message from the first check, so the second check passed without asking.
    EXPECT_EQ(boxes.size(), 1);
    Application()->SetMessageBoxResponder({});
}
