// The list frame's grid layout: column specifications, finding columns, the
// key-field list, sorting by title clicks and the column sub-menu "显示".

#include "ListFrameFixture.h"

#include "platform/core/text/Collation.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"

#include <QMenu>

namespace {

// A column as a user of the layout sees it:
// width|title|alignment|wrap|tick boxes|auto width|index.
QString ColumnState(TColumnEh* column)
{
    // Indexed by the numeric value of the column's alignment, so the order of these words must
    // follow the order of the enumerators; a column set to taRightJustify has to read "right".
    static const char* aligns[] = { "left", "right", "center" };
    return QStringList { QString::number(column->Width()), column->Title().Caption(),
        QString::fromLatin1(aligns[column->Alignment()]), column->WordWrap() ? "wrap" : "-",
        column->Checkboxes() ? "check" : "-", column->AutoFitColWidth() ? "auto" : "-",
        QString::number(column->Index()) }
        .join(u'|');
}

struct SpecCase
{
    // Printed with a failing expectation, so it names the rule of the grammar that broke.
    const char* name;
    const char* specification;
    const char* expected; // from the start state 64|c|right|-|-|-|2
};

// Several cases first set a value and then give a bad one, which tells "left alone" from "reset":
// in "Width=50;WIDTH=abc;Width=1.5" the width must stay 50, not fall back to 64. In "Title=A B"
// the blank ends the item after A, and B is then an item without = and is skipped.
const SpecCase SpecCases[] = {
    { "nothing for an empty specification", "", "64|c|right|-|-|-|2" },
    { "comma separates when there is no semicolon", "width=80,title=Name", "80|NAME|right|-|-|-|2" },
    { "semicolon separates and the comma stays in the title", "Width=90;Title=金额,元",
        "90|金额,元|right|-|-|-|2" },
    { "a space ends an item", "Title=A B", "64|A|right|-|-|-|2" },
    { "a quoted item keeps its spaces", "\"Title=A B\"", "64|A B|right|-|-|-|2" },
    { "two quotes in a quoted item are one", "\"Title=say \"\"hi\"\"\"", "64|SAY \"HI\"|right|-|-|-|2" },
    { "keys in any case, values upper-cased", "wIdTh=70;tItLe=abc科目", "70|ABC科目|right|-|-|-|2" },
    { "blanks around items are skipped", "  Width=45  ;  Title=x  ", "45|X|right|-|-|-|2" },
    { "later items override earlier ones", "Width=30;Width=50", "50|c|right|-|-|-|2" },
    { "a width that is no integer leaves the width", "Width=50;WIDTH=abc;Width=1.5", "50|c|right|-|-|-|2" },
    { "empty items, items without = and empty values are skipped", ";;Width=40;;junk;Title=;",
        "40|c|right|-|-|-|2" },
    { "unknown keys are skipped", "Color=red;Width=33", "33|c|right|-|-|-|2" },
    { "align left, found as a word part", "align=LeftWards", "64|c|left|-|-|-|2" },
    { "alignment centred", "ALIGNMENT=center", "64|c|center|-|-|-|2" },
    { "an alignment naming none leaves it", "align=centre", "64|c|right|-|-|-|2" },
    { "Booleans as numbers and words", "WordWrap=1;CheckBox=true;AutoWidth=-2",
        "64|c|right|wrap|check|auto|2" },
    { "the plural tick-box key and false", "checkboxs=TRUE;WordWrap=1;WordWrap=0", "64|c|right|-|check|-|2" },
    { "a Boolean that is neither leaves it", "WordWrap=1;WordWrap=yes", "64|c|right|wrap|-|-|2" },
    { "index moves the column", "Index=0", "64|c|right|-|-|-|0" },
    { "the last position is in range", "Index=4", "64|c|right|-|-|-|4" },
    { "an index past the columns is ignored", "INDEX=99", "64|c|right|-|-|-|2" },
    { "a negative or empty index is ignored", "Index=-1;INDEX=", "64|c|right|-|-|-|2" },
    { "the tick-box column of multi-select", "Width=30;Title=选择;Checkbox=true;Index=0",
        "30|选择|right|-|check|-|0" },
    { "the state column", "Width=30;Title=状态;align=center;Index=1", "30|状态|center|-|-|-|1" },
};

struct LookFieldCase
{
    const char* name;
    const char* written;
    const char* stored;
};

// The first row covers all three separators: the comma and the bar turn into semicolons, and the
// one at the end goes because no name follows it.
const LookFieldCase LookFieldCases[] = {
    { "commas and bars become semicolons", "l_ywlb,l_jdfx|vc_km;", "l_ywlb;l_jdfx;vc_km" },
    { "separators at both ends go", ",a|b,", "a;b" },
    { "blanks around the names go", "  a ; b  ", "a;b" },
    { "blanks only", "   ", "" },
    { "separators only", ";,|", "" },
    { "empty names between separators go", "a;;b", "a;b" },
    { "one name", "vc_km", "vc_km" },
};

} // namespace

