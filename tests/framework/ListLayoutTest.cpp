// The remembered layout of a list: what a user arranged comes back in the
// next run, a damaged or foreign entry never breaks the list, and the column
// sub-menu brings the list's own layout back.

#include "ListFrameFixture.h"

#include "framework/ListLayout.h"
#include "module/host/Qliniutils.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <memory>

namespace {

// One run of the program's list: a form and its frame with the names they
// always have, over the owner's records.
struct ListRun
{
    // The two object names make up the ini section that Section spells out, so they are set before
    // the list is shown and loaded. When the constructor returns, a saved layout has already been
    // applied.
    explicit ListRun(FakeOwner& owner)
    {
        form = std::make_unique<TForm>();
        form->setObjectName(QStringLiteral("FrmFilters"));
        frame = MakeFilterList(*form, owner);
        frame->setObjectName(QStringLiteral("FramFilters"));
        frame->SetColVisibility(true);
        frame->SetRememberLayout(true);
        ShowAndLoad(*form, *frame);
    }

    // The columns as the user sees them, in their order:
    // "科目代码 90,业务类别 200,(借贷方向) 160"; a hidden one in brackets.
    QString Columns() const
    {
        // Items(i) follows the order on screen: the first test moves a title to the front and
        // expects it first here.
        QStringList items;
        TDBGridColumnsEh* columns = frame->DBGridEh1->Columns();
        for (int i = 0; i < columns->Count(); ++i) {
            const TColumnEh* c = columns->Items(i);
            const QString title = c->Visible() ? c->Title().Caption() : u'(' + c->Title().Caption() + u')';
            items << title + u' ' + QString::number(c->Width());
        }
        return items.join(u',');
    }

    QString Sort() const { return frame->dsData->DataSet()->Sort(); }

    std::unique_ptr<TForm> form;
    TBaseListFrame* frame = nullptr;
};

void ClickColumnEntry(ListRun& run, const QString& caption)
{
    QMenu* menu = OpenGridMenu(*run.frame);
    Entry(Entry(menu, QStringLiteral("显示"))->menu(), caption)->trigger();
    Settle();
}

// Has to match the object names given in ListRun; otherwise WriteEntry would fill a section the
// list does not read.
const QString Section = QStringLiteral("ListLayout:FrmFilters.FramFilters");
const QString Defaults = QStringLiteral("业务类别 200,借贷方向 160,科目代码 120");

class ListLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(iniDir.isValid());
        savedIniFilename = IniFilename;
        // IniFilename is shared by the whole program, so the old name is kept and TearDown puts it
        // back. The file itself is not created here: a test starts without one unless it writes
        // one.
        IniFilename = iniDir.filePath(QStringLiteral("user.ini"));
    }
    void TearDown() override { IniFilename = savedIniFilename; }

    // Columns holds name,width,shown for each column, split by semicolons, with 1 for shown and 0
    // for hidden. An empty sort leaves the Sort key out.
    void WriteEntry(const QString& columns, const QString& sort)
    {
        TqlIniFile ini(IniFilename);
        ini.WriteString(Section, QStringLiteral("Columns"), columns);
        if (!sort.isEmpty())
            ini.WriteString(Section, QStringLiteral("Sort"), sort);
    }

    QByteArray FileBytes() const
    {
        QFile file(IniFilename);
        // A missing file gives its own text, so it cannot pass for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

    QTemporaryDir iniDir;
    QString savedIniFilename;
    FakeOwner owner;
};

} // namespace

