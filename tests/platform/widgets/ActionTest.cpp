// Actions, action lists, idle updates, shortcuts and tool buttons linked to actions.
#include "platform/widgets/Action.h"
#include "platform/core/Errors.h"
#include "platform/widgets/ActionList.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Frame.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/ToolBar.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Counts what the handlers see; the update handler enables the action when allowed.
struct Handlers
{
    int executed = 0;
    int updated = 0;
    // The value that Update writes to the action's enabled state.
    bool allow = true;
    void Execute(QObject*) { ++executed; }
    void Update(QObject* sender)
    {
        ++updated;
        // The cast is unchecked, so this handler may be connected only to events whose sender is a
        // TAction.
        static_cast<TAction*>(sender)->SetEnabled(allow);
    }
};

// Only the execute handler is connected; a case that wants updates sets OnUpdate itself. The event
// keeps the address of h, so the Handlers object has to outlive the action, which is why the cases
// declare it before the form. Without a key the action gets an empty shortcut.
TAction* MakeAction(QObject* owner, TActionList* list, Handlers& h, const QKeySequence& key = {})
{
    auto* action = new TAction(owner, list);
    action->OnExecute = TNotifyEvent::of<&Handlers::Execute>(&h);
    action->SetShortCut(key);
    return action;
}

} // namespace

TEST(Action, ExecuteUpdatesFirstAndADisabledActionDoesNothing)
{
    Handlers h;
    TAction action;
    action.OnExecute = TNotifyEvent::of<&Handlers::Execute>(&h);
    action.SetEnabled(false);
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(h.executed, 0);

    // The update handler decides before the execute handler runs.
    action.OnUpdate = TNotifyEvent::of<&Handlers::Update>(&h);
    // The action is still disabled from above. The update handler enables it first, so this call
    // succeeds where the earlier one without an update handler did not.
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(h.updated, 1);
    EXPECT_EQ(h.executed, 1);
    h.allow = false;
    // Now the update handler switches the enabled action off just before it would run, so the
    // execute count stays at 1.
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(h.executed, 1);
}

TEST(Action, HiddenStaysEnabled)
{
    TAction action;
    action.SetVisible(false);
    EXPECT_TRUE(action.Enabled());
    EXPECT_EQ(action.property("Visible").toBool(), false);
}