TEST(ListFrameColumnSpec, EachItemOfTheGrammar)
{
    for (const SpecCase& c : SpecCases) {
        // A fresh frame for each case, because a specification changes the column and may move it;
        // nothing carries over from the case before.
        TBaseListFrame frame;
        // Five columns put "c" at index 2 with neighbours on both sides, so a move to 0 and a move
        // to 4 both show, and 4 is the last valid position.
        for (const char* field : { "a", "b", "c", "d", "e" })
            frame.FindColumn(QString::fromLatin1(field), true);
        TColumnEh* column = frame.FindColumn(QStringLiteral("c"), false);
        // Right is the start value because the cases set left and center; an alignment that was
        // wrongly applied or reset then differs from "right".
        column->SetAlignment(taRightJustify);
        frame.ApplyColumnSpec(column, QString::fromUtf8(c.specification));
        EXPECT_EQ(ColumnState(column), QString::fromUtf8(c.expected)) << c.name;
    }
    // No expectation follows: the test passes if the call with a null column returns normally.
    TBaseListFrame frame;
    frame.ApplyColumnSpec(nullptr, QStringLiteral("Width=10")); // no column: nothing happens
}

TEST(ListFrameColumnSpec, FindColumnIgnoresCaseAndAddsCentredTitles)
{
    TBaseListFrame frame;
    TColumnEh* km = frame.FindColumn(QStringLiteral("vc_km"), true);
    EXPECT_EQ(km->Title().Alignment(), taCenter);
    // Asking with true must return the existing column when the name differs just in case;
    // otherwise a second column would be added for the same field.
    EXPECT_EQ(frame.FindColumn(QStringLiteral("VC_KM"), true), km);
    EXPECT_EQ(frame.FindColumn(QStringLiteral("vc_mc"), false), nullptr);
    // Three lookups, one column: neither the repeated request nor the failed search for vc_mc
    // added anything.
    EXPECT_EQ(frame.DBGridEh1->Columns()->Count(), 1);
}

TEST(ListFrameLookField, StoredInItsNormalForm)
{
    for (const LookFieldCase& c : LookFieldCases) {
        TBaseListFrame frame;
        frame.SetLookField(QString::fromUtf8(c.written));
        EXPECT_EQ(frame.LookField(), QString::fromUtf8(c.stored)) << c.name;
    }
}

namespace {

QString ColumnTexts(TBaseListFrame* frame, const char* field)
{
    QStringList texts;
    TColumnEh* column = frame->FindColumn(QString::fromLatin1(field), false);
    // Reads the first three rows in display order, which is enough to tell the sort direction. The
    // field must have a column and the list at least three records.
    for (int row = 0; row < 3; ++row)
        texts << column->DisplayText(row);
    return texts.join(u',');
}

QString Markers(TBaseListFrame* frame)
{
    // Indexed by the title's sort marker: 0 is none, 1 ascending, 2 descending. The result has one
    // mark for each column from left to right, so "- - asc" is a sort on the third.
    static const char* marks[] = { "-", "asc", "desc" };
    QStringList result;
    TDBGridColumnsEh* columns = frame->DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        result << QString::fromLatin1(marks[columns->Items(i)->Title().SortMarker()]);
    return result.join(u' ');
}

} // namespace