TEST_F(ListLayoutTest, WhatTheUserArrangedComesBackInTheNextRun)
{
    {
        // The block ends the first run and destroys its form, so the next run can know the layout
        // only from the ini file.
        ListRun run(owner);
        ASSERT_EQ(run.Columns(), Defaults);
        QHeaderView* header = run.frame->DBGridEh1->horizontalHeader();
        // Nothing has moved yet, so index 2 means 科目代码 both as section and as position.
        header->resizeSection(2, 90); // the user drags the border of 科目代码
        header->moveSection(2, 0); // and its title to the front
        Settle();
        ClickColumnEntry(run, QStringLiteral("借贷方向"));
        // The first click sorts by the column and the second turns the sort to DESC. The test
        // counts on section 0 being 科目代码 after the move. The 20 pixels keep the click off the
        // border, where a press would start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        Settle();
        ASSERT_EQ(run.Columns(), "科目代码 90,业务类别 200,(借贷方向) 160");
        ASSERT_EQ(run.Sort(), "vc_km DESC");
    }
    {
        ListRun run(owner);
        EXPECT_EQ(run.Columns(), "科目代码 90,业务类别 200,(借贷方向) 160");
        EXPECT_EQ(run.Sort(), "vc_km DESC");
        // The sort text alone would not prove that the rows were sorted, so the first row and the
        // title's marker are checked too.
        EXPECT_EQ(run.frame->FindColumn(QStringLiteral("vc_km"), false)->DisplayText(0), "1010");
        EXPECT_EQ(
            run.frame->FindColumn(QStringLiteral("vc_km"), false)->Title().SortMarker(), smDescendingEh);

        // The column sub-menu brings the list's own layout back, and the
        // entry leaves the file.
        ClickColumnEntry(run, QStringLiteral("恢复默认列设置"));
        EXPECT_EQ(run.Columns(), Defaults);
        EXPECT_EQ(run.Sort(), "");
        EXPECT_FALSE(TqlIniFile(IniFilename).ValueExists(Section, QStringLiteral("Columns")));
    }
    ListRun run(owner);
    EXPECT_EQ(run.Columns(), Defaults);
}

TEST_F(ListLayoutTest, AnUnchangedListWritesNothing)
{
    {
        QFile file(IniFilename);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[LastSelect]\r\nzd1=0\r\n");
    }
    const QByteArray before = FileBytes();
    {
        ListRun run(owner);
        run.frame->RefreshList();
    }
    EXPECT_EQ(FileBytes(), before);
}

struct EntryCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* columns;
    const char* sort;
    const char* expectedColumns;
    const char* expectedSort;
};

class ListLayoutEntryTest : public ListLayoutTest, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(ListLayoutEntryTest, RestoresWhatItCanAndNeverBreaksTheList)
{
    const EntryCase& c = GetParam();
    WriteEntry(QString::fromUtf8(c.columns), QString::fromUtf8(c.sort));
    ListRun run(owner);
    EXPECT_EQ(run.Columns(), QString::fromUtf8(c.expectedColumns));
    EXPECT_EQ(run.Sort(), QString::fromUtf8(c.expectedSort));
}

// An unknown column costs only itself: in the first case gone is skipped, vc_km and the hidden
// vc_mc are restored, and the unnamed l_jdfx follows with its own 160. A malformed part, a
// repeated name in whatever case, or a layout with no shown column drops all the columns. The sort
// is judged apart from them: the last two cases restore the width 90 and drop only the sort.
const EntryCase entryCases[] = {
    { "ColumnsTheListNoLongerHasAreSkippedOneByOne", "gone,50,1;vc_km,90,1;vc_mc,150,0", "gone DESC",
        "科目代码 90,(业务类别) 150,借贷方向 160", "" },
    { "ColumnsLeftOutKeepTheirPlaceAfterTheNamedOnes", "l_jdfx,100,1", "vc_mc ASC",
        "借贷方向 100,业务类别 200,科目代码 120", "vc_mc ASC" },
    { "AWidthThatIsNoNumberIgnoresTheEntry", "vc_km,abc,1", "", "业务类别 200,借贷方向 160,科目代码 120",
        "" },
    { "AHugeWidthIgnoresTheEntry", "vc_km,999999,1", "", "业务类别 200,借贷方向 160,科目代码 120", "" },
    { "AMissingPartIgnoresTheEntry", "vc_km,90;vc_mc,100,1", "", "业务类别 200,借贷方向 160,科目代码 120",
        "" },
    { "AColumnTwiceIgnoresTheEntry", "vc_km,90,1;VC_KM,80,1", "", "业务类别 200,借贷方向 160,科目代码 120",
        "" },
    { "EveryColumnHiddenIgnoresTheColumns", "vc_mc,200,0;l_jdfx,160,0;vc_km,120,0", "",
        "业务类别 200,借贷方向 160,科目代码 120", "" },
    { "ASortThatIsAnExpressionIsIgnored", "vc_km,90,1", "vc_km DESC, vc_mc",
        "科目代码 90,业务类别 200,借贷方向 160", "" },
    { "ASortDirectionOtherThanAscOrDescIsIgnored", "vc_km,90,1", "vc_km SIDEWAYS",
        "科目代码 90,业务类别 200,借贷方向 160", "" },
};

INSTANTIATE_TEST_SUITE_P(Entries, ListLayoutEntryTest, ::testing::ValuesIn(entryCases),
    [](const auto& info) { return std::string(info.param.name); });
