// The maintenance window as the host shows it: navigator, list, tool bar,
// category box and the enabling rules of the record actions.
#include "KmsxwhWindowFixture.h"

#include "host/service/sqlite/SqliteDatabase.h"
#include "module/host/Qliniutils.h"
#include "module/host/Qlobjutils.h"
#include "platform/core/data/Recordset.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"

namespace {

// A list factory with the signature that AddListNode() takes, for the node that is chosen and
// still gets no list.
TBaseListFrame* stdcall NoFrame(QObject*, qint32, void*, void*)
{
    return nullptr;
}

// The four states in tool bar order: view, new, edit, delete. The defaulted comparison lets one
// EXPECT_EQ check them together, so { true, true, true, false } reads as everything but delete.
struct Enabled
{
    bool open, add, edit, del;
    bool operator==(const Enabled&) const = default;
};

// GoogleTest finds this by the argument's namespace and prints the states in words when a
// comparison fails; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Enabled& e)
{
    return out << "view " << e.open << ", new " << e.add << ", edit " << e.edit << ", delete " << e.del;
}

// Tests start the window with Open(), or create it unshown, and compare what it shows with the
// calls that the scripted service recorded. SetGrant() changes the rights the service answers
// with, even while a window is open.
class KmsxwhContainerTest : public KmsxwhWindowTest
{
protected:
    // What the tool bar offers, as the user sees it.
    Enabled Buttons() const
    {
        // Settle comes first because the buttons follow the rights and rows in an idle pass. After
        // a mere SetGrant(0), this call is what brings the new rights to edit and delete.
        Settle();
        return { window->BtnOpen->isEnabled(), window->btnAdd->isEnabled(), window->btnEdit->isEnabled(),
            window->btnDel->isEnabled() };
    }

    // A record's key as SelectForAction() answers it: category, direction, account code. Key(1, 2,
    // "1101") is 股票买入, 贷方科目, 1101.
    static Variant Key(int ywlb, int jdfx, const char* km)
    {
        return Variant(VariantArray { Variant(ywlb), Variant(jdfx), Variant(QString::fromLatin1(km)) });
    }
};

TEST_F(KmsxwhContainerTest, MadeItHasTheRightsAndCategoriesButNoListUntilShown)
{
    // Created but not shown, unlike Open(). Rights and categories are read at this point; the
    // navigator node and its list come with the first show.
    window = TForm::Create<TFrmKMSXWH_Container>(Application());
    EXPECT_EQ(window->FGrant, 3);
    EXPECT_EQ(service.grantAsked, QStringList { SqliteBusinessService::kKmsxwhWindow });
    // The host's 全部 with value 0 and three categories: 股票买入 is 1, 股票卖出 is 2 and 债券买入 is 3.
    EXPECT_EQ(window->cbbYwlb->count(), 4);
    EXPECT_EQ(window->cbbYwlb->Value(), QStringLiteral("0"));
    EXPECT_EQ(Calls("KMSXWH_ywlbList").size(), 1);
    EXPECT_TRUE(Calls("KMSXWH_List").isEmpty()) << "loading the categories loads no list";
    EXPECT_EQ(window->tvYwlb->Items().Count(), 0);
    EXPECT_TRUE(window->findChildren<TBaseListFrame*>().isEmpty());
    // The buttons are the form's own until a list is linked.
    EXPECT_EQ(window->btnAdd->Action(), nullptr);
    EXPECT_EQ(window->btnAdd->text(), QStringLiteral("新建"));
    EXPECT_EQ(window->btnRefresh->text(), QStringLiteral("刷新"));
}

TEST_F(KmsxwhContainerTest, ShownItHasOneChosenListNodeAndOneListBelowTheCategoryBar)
{
    Open();
    const QList<TTreeNode*> nodes = window->tvYwlb->Items().All();
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_EQ(nodes.at(0)->Text(), QStringLiteral("科目筛选维护"));
    EXPECT_TRUE(nodes.at(0)->Selected());
    EXPECT_FALSE(window->Panel1->isVisible()) << "the navigator is hidden";

    const QList<TBaseListFrame*> frames = window->findChildren<TBaseListFrame*>();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0), Frame());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 and - 1. With the
    // panel's bottom at 39 and the status bar's top at 400, the list starts at 40 and is 400 - 39
    // - 1 = 360 high, so it ends at 399.
    const QRect between(0, window->Panel2->geometry().bottom() + 1, window->width(),
        window->StatusBar1->geometry().top() - window->Panel2->geometry().bottom() - 1);
    EXPECT_EQ(Frame()->geometry(), between) << "between the category bar and the status bar";
    EXPECT_EQ(window->StatusBar1->geometry().bottom(), window->height() - 1);
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 5 条"));

    // The first category is the host's "全部": every record.
    EXPECT_EQ(window->cbbYwlb->currentText(), QStringLiteral("全部"));
    EXPECT_EQ(Rows(),
        (QStringList { "股票买入|对应科目|1001|科目1001", "股票买入|借方科目|1002|科目1002",
            "股票买入|贷方科目|1101|科目1101", "股票卖出|借方科目|1001|科目1001",
            "股票卖出|利息所得税科目|2001|科目2001" }));
    // Compares the whole list of calls: filling the category box and building the navigator must
    // together lead to one load, not one each.
    EXPECT_EQ(Calls("KMSXWH_List"), QStringList { "param ywlb=0 ywlbmc=全部" });

    // The tool bar is the list's: its captions, and a picture on each button.
    for (TToolButton* button : { window->BtnOpen, window->btnAdd, window->btnEdit, window->btnDel,
             window->btnRefresh, window->btnClose }) {
        ASSERT_NE(button->Action(), nullptr) << button->objectName().toStdString();
        // The action belongs to the list, so it goes when the list goes, and the buttons have to
        // be linked anew to the list that follows.
        EXPECT_EQ(button->Action()->parent(), Frame());
        EXPECT_EQ(button->text(), button->Action()->Caption());
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
    EXPECT_EQ(window->BtnOpen->text(), QStringLiteral("查看"));
    EXPECT_TRUE(window->BtnOpen->isVisible()) << "the list views records, so 查看 shows";
}

