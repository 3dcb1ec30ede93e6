// Pop-up menus and their items: default item, action links, hot keys, shortcuts, pop-up handler.
#include "platform/widgets/Action.h"
#include "platform/widgets/ActionList.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/PopupMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets its own form with a four-entry pop-up menu attached to a panel. The first and
// third items take caption and state from linked actions, the second is a separator and the fourth
// has its own caption and click handler. Tests pop the menu up, or send the panel an event that
// does, and then compare Shown() or the recorded calls with what they expect.
class PopupFixture : public ::testing::Test
{
public:
    PopupFixture()
    {
        menu->setObjectName("PopupMenu1");
        acOpen->SetCaption("查看");
        acOpen->SetShortCut(Qt::Key_Return);
        acEdit->SetCaption("编辑");
        acEdit->OnExecute = TNotifyEvent::of<&PopupFixture::EditExecuted>(this);
        NacOpen->SetAction(acOpen);
        NacEdit->SetAction(acEdit);
        // The shortcut is set on the item, not on acEdit, so F2 belongs to the item while Enter
        // comes to NacOpen from its action.
        NacEdit->SetShortCut(Qt::Key_F2);
        NacSep->SetCaption("-");
        NacOwn->SetCaption("自定义");
        NacOwn->OnClick = TNotifyEvent::of<&PopupFixture::OwnClicked>(this);
        // The order matters: tests compare whole lists from Shown() and reach entries by index,
        // with the separator counting as index 1.
        for (TMenuItem* item : { NacOpen, NacSep, NacEdit, NacOwn })
            menu->Items()->Add(item);
        grid->SetPopupMenu(menu);
    }
    ~PopupFixture() override { delete menu->MenuWidget(); }

    void EditExecuted(QObject*) { ++edits; }
    void OwnClicked(QObject* sender) { clicked << sender; }
    void Popping(QObject*)
    {
        // The widget may not exist at this point, so null counts as not open.
        popupSeenMenuOpen = menu->MenuWidget() && menu->MenuWidget()->isVisible();
        NacOwn->SetVisible(false);
    }

    // The menu on screen, one line per entry: text, and flags b(old), d(isabled), c(hecked).
    QStringList Shown() const
    {
        QStringList lines;
        // Needs an existing menu widget, so a test must bring the menu up before calling this.
        for (QAction* a : menu->MenuWidget()->actions()) {
            QString line = a->isSeparator() ? QStringLiteral("-") : a->text();
            if (a->font().bold())
                line += " b";
            if (!a->isEnabled())
                line += " d";
            if (a->isChecked())
                line += " c";
            lines << line;
        }
        return lines;
    }

    // Declared first because the initializers below pass its address, and members are built in
    // declaration order.
    TForm form;
    TPanel* grid = new TPanel(&form);
    TPopupMenu* menu = new TPopupMenu(&form);
    TAction* acOpen = new TAction(&form);
    TAction* acEdit = new TAction(&form);
    TMenuItem* NacOpen = new TMenuItem(&form);
    TMenuItem* NacSep = new TMenuItem(&form);
    TMenuItem* NacEdit = new TMenuItem(&form);
    TMenuItem* NacOwn = new TMenuItem(&form);
    int edits = 0;
    QList<QObject*> clicked;
    // Starts true so that a handler that never runs fails the test instead of passing it.
    bool popupSeenMenuOpen = true;
};

} // namespace

TEST_F(PopupFixture, DefaultItemIsBoldAndLinkedItemsFollowTheirActions)
{
    // Keeps generated hot keys out of the expected texts; otherwise the first caption would read
    // "查看(&A)".
    menu->SetAutoHotkeys(maManual);
    NacOpen->SetDefault(true);
    acEdit->SetEnabled(false);
    menu->Popup(10, 10);
    // The shortcut column (after the tab) names keys as Windows programs do.
    EXPECT_EQ(Shown(), (QStringList { "查看\tEnter b", "-", "编辑\tF2 d", "自定义" }));

    // Only one default among siblings.
    NacEdit->SetDefault(true);
    EXPECT_FALSE(NacOpen->Default());

    // Caption, enabled and visible follow; an own caption stays.
    acEdit->SetEnabled(true);
    acOpen->SetCaption("显示");
    // Set before the action's caption changes, to prove that "编辑记录" does not replace the item's
    // own "修改".
    NacEdit->SetCaption("修改");
    acEdit->SetCaption("编辑记录");
    acOpen->SetVisible(false);
    menu->Popup(10, 10);
    EXPECT_EQ(Shown(), (QStringList { "-", "修改\tF2 b", "自定义" }));
    EXPECT_EQ(NacOpen->Caption(), "显示");
}