TEST(ActionList, UpdateHandlersRunWhenTheApplicationIsIdle)
{
    Handlers h;
    TForm form;
    auto* list = new TActionList(&form);
    TAction* action = MakeAction(&form, list, h);
    // Starting disabled means that only the update handler can bring about the enabled state
    // checked at the end.
    action->SetEnabled(false);
    action->OnUpdate = TNotifyEvent::of<&Handlers::Update>(&h);

    // Idle is when the event loop has nothing left to do and waits.
    auto idle = [] {
        QEventLoop loop;
        // The timer ends the nested loop after 20 ms; until then the loop has time to run out of
        // events and wait.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Not while the window is off screen.
    idle();
    EXPECT_EQ(h.updated, 0);
    form.Show();
    idle();
    // How many idle rounds fit into the wait is not fixed, so the check asks only for more than
    // zero.
    EXPECT_GT(h.updated, 0);
    EXPECT_TRUE(action->Enabled());
}

TEST(ActionList, FrontListOfTheWindowWinsASharedShortcut)
{
    Handlers back, front;
    TForm form;
    auto* frameA = new TFrame(&form);
    auto* frameB = new TFrame(&form);
    auto* listA = new TActionList(frameA);
    auto* listB = new TActionList(frameB);
    MakeAction(frameA, listA, back, Qt::Key_F5);
    TAction* frontAction = MakeAction(frameB, listB, front, Qt::Key_F5);
    auto* button = new TBitBtn(frameB);

    EXPECT_EQ(TActionList::ListsOf(&form), (QList<TActionList*> { listA, listB }));
    // The key goes to a button inside frameB, yet the action of frameA runs: the order of the
    // lists decides, not the frame that holds the button.
    QTest::keyClick(button, Qt::Key_F5);
    EXPECT_EQ(back.executed, 1);
    EXPECT_EQ(front.executed, 0);

    // Index 0 is the front, so listB is now asked before listA.
    TActionList::MoveTo(&form, listB, 0);
    QTest::keyClick(button, Qt::Key_F5);
    EXPECT_EQ(back.executed, 1);
    EXPECT_EQ(front.executed, 1);

    // A disabled action does not take the key; the next list may.
    frontAction->SetEnabled(false);
    QTest::keyClick(button, Qt::Key_F5);
    EXPECT_EQ(back.executed, 2);
    EXPECT_EQ(front.executed, 1);
}

TEST(ActionList, KeypadEnterIsTheEnterShortcut)
{
    Handlers h;
    TForm form;
    auto* list = new TActionList(&form);
    MakeAction(&form, list, h, Qt::Key_Return);
    auto* button = new TBitBtn(&form);
    // Qt reports the keypad key as Key_Enter with a modifier, which differs from the Key_Return
    // the action was given; the two have to be treated as one for the shortcut to fire.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(h.executed, 1);
}

TEST(ActionList, ShortcutsActOnlyInTheirOwnWindow)
{
    Handlers h;
    TForm first, second;
    auto* list = new TActionList(&first);
    MakeAction(&first, list, h, Qt::Key_Insert);
    auto* elsewhere = new TBitBtn(&second);
    QTest::keyClick(elsewhere, Qt::Key_Insert);
    EXPECT_EQ(h.executed, 0);
}

// A toolbar with two buttons, a separator between them, and an action not yet linked to either.
// Members are initialised in the order of their declaration, so the form must come before what is
// built on it, and the three buttons are created in the order in which the bar places them. The
// handlers come before the form and so outlive it.
class LinkedToolButton : public ::testing::Test
{
public:
    LinkedToolButton()
    {
        images->SetWidth(16);
        images->SetHeight(16);
        // Twenty images make the action's index 12 a valid one, which the check for a non-null
        // icon relies on.
        for (int i = 0; i < 20; ++i) {
            QPixmap p(16, 16);
            p.fill(QColor(i * 10, 0, 0));
            images->Add(p);
        }
        bar->SetImages(images);
        bar->SetShowCaptions(true);
        bar->SetButtonWidth(43);
        bar->SetButtonHeight(54);
        bar->SetAutoSize(true);
        open->SetCaption("查看");
        sep->SetStyle(tbsSeparator);
        refresh->SetCaption("刷新");
        action->SetCaption("刷新列表");
        action->SetImageIndex(12);
        action->OnExecute = TNotifyEvent::of<&Handlers::Execute>(&h);
    }

    Handlers h;
    TForm form;
    TToolBar* bar = new TToolBar(&form);
    TImageList* images = new TImageList(&form);
    TToolButton* open = new TToolButton(bar);
    TToolButton* sep = new TToolButton(bar);
    TToolButton* refresh = new TToolButton(bar);
    TAction* action = new TAction(&form);
};

TEST_F(LinkedToolButton, TakesTheActionsStateAndRunsIt)
{
    // Linking replaces the button's own caption from the fixture with that of the action.
    refresh->SetAction(action);
    EXPECT_EQ(refresh->text(), "刷新列表");
    EXPECT_EQ(refresh->ImageIndex(), 12);
    EXPECT_FALSE(refresh->icon().isNull());

    action->SetEnabled(false);
    EXPECT_FALSE(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(h.executed, 0);
    action->SetEnabled(true);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(h.executed, 1);

    action->SetVisible(false);
    EXPECT_FALSE(refresh->Visible());
    // Changed while the button is hidden; the new caption must still be there when it is shown
    // again.
    action->SetCaption("重新载入");
    action->SetVisible(true);
    EXPECT_TRUE(refresh->Visible());
    EXPECT_EQ(refresh->text(), "重新载入");
}

TEST_F(LinkedToolButton, AnErrorOfTheActionReachesTheApplicationsHandler)
{
    struct Failing
    {
        void Execute(QObject*) { throw QlError("获取数据错误"); }
    } failing;
    // Takes the place of the counting handler set by the fixture.
    action->OnExecute = TNotifyEvent::of<&Failing::Execute>(&failing);
    refresh->SetAction(action);
    QStringList errors;
    Application()->SetExceptionHandler(
        [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    // The exception must not leave this call: it ends in the application's handler, and the test
    // goes on to the next line.
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The handler refers to the local list of errors, so it has to be removed before the test
    // returns.
    Application()->SetExceptionHandler({});
    EXPECT_EQ(errors, QStringList { "获取数据错误" });
}

TEST_F(LinkedToolButton, UnlinkedShowsItsOwnCaptionAndDoesNothing)
{
    EXPECT_EQ(open->text(), "查看");
    // The fixture's action is enabled and has a handler, but this button was never linked to it,
    // so the count must stay 0.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(h.executed, 0);
}

TEST_F(LinkedToolButton, BarPlacesButtonsLeftToRightAndSizesItselfToThem)
{
    // With the bar's sizes, the first button takes x 0 to 43, the separator is 8 wide, and the
    // next button starts at 43 + 8 = 51. All start at y 1, below the top edge line, which makes
    // the height 1 + 54 = 55.
    EXPECT_EQ(open->geometry(), QRect(0, 1, 43, 54));
    EXPECT_EQ(sep->geometry(), QRect(43, 1, 8, 54));
    EXPECT_EQ(refresh->Left(), 51);
    EXPECT_EQ(bar->Height(), 55); // top edge line and the buttons
    // A hidden button gives its place to the next one.
    open->SetVisible(false);
    EXPECT_EQ(sep->Left(), 0);
    // With only a bottom edge the line moves below the buttons: they start at 0, and the height is
    // still 54 + 1.
    bar->SetEdgeBorders(ebBottom);
    EXPECT_EQ(sep->Top(), 0);
    EXPECT_EQ(bar->Height(), 55);
}