TEST_F(KmsxwhContainerTest, ChoosingACategoryReloadsWithItsValueAndName)
{
    Open();
    Choose(window->cbbYwlb, QStringLiteral("股票卖出"));
    Settle();
    // The last call is the one that counts, as Open() has already loaded the list for 全部. The
    // box's value goes out as ywlb and its text as ywlbmc.
    EXPECT_EQ(Calls("KMSXWH_List").last(), QStringLiteral("param ywlb=2 ywlbmc=股票卖出"));
    EXPECT_EQ(
        Rows(), (QStringList { "股票卖出|借方科目|1001|科目1001", "股票卖出|利息所得税科目|2001|科目2001" }));

    Choose(window->cbbYwlb, QStringLiteral("债券买入"));
    Settle();
    EXPECT_EQ(Calls("KMSXWH_List").last(), QStringLiteral("param ywlb=3 ywlbmc=债券买入"));
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(KmsxwhContainerTest, RightsAndRowsDecideWhatTheRecordActionsAllow)
{
    struct Row
    {
        const char* shows;
        int grant;
        const char* category;
        Enabled expected;
    };
    // The grant is a sum: 1 allows new and edit, 2 allows delete, 3 allows both. Viewing needs no
    // right but does need a row, and new needs its right but no row, so an empty list with grant 3
    // leaves new alone enabled.
    const Row rows[] = {
        { "all rights", 3, "股票买入", { true, true, true, true } },
        { "add and edit only", 1, "股票买入", { true, true, true, false } },
        { "delete only", 2, "股票买入", { true, false, false, true } },
        { "no rights: viewing stays", 0, "股票买入", { true, false, false, false } },
        { "an empty list: only new", 3, "债券买入", { false, true, false, false } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shows);
        // Set before Open(), because the right to add is read when the window is created and a
        // later change would not reach it.
        SetGrant(row.grant);
        Open();
        Choose(window->cbbYwlb, QString::fromUtf8(row.category));
        EXPECT_EQ(Buttons(), row.expected);
        EXPECT_TRUE(window->btnRefresh->isEnabled());
        EXPECT_TRUE(window->btnClose->isEnabled());
        delete window;
        // Cleared so that nothing reaches the freed window through the pointer before the next
        // round opens a new one.
        window = nullptr;
    }
}

TEST_F(KmsxwhContainerTest, RightsAreAskedOncePerIdlePassUnlessTheListHasL_ZTBH)
{
    Open();
    EXPECT_EQ(Buttons(), (Enabled { true, true, true, true }));

    // The host takes the rights away: edit and delete follow at once, new
    // keeps the rights read at creation.
    SetGrant(0);
    const qsizetype asked = service.grantAsked.size();
    EXPECT_EQ(Buttons(), (Enabled { true, true, false, false }));
    // More than before, without a number: Settle may run several idle passes. The exact count is
    // taken further down, around a single UpdateActions().
    EXPECT_GT(service.grantAsked.size(), asked);

    // However many rows are ticked, one idle pass asks once; a check outside
    // a pass asks afresh.
    SetGrant(3);
    Frame()->SetMultiSelect(true);
    ToggleTick(1);
    ToggleTick(2);
    // Switching multi-select on ticks the current row, so two more ticks make three.
    ASSERT_EQ(Frame()->Selects()->Count(), 3);
    const qsizetype beforePass = service.grantAsked.size();
    Application()->UpdateActions();
    EXPECT_EQ(service.grantAsked.size(), beforePass + 1);
    EXPECT_TRUE(Frame()->acDel->Enabled());
    // No idle pass runs between this change and the call below. An answer kept from the last pass
    // would still allow the delete, so Null shows that the rights were asked again.
    SetGrant(1);
    Variant selects;
    window->SelectForAction(Frame(), selects, QStringLiteral("delete"));
    EXPECT_TRUE(selects.isNull()) << "the rights taken away between two passes count at once";
    Frame()->SetMultiSelect(false);
    SetGrant(3);

    // A list with a field L_ZTBH keeps the rights read at creation.
    service.answerWith(QStringLiteral("KMSXWH_List"), [](const QString&) {
        // The usual list fields and L_ZTBH as well. The field being there is what switches the
        // rule, and the refresh below brings this record set into the open list.
        auto records = Recordset::create({ { QStringLiteral("l_ywlb"), DataType::Integer },
            { QStringLiteral("l_jdfx"), DataType::Integer }, { QStringLiteral("vc_km"), DataType::VarWChar },
            { QStringLiteral("vc_mc"), DataType::VarWChar },
            { QStringLiteral("L_ZTBH"), DataType::Integer } });
        records->addRow({ 1, 0, QStringLiteral("1001"), QStringLiteral("股票买入"), 7 });
        return ScriptedBusinessService::Answer { 0, RecordsetXml::writeString(*records), QString() };
    });
    Press(window->btnRefresh);
    // Taken after the reload, so it covers just the passes that Buttons() runs. With L_ZTBH in the
    // list they must ask for no rights at all.
    const qsizetype before = service.grantAsked.size();
    EXPECT_EQ(Buttons(), (Enabled { true, true, true, true }));
    EXPECT_EQ(service.grantAsked.size(), before);
}

TEST_F(KmsxwhContainerTest, MultiSelectWithTwoTickedRowsAllowsOnlyDeleteAndAnswersThemInTickOrder)
{
    Open();
    // Ticks the current row, row 0. The first toggle below therefore clears the last tick rather
    // than setting one.
    Frame()->SetMultiSelect(true);
    EXPECT_EQ(Buttons(), (Enabled { true, true, true, true })) << "the current row is ticked";
    ToggleTick(0);
    EXPECT_EQ(Buttons(), (Enabled { false, true, false, false })) << "nothing ticked";
    ToggleTick(2);
    EXPECT_EQ(Buttons(), (Enabled { true, true, true, true })) << "one ticked";
    ToggleTick(0);
    EXPECT_EQ(Buttons(), (Enabled { false, true, false, true })) << "two ticked";

    Variant selects;
    window->SelectForAction(Frame(), selects, QStringLiteral("Delete"));
    // The number of keys, then the keys in the order they were ticked. Row 2 was ticked before row
    // 0 was ticked again, so 1101 comes ahead of 1001 although the grid shows them the other way
    // round.
    EXPECT_EQ(selects, Variant(VariantArray { Variant(2), Key(1, 2, "1101"), Key(1, 0, "1001") }));

    // Rows the user may not touch are left out; none left is Null.
    SetGrant(1);
    window->SelectForAction(Frame(), selects, QStringLiteral("delete"));
    // The variable still held the two keys of the call before, so the answer must overwrite it
    // with Null and not just leave it alone.
    EXPECT_TRUE(selects.isNull());
    window->SelectForAction(Frame(), selects, QStringLiteral("verify"));
    EXPECT_TRUE(selects.isNull()) << "an operation without a right is never allowed";
}

TEST_F(KmsxwhContainerTest, EveryShowMakesANewListInFrontAndLinkedAndFreesTheOlderWithItsRecords)
{
    Open();
    // Neither handle keeps its object alive: a QPointer turns null when the QObject is destroyed
    // and a weak_ptr expires with the last owner. A shared_ptr here would itself hold the records
    // and spoil the check.
    const QPointer<TBaseListFrame> first = Frame();
    const std::weak_ptr<Recordset> firstRecords = DataSet()->Recordset();
    ASSERT_FALSE(firstRecords.expired());
    window->hide();
    window->Show();
    Settle();
    // What the event loop does when it gets control back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TBaseListFrame* second = Frame();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, nullptr) << "the list of the deleted node is freed";
    EXPECT_TRUE(firstRecords.expired()) << "and its records with it";
    EXPECT_EQ(window->findChildren<TBaseListFrame*>(), QList<TBaseListFrame*> { second });
    EXPECT_EQ(window->tvYwlb->Items().Count(), 1);
    // childAt() answers the topmost visible child at the point, so a list lying behind another one
    // would not be found.
    EXPECT_EQ(window->childAt(Frame()->geometry().center()), second->DBGridEh1->viewport())
        << "the newer list is in front";
    EXPECT_EQ(window->btnAdd->Action(), second->acAdd);
    EXPECT_EQ(window->btnClose->Action(), second->acClose);
    EXPECT_TRUE(second->acAdd->Enabled());

    // The front list has the keys: F5 reloads it.
    const qsizetype loads = Calls("KMSXWH_List").size();
    QTest::keyClick(second->DBGridEh1, Qt::Key_F5);
    Settle();
    EXPECT_EQ(Calls("KMSXWH_List").size(), loads + 1);
    EXPECT_EQ(second->DBGridEh1->model()->rowCount(), 5);

    // Rebuilds from the host keep one live list, however many there are.
    for (int i = 0; i < 3; ++i) {
        window->RebuildNavigator();
        Settle();
        // Without this the replaced list would still be counted. A rebuild followed by Settle
        // alone leaves two lists, as the test of closing the window shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(window->findChildren<TBaseListFrame*>().size(), 1);
    EXPECT_EQ(window->btnDel->Action(), Frame()->acDel);
}

TEST_F(KmsxwhContainerTest, ListNodesHangUnderTheFoldersTheirPathsName)
{
    Open();
    TTreeNodes& nodes = window->tvYwlb->Items();
    // The bar separates folder levels, and blanks around the path do not count: this path and the
    // next one must end in the same folder.
    TYwlbNode* a
        = window->AddListNode(QStringLiteral(" 证券|股票 "), QStringLiteral("买入"), 2, &CreateKMSXWH_List);
    TYwlbNode* b
        = window->AddListNode(QStringLiteral("证券|股票"), QStringLiteral("卖出"), 3, &CreateKMSXWH_List);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parent(), b->Parent()) << "one folder and one subfolder for both";
    EXPECT_EQ(a->Parent()->Text(), QStringLiteral("股票"));
    EXPECT_EQ(a->Parent()->Parent()->Text(), QStringLiteral("证券"));
    EXPECT_EQ(a->Parent()->Parent()->Parent(), nullptr);
    // One node from showing the window, the folders 证券 and 股票, and the two list nodes make 5. The
    // next call adds the folder 基金 and its own node, which makes 7.
    EXPECT_EQ(nodes.Count(), 5);

    // A first part is looked up at every level: "股票" is found deep down.
    TYwlbNode* c
        = window->AddListNode(QStringLiteral("股票|基金"), QStringLiteral("申购"), 4, &CreateKMSXWH_List);
    EXPECT_EQ(c->Parent()->Text(), QStringLiteral("基金"));
    EXPECT_EQ(c->Parent()->Parent(), a->Parent());

    // Without a factory there is no node either: null comes back and the count stays at 7. A
    // factory that answers null, further down, does get its node.
    EXPECT_EQ(window->AddListNode(QString(), QStringLiteral("无"), 5, nullptr), nullptr);
    EXPECT_EQ(nodes.Count(), 7);

    // Folders cannot be chosen, and nothing collapses.
    TTreeNode* chosen = window->tvYwlb->Selected();
    window->tvYwlb->SetSelected(a->Parent());
    EXPECT_EQ(window->tvYwlb->Selected(), chosen);
    a->Parent()->Expand(false);
    a->Parent()->Collapse(false);
    EXPECT_TRUE(a->Parent()->Expanded());

    // A factory that makes nothing leaves its node without a list, and the
    // tool bar as it was.
    TAction* linked = window->btnAdd->Action();
    TYwlbNode* empty = window->AddListNode(QString(), QStringLiteral("空"), 6, &NoFrame);
    window->tvYwlb->SetSelected(empty);
    Settle();
    EXPECT_TRUE(empty->Selected());
    EXPECT_EQ(empty->Frame, nullptr);
    EXPECT_EQ(window->btnAdd->Action(), linked);
    // The nodes added above were given a working factory but were not chosen, and they have no
    // lists: a list is made when its node is selected.
    EXPECT_EQ(window->findChildren<TBaseListFrame*>().size(), 1);
}

TEST_F(KmsxwhContainerTest, AFailedCategoryLoadLeavesTheBoxEmptyAndTheListAsksWithNoCategory)
{
    FailCall(QStringLiteral("KMSXWH_ywlbList"), 1, QString());
    Open();
    EXPECT_EQ(boxes.shown.value(0), (Box { QString(), QStringLiteral("获取业务类别"), 48 }));
    EXPECT_EQ(window->cbbYwlb->count(), 0);
    // The list is still asked for, with both parameters empty, because the box has no entry to
    // take a value or a name from.
    EXPECT_EQ(Calls("KMSXWH_List"), QStringList { "param ywlb= ywlbmc=" });
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(window->btnAdd->isEnabled());
}

TEST_F(KmsxwhContainerTest, TheListKeepsItsRowsWhenLoadingFailsOrItsOwnerSaysNo)
{
    Open();
    const QStringList shown = Rows();
    FailCall(QStringLiteral("KMSXWH_List"), 1, QString());
    Press(window->btnRefresh);
    EXPECT_EQ(boxes.shown, QList<Box> { (Box { QString(), QStringLiteral("获取数据错误"), 16 }) });
    EXPECT_EQ(Rows(), shown);

    // An owner whose builder answers false: nothing is asked of the host.
    struct Refusing
    {
        bool GetListParams(QString&) { return false; }
    } owner;
    const auto builder = TGetParamsEvent::of<&Refusing::GetListParams>(&owner);
    auto* list = static_cast<TFramKMSXWH_List*>(CreateKMSXWH_List(window, 1, builder.code(), builder.data()));
    const qsizetype calls = service.calls.size();
    list->RefreshList();
    // The builder's false stops the refresh before any call to the service, and the data set below
    // stays closed.
    EXPECT_EQ(service.calls.size(), calls);
    EXPECT_FALSE(list->ADODataSet1->Active());
}

// Rows another program wrote that the service cannot show as they are, or
// that break a rule SQLite cannot tell (bytes of code page 936): the
// list loads all the same, the bad name shown as U+FFFD, and one box names
// them, not one more at each reload.
TEST_F(KmsxwhContainerTest, RowsThatBreakTheRulesLoadAndAreNamedInOneNotice)
{
    {
        // A connection in a block of its own, closed before the window loads the same file.
        SqliteDatabase other(dir.filePath("kmsxwh.db"));
        // The cast lets SQLite store bytes as text without checking them. The second code has
        // seven Chinese characters and two digits: 16 bytes in code page 936, one over the limit,
        // while SQLite's length() counts 9 characters.
        other.exec("UPDATE kmdm SET vc_kmmc = CAST(X'E882A1FF' AS TEXT) WHERE vc_km = '1101';"
                   "INSERT INTO kmdm VALUES ('交易性金融资产12', '十六个字节', 1)");
    }
    Open();
    EXPECT_EQ(Rows().value(2), QStringLiteral("股票买入|贷方科目|1101|股\uFFFD"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("获取数据错误"));
    EXPECT_EQ(boxes.shown.first().style, 48);
    for (const char* part : { "科目代码 1101", "科目代码「交易性金融资产12」：科目代码不能超过 15 个字节" })
        EXPECT_TRUE(boxes.shown.first().text.contains(QString::fromUtf8(part)))
            << qPrintable(boxes.shown.first().text);

    Choose(window->cbbYwlb, QStringLiteral("股票卖出"));
    Settle();
    Press(window->btnRefresh);
    EXPECT_EQ(Rows().size(), 2);
    // Still the one box from the opening, after a change of category and a refresh have both
    // loaded the list again.
    EXPECT_EQ(boxes.shown.size(), 1);
}

TEST_F(KmsxwhContainerTest, CloseClosesTheWindowAndTheNavigatorIsOfferedToTheHost)
{
    Open();
    // Goes through QWidget so that the interface is looked up at run time, as by a host that has
    // just a widget. A direct conversion from the window's class would not test that.
    auto* navigator = qobject_cast<INavigatorWindow*>(static_cast<QWidget*>(window));
    ASSERT_NE(navigator, nullptr);
    void* asked = nullptr;
    EXPECT_EQ(navigator->QueryInterface(INavigatorWindow::IID, &asked), IInterface::kOk);
    EXPECT_EQ(asked, navigator);
    EXPECT_EQ(navigator->GetState(), 0);
    navigator->RebuildNavigator();
    Settle();
    // The new list and the one it replaces, which waits for its deferred deletion; nothing here
    // delivers that event.
    EXPECT_EQ(window->findChildren<TBaseListFrame*>().size(), 2);

    Press(window->btnClose);
    EXPECT_FALSE(window->isVisible());
}

} // namespace

TEST_F(KmsxwhContainerTest, TheNextRunOpensOnTheUsersCategorySizeAndSort)
{
    QTemporaryDir iniDir;
    // IniFilename is global. It is put back at the end so that later tests do not read or write in
    // the temporary folder.
    const QString savedIni = IniFilename;
    IniFilename = iniDir.filePath(QStringLiteral("user.ini"));
    Open();
    Choose(window->cbbYwlb, QStringLiteral("股票卖出"));
    window->resize(700, 480);
    TBaseListFrame::SortByField(Grid(), QStringLiteral("vc_km"));
    // Sorting twice by the same field turns the order round: ascending first, then descending, so
    // 2001 stands above 1001 in the next run.
    TBaseListFrame::SortByField(Grid(), QStringLiteral("vc_km"));
    Settle();
    delete window;
    window = nullptr;
    // Forgets the first window's loads, so the comparison below can demand exactly one, already
    // with the saved category.
    service.calls.clear();

    Open();
    EXPECT_EQ(window->cbbYwlb->Value(), QStringLiteral("2"));
    EXPECT_EQ(window->size(), QSize(700, 480));
    EXPECT_EQ(Calls("KMSXWH_List"), QStringList { QStringLiteral("param ywlb=2 ywlbmc=股票卖出") })
        << "the list loads once, with the user's category";
    EXPECT_EQ(
        Rows(), (QStringList { "股票卖出|利息所得税科目|2001|科目2001", "股票卖出|借方科目|1001|科目1001" }));
    IniFilename = savedIni;
}