TEST_F(ListFrameTest, TitleClicksSortUpThenDownAndKeepTheRecord)
{
    ShowAndLoad();
    // Row 3 counts from 0, so this selects code 1004 with the name 类别3, the record that must stay
    // current through the sorts below.
    ClickRow(3);
    ClickTitle(2);
    EXPECT_EQ(dataSet()->Sort(), "vc_km ASC");
    EXPECT_EQ(ColumnTexts(frame, "vc_km"), "1001,1002,1003");
    EXPECT_EQ(Markers(frame), "- - asc");
    EXPECT_EQ(Current(), "1004|类别3");

    ClickTitle(2);
    EXPECT_EQ(ColumnTexts(frame, "vc_km"), "1010,1009,1008");
    EXPECT_EQ(Markers(frame), "- - desc");
    // The ascending sort left the rows in their loaded order; here the order is reversed and 1004
    // moves from row 3 to row 6, so the current record has to follow the data and not the row
    // number.
    EXPECT_EQ(Current(), "1004|类别3");

    // Another column sorts in the direction of the previous sort.
    ClickTitle(0);
    EXPECT_EQ(dataSet()->Sort(), "vc_mc DESC");
    EXPECT_EQ(Markers(frame), "desc - -");

    // The sort survives a reload.
    Key(Qt::Key_F5);
    // Refresh puts a new record set into the data set, so neither the sort nor the current record
    // survives by itself; both have to be set again after the load.
    EXPECT_EQ(dataSet()->Sort(), "vc_mc DESC");
    EXPECT_EQ(ColumnTexts(frame, "vc_mc"), "类别9,类别8,类别7");
    EXPECT_EQ(Current(), "1004|类别3");

    // A column without a field (the tick-box column) does not sort.
    frame->ApplyColumnSpec(frame->FindColumn(QStringLiteral("_Select"), true),
        QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=3"));
    Settle();
    ClickTitle(3);
    EXPECT_EQ(dataSet()->Sort(), "vc_mc DESC");

    // Sorting off: titles are no buttons any more.
    frame->SetSortEnabled(false);
    ClickTitle(2);
    // With sorting on, this click would have given "vc_km DESC", so the unchanged text shows that
    // the click had no effect.
    EXPECT_EQ(dataSet()->Sort(), "vc_mc DESC");
}

// The user's locale decides the text order; Chinese users read pinyin order.
class ChineseOrderTest : public ListFrameTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        ListFrameTest::SetUp();
        // The owner's Refresh reads the rows at the time it is called, so they can be replaced
        // here as long as ShowAndLoad comes later.
        owner.rows.clear();
        // The null entry becomes a null QString, which the owner's Refresh stores as a Null field.
        // The running codes keep the record keys distinct although the names nearly repeat.
        const char* names[] = { "上海", "北京", "Zhuhai", "安徽", nullptr, "重庆", "anhui", "Anhui", "成都" };
        int code = 1001;
        for (const char* name : names)
            owner.rows.push_back(
                { 1, 0, QString::number(code++), name ? QString::fromUtf8(name) : QString() });
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QString Names() const
    {
        QStringList texts;
        TColumnEh* column = frame->FindColumn(QStringLiteral("vc_mc"), false);
        for (int row = 0; row < dataSet()->RecordCount(); ++row) {
            const QString text = column->DisplayText(row);
            // An empty text and a Null field both read "(null)" here; the rows of this fixture
            // contain just the Null.
            texts << (text.isEmpty() ? QStringLiteral("(null)") : text);
        }
        return texts.join(u',');
    }
};

TEST_F(ChineseOrderTest, TitleClicksSortByPinyinWithNullFirstAndCaseTiesInTheirOrder)
{
    ShowAndLoad();
    ClickTitle(0);
    // Han characters by pinyin (成都 chéng before 重庆 chóng), then Latin
    // letters with case ignored: anhui and Anhui stay in their loaded order.
    EXPECT_EQ(Names(), "(null),安徽,北京,成都,重庆,上海,anhui,Anhui,Zhuhai");
    ClickTitle(0);
    // This is the ascending list reversed except for anhui and Anhui: they compare equal, so they
    // keep their loaded order in both directions.
    EXPECT_EQ(Names(), "Zhuhai,anhui,Anhui,上海,重庆,成都,北京,安徽,(null)");
}