TEST_F(PopupFixture, UnlinkedItemKeepsWhatItHadWhenLinked)
{
    // The item is unlinked while its action is hidden, so it must stay hidden when the action
    // becomes visible again.
    acOpen->SetVisible(false);
    NacOpen->SetAction(nullptr);
    acOpen->SetVisible(true);
    EXPECT_FALSE(NacOpen->Visible());
}

TEST_F(PopupFixture, ClickRunsTheOwnHandlerOrElseTheAction)
{
    menu->Popup(10, 10);
    QMenu* shown = menu->MenuWidget();
    // Index 2 is NacEdit, which has no OnClick and so runs acEdit; index 3 is NacOwn, whose
    // handler records the sender.
    shown->actions().at(2)->trigger();
    shown->actions().at(3)->trigger();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(clicked, QList<QObject*> { NacOwn });
    NacOwn->SetEnabled(false);
    // Clicking a disabled item must do nothing, so the list keeps its single entry.
    NacOwn->Click();
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(PopupFixture, AutomaticHotKeysMarkEachItemOnScreenOnly)
{
    NacOwn->SetCaption("Find");
    acEdit->SetCaption("&Edit");
    menu->Popup(10, 10);
    // "Find" gets its marker on its first letter, "&Edit" keeps the one it has, and a caption
    // without Latin letters gets "(&A)" added before the shortcut column.
    EXPECT_EQ(Shown(), (QStringList { "查看(&A)\tEnter", "-", "&Edit\tF2", "&Find" }));
    EXPECT_EQ(NacOpen->Caption(), "查看");
    menu->SetAutoHotkeys(maManual);
    menu->Popup(10, 10);
    EXPECT_EQ(Shown(), (QStringList { "查看\tEnter", "-", "&Edit\tF2", "Find" }));
}

TEST(ShortCutToText, WindowsNamesOfTheKeys)
{
    const std::pair<QKeySequence, const char*> rows[] = {
        { QKeySequence(Qt::Key_Return), "Enter" },
        { QKeySequence(Qt::Key_Enter), "Enter" },
        { QKeySequence(Qt::Key_Insert), "Ins" },
        { QKeySequence(Qt::Key_Delete), "Del" },
        { QKeySequence(Qt::Key_F5), "F5" },
        { QKeySequence(Qt::CTRL | Qt::Key_F), "Ctrl+F" },
        { QKeySequence(Qt::SHIFT | Qt::Key_F10), "Shift+F10" },
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), "Ctrl+Shift+Del" },
        { QKeySequence(), "" },
    };
    // The streamed text names the failing row.
    for (const auto& [key, text] : rows)
        EXPECT_EQ(ShortCutToText(key), QString::fromLatin1(text)) << text;
}

TEST_F(PopupFixture, PopupHandlerRunsBeforeTheMenuShowsAndTheControlIsRemembered)
{
    menu->OnPopup = TNotifyEvent::of<&PopupFixture::Popping>(this);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers at once, so the handler has already run when the checks begin.
    QCoreApplication::sendEvent(grid, &event);
    EXPECT_FALSE(popupSeenMenuOpen);
    EXPECT_EQ(menu->PopupComponent(), grid);
    ASSERT_NE(menu->MenuWidget(), nullptr);
    EXPECT_EQ(Shown().size(), 3); // the handler hid an item
}

TEST_F(PopupFixture, ItemShortcutsActWhileTheControlHasTheFocus)
{
    // This button sits inside the panel that carries the menu, while the next one is outside it;
    // only the first may trigger F2.
    auto* inGrid = new TBitBtn(grid);
    auto* outside = new TBitBtn(&form);
    QTest::keyClick(outside, Qt::Key_F2);
    EXPECT_EQ(edits, 0);
    QTest::keyClick(inGrid, Qt::Key_F2);
    EXPECT_EQ(edits, 1);
    // Disabling the action disables the linked item's shortcut too, so the count stays at 1.
    acEdit->SetEnabled(false);
    QTest::keyClick(inGrid, Qt::Key_F2);
    EXPECT_EQ(edits, 1);
}

TEST(MenuItem, FindIgnoresCaseAndAcceleratorMarkers)
{
    TMenuItem root;
    auto* show = new TMenuItem(&root);
    show->SetCaption("显示(&S)");
    root.Add(show);
    // Owned by root but placed under show in the menu, which is why root.Find("name") below
    // returns null: the search covers direct children only.
    auto* name = new TMenuItem(&root);
    name->SetCaption("&Name");
    show->Add(name);
    EXPECT_EQ(root.Find("显示(S)"), show);
    EXPECT_EQ(show->Find("name"), name);
    EXPECT_EQ(root.Find("name"), nullptr);
    // A doubled marker stands for a literal "&", and a single one is dropped.
    EXPECT_EQ(TMenuItem::StripHotkey("A&&B&C"), "A&BC");
    delete show; // its owner may free it: the parent forgets it
    EXPECT_EQ(root.Count(), 0);
}