TEST(TextOrder, IsChineseWhateverTheSystemLocaleUnlessTheSettingsNameAnother)
{
    auto records = Recordset::create({ { QStringLiteral("name"), DataType::VarWChar } });
    for (const char* name : { "上海", "北京", "安徽", "重庆" })
        records->addRow({ QString::fromUtf8(name) });
    const auto sorted = [&] {
        // The sort is set anew on each call, so the order is worked out under the locale in force
        // at that moment.
        records->setSort(QStringLiteral("name"));
        QStringList names;
        for (records->moveFirst(); !records->eof(); records->moveNext())
            names << records->value(0).toString();
        return names.join(u',');
    };
    // The system's locale (LANG=C.UTF-8 or en_US.UTF-8) does not count.
    for (const QLocale& system : { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates) }) {
        QLocale::setDefault(system);
        EXPECT_EQ(sorted(), "安徽,北京,重庆,上海") << system.name().toStdString();
    }
    // A collation the settings name does: "C" keeps the order of the code points.
    Collation::setTextLocale(QLocale::c());
    // By code point: 上 is U+4E0A, 北 U+5317, 安 U+5B89 and 重 U+91CD.
    EXPECT_EQ(sorted(), "上海,北京,安徽,重庆");
    // Both settings outlast the test, so the Chinese text order and the C default locale are put
    // back for whatever runs next.
    Collation::setTextLocale(QLocale(QLocale::Chinese, QLocale::China));
    QLocale::setDefault(QLocale::c());
}

namespace {

// Plays the handler that a form attaches to the menu itself; the count shows whether it still
// runs, and how often, once the frame adds its own entries.
class PopupCounter
{
public:
    int popups = 0;
    void Popup(QObject*) { ++popups; }
};

} // namespace

class ColumnMenuTest : public ListFrameTest
{
protected:
    // Opens the grid's menu with a right click, as the window system asks
    // for it, and returns the menu on screen.
    QMenu* OpenMenu() { return OpenGridMenu(*frame); }

    // The entries of "显示" on screen: caption, and "+" when checked.
    QStringList ShowEntries()
    {
        // Each call opens the menu once, so it also adds one to a connected PopupCounter; the
        // expected counts in the tests rely on this.
        QMenu* menu = OpenMenu();
        QAction* show = menu ? Entry(menu, QStringLiteral("显示")) : nullptr;
        // A missing entry gives a list with this one marker, so a test can compare against it
        // instead of running into a null menu.
        if (!show || !show->menu())
            return { "no 显示" };
        QStringList entries;
        // The text is cut at the first opening bracket after the hot key is stripped, so what is
        // compared is the bare caption.
        for (QAction* a : show->menu()->actions())
            entries << TMenuItem::StripHotkey(a->text()).section(u'(', 0, 0) + (a->isChecked() ? "+" : "");
        return entries;
    }

    void ClickColumnEntry(const QString& caption)
    {
        // The menu is opened again for each click, so the entry triggered belongs to the columns
        // as they are now. The caption must be present in the sub-menu.
        QMenu* menu = OpenMenu();
        Entry(Entry(menu, QStringLiteral("显示"))->menu(), caption)->trigger();
        Settle();
    }
};

TEST_F(ColumnMenuTest, ShowsAndHidesColumnsButNeverTheLastVisibleOne)
{
    PopupCounter counter;
    // Attached before the column menu is switched on, so the frame meets a menu that already has a
    // handler and must keep it working.
    frame->PopupMenu1->OnPopup = TNotifyEvent::of<&PopupCounter::Popup>(&counter);
    frame->SetColVisibility(true);
    ShowAndLoad();
    EXPECT_EQ(ShowEntries(), (QStringList { "业务类别+", "借贷方向+", "科目代码+" }));
    EXPECT_EQ(counter.popups, 1) << "the menu's own pop-up handler still runs";
    TMenuItem* root = frame->PopupMenu1->Items();
    // 显示 is the last item, at Count() - 1, so the separator is expected at Count() - 2.
    EXPECT_TRUE(root->Items(root->Count() - 2)->IsLine()) << "a separator goes above 显示";

    ClickColumnEntry(QStringLiteral("借贷方向"));
    EXPECT_EQ(grid()->VisibleColumnCount(), 2);
    EXPECT_EQ(ShowEntries(), (QStringList { "业务类别+", "借贷方向", "科目代码+" }));

    ClickColumnEntry(QStringLiteral("业务类别"));
    // 借贷方向 and 业务类别 are hidden by now, so this click asks to hide the one column left and must
    // change nothing.
    ClickColumnEntry(QStringLiteral("科目代码"));
    EXPECT_EQ(grid()->VisibleColumnCount(), 1) << "the last visible column was hidden";
    EXPECT_TRUE(frame->FindColumn(QStringLiteral("vc_km"), false)->Visible());

    // Showing a hidden column is still possible with one column left, and brings the count back to
    // two.
    ClickColumnEntry(QStringLiteral("借贷方向"));
    EXPECT_EQ(ShowEntries(), (QStringList { "业务类别", "借贷方向+", "科目代码+" }));
}

TEST_F(ColumnMenuTest, SwitchedOffTheSubMenuHidesAndComesBackWhenOn)
{
    PopupCounter counter;
    frame->PopupMenu1->OnPopup = TNotifyEvent::of<&PopupCounter::Popup>(&counter);
    frame->SetColVisibility(true);
    ShowAndLoad();
    ASSERT_EQ(ShowEntries().size(), 3);
    // Taken after the first opening, so it includes 显示 and its separator; switching off and on
    // again must come back to this number.
    const int items = frame->PopupMenu1->Items()->Count();

    frame->SetColVisibility(false);
    EXPECT_EQ(ShowEntries(), QStringList { "no 显示" });
    EXPECT_EQ(frame->PopupMenu1->MenuWidget()->actions().last()->isSeparator(), false)
        << "the separator above 显示 stayed";
    // With the feature off, the menu must carry the handler it was given, not one of the frame's.
    EXPECT_EQ(frame->PopupMenu1->OnPopup, TNotifyEvent::of<&PopupCounter::Popup>(&counter));

    frame->SetColVisibility(true);
    EXPECT_EQ(ShowEntries(), (QStringList { "业务类别+", "借贷方向+", "科目代码+" }));
    EXPECT_EQ(frame->PopupMenu1->Items()->Count(), items) << "a second 显示 or separator was added";
    // ShowEntries ran three times: on, off and on again. A handler chained twice after the second
    // switch-on would count more.
    EXPECT_EQ(counter.popups, 3);
}

// The items are the columns as they are when the menu opens: an item left
// from the tick-box column must not act on the column that took its place.
TEST_F(ColumnMenuTest, ItemsFollowTheColumnsAsTheyAreWhenTheMenuOpens)
{
    frame->SetColVisibility(true);
    ShowAndLoad();
    // The tick-box column goes in at the front and moves 借贷方向 from index 1 to 2; switching it off
    // moves it back.
    frame->SetMultiSelect(true);
    ASSERT_EQ(ShowEntries(), (QStringList { "选择+", "业务类别+", "借贷方向+", "科目代码+" }));
    frame->SetMultiSelect(false);
    EXPECT_EQ(ShowEntries(), (QStringList { "业务类别+", "借贷方向+", "科目代码+" }));
    ClickColumnEntry(QStringLiteral("借贷方向"));
    // 业务类别 now stands at index 0 and 借贷方向 at 1. An entry that is off by one would hide a
    // neighbour, so both columns are checked.
    EXPECT_TRUE(frame->FindColumn(QStringLiteral("vc_mc"), false)->Visible());
    EXPECT_FALSE(frame->FindColumn(QStringLiteral("l_jdfx"), false)->Visible());
}
