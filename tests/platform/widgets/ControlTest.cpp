// Geometry, Align and Anchors, published properties by name, roles and tab order.
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Panel.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts the rectangle into one string, such as "0,260 400x40", so that a failed comparison shows
// position and size together.
QString Geometry(const TControl* c)
{
    return QStringLiteral("%1,%2 %3x%4").arg(c->Left()).arg(c->Top()).arg(c->Width()).arg(c->Height());
}

// The size serves as both width and height, and the alignment then replaces what it governs: a top
// panel of size 30 in a parent 400 wide becomes 400x30. The bounds come first so that the size is
// known when the room is shared. The parent owns the panel.
TPanel* MakePanel(QWidget* parent, TAlign align, int size)
{
    auto* panel = new TPanel(parent);
    panel->SetBounds(0, 0, size, size);
    panel->SetAlign(align);
    return panel;
}

} // namespace

TEST(Align, SharesTheParentTopBottomLeftRightThenClient)
{
    TPanel parent;
    // Without an outer bevel the children share the full 400 by 300.
    parent.SetBevelOuter(bvNone);
    parent.SetBounds(0, 0, 400, 300);
    // Made in an order that differs from the order of placement.
    TPanel* client = MakePanel(&parent, alClient, 10);
    TPanel* left = MakePanel(&parent, alLeft, 50);
    TPanel* bottom = MakePanel(&parent, alBottom, 40);
    TPanel* top = MakePanel(&parent, alTop, 30);
    TPanel* right = MakePanel(&parent, alRight, 20);

    EXPECT_EQ(Geometry(top), "0,0 400x30");
    EXPECT_EQ(Geometry(bottom), "0,260 400x40");
    // Top and bottom have taken their full-width strips, which leaves 300 - 30 - 40 = 230 in
    // height. Left and right then leave the client 400 - 50 - 20 = 330 in width.
    EXPECT_EQ(Geometry(left), "0,30 50x230");
    EXPECT_EQ(Geometry(right), "380,30 20x230");
    EXPECT_EQ(Geometry(client), "50,30 330x230");

    // A hidden control gives its room to the others; the parent's size is shared anew.
    top->SetVisible(false);
    parent.SetWidth(500);
    // With the top panel hidden the height is 300 - 40 = 260, and the new width leaves the client
    // 500 - 50 - 20 = 430.
    EXPECT_EQ(Geometry(left), "0,0 50x260");
    EXPECT_EQ(Geometry(client), "50,0 430x260");
}

TEST(Align, StacksTopControlsInTheOrderTheyWereAligned)
{
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    TPanel* first = MakePanel(&form, alTop, 25);
    TPanel* second = MakePanel(&form, alTop, 1);
    TPanel* foot = MakePanel(&form, alBottom, 41);
    TPanel* aboveFoot = MakePanel(&form, alBottom, 2);
    EXPECT_EQ(Geometry(first), "0,0 300x25");
    EXPECT_EQ(Geometry(second), "0,25 300x1");
    // Bottom controls stack upwards from the edge: the first starts at 200 - 41 = 159, and the
    // next at 159 - 2 = 157.
    EXPECT_EQ(Geometry(foot), "0,159 300x41");
    EXPECT_EQ(Geometry(aboveFoot), "0,157 300x2");

    // A taller first panel pushes the second down.
    first->SetHeight(27);
    EXPECT_EQ(Geometry(second), "0,27 300x1");
}

TEST(Align, BevelsNarrowTheSharedArea)
{
    TPanel parent;
    parent.SetBounds(0, 0, 100, 100);
    parent.SetBevelOuter(bvRaised);
    parent.SetBevelInner(bvLowered);
    TPanel* client = MakePanel(&parent, alClient, 10);
    // The two bevels take one pixel each on every side, so the client starts at 2 and loses 4 in
    // both directions.
    EXPECT_EQ(Geometry(client), "2,2 96x96");
}

TEST(Anchors, RightAnchoredControlKeepsItsDistanceToTheRightEdge)
{
    TPanel foot;
    foot.SetBounds(0, 0, 429, 41);
    // Declared after its parent so that it is destroyed first. In the other order the parent would
    // delete a child that lives on the stack.
    TBitBtn ok(&foot);
    ok.SetBounds(222, 8, 85, 25);
    ok.SetAnchors(akTop | akRight);
    TBitBtn stretched(&foot);
    stretched.SetBounds(10, 8, 100, 25);
    stretched.SetAnchors(akLeft | akTop | akRight);

    foot.SetWidth(632);
    // The parent grows by 632 - 429 = 203. A control anchored right moves by that much, 222 + 203
    // = 425, while one anchored on both sides widens instead, 100 + 203 = 303.
    EXPECT_EQ(Geometry(&ok), "425,8 85x25");
    EXPECT_EQ(Geometry(&stretched), "10,8 303x25");
    // Placed again by hand, it keeps the new place from then on.
    ok.SetLeft(428);
    foot.SetWidth(640);
    // The move by hand renews the distance that is kept: 428 + 8 = 436. Measured from the first
    // placement it would be 433.
    EXPECT_EQ(ok.Left(), 436);
}

TEST(PublishedProperties, AreReachedByNameOnEveryControlKind)
{
    TForm form;
    TPanel panel(&form);
    TBitBtn button(&form);
    for (QObject* control : QList<QObject*> { &form, &panel, &button }) {
        SCOPED_TRACE(control->metaObject()->className());
        // setProperty returns false for a name the class does not declare, so this also proves
        // that the property is published.
        ASSERT_TRUE(control->setProperty("Enabled", false));
        EXPECT_FALSE(static_cast<QWidget*>(control)->isEnabled());
        ASSERT_TRUE(control->setProperty("Hint", QStringLiteral("提示")));
        EXPECT_EQ(static_cast<QWidget*>(control)->toolTip(), "提示");
        ASSERT_TRUE(control->setProperty("Width", 77));
        EXPECT_EQ(control->property("Width").toInt(), 77);
        EXPECT_GE(control->metaObject()->indexOfProperty("TabStop"), 0);
    }
    // Buttons publish no colour: code that colours "controls with a Color" passes them over.
    EXPECT_GE(panel.metaObject()->indexOfProperty("Color"), 0);
    // indexOfProperty gives -1 for a name that the class does not have.
    EXPECT_LT(button.metaObject()->indexOfProperty("Color"), 0);
    EXPECT_LT(button.metaObject()->indexOfProperty("ReadOnly"), 0);
}

TEST(PublishedProperties, TabStopOffKeepsTheControlOutOfTheTabChainOnly)
{
    TBitBtn button;
    button.setProperty("TabStop", false);
    EXPECT_FALSE(button.focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(button.focusPolicy() & Qt::ClickFocus);
    button.setProperty("TabStop", true);
    EXPECT_TRUE(button.focusPolicy() & Qt::TabFocus);
}

TEST(PublishedProperties, ColorSetsTheBackgroundAndParentColorUndoesIt)
{
    TPanel parent;
    TPanel child(&parent);
    child.setProperty("Color", QColor(240, 240, 240));
    EXPECT_EQ(child.Color(), QColor(240, 240, 240));
    // Setting a colour turns ParentColor off without a separate call.
    EXPECT_FALSE(child.ParentColor());
    child.SetParentColor(true);
    EXPECT_EQ(child.Color(), parent.Color());
}

TEST(Roles, TellWindowedControlsApart)
{
    TForm form;
    TPanel panel(&form);
    TBitBtn button(&panel);
    EXPECT_NE(Role<TWinControl>(&panel), nullptr);
    EXPECT_NE(Role<TButton>(&button), nullptr);
    EXPECT_EQ(Role<TButton>(&panel), nullptr);
    EXPECT_EQ(Role<TControl>(new QObject(&form)), nullptr);
    // Counts the form's direct child controls: the button belongs to the panel, and the plain
    // QObject is no control.
    EXPECT_EQ(form.ControlCount(), 1);
}

TEST(Visible, IsTheControlsOwnFlag)
{
    TForm form;
    TPanel panel(&form);
    TPanel inner(&panel);
    EXPECT_TRUE(inner.Visible()); // the window is not shown yet
    panel.SetVisible(false);
    EXPECT_TRUE(inner.Visible());
    // Visible and Enabled give the control's own flag, but CanFocus also takes the parents into
    // account, so code that wants to set the focus has to ask this one.
    EXPECT_FALSE(inner.CanFocus());
    panel.SetVisible(true);
    panel.SetEnabled(false);
    EXPECT_TRUE(inner.Enabled());
    EXPECT_FALSE(inner.CanFocus());
}

TEST(TabOrder, MovesAControlInItsParentsListAndTheTabKeyFollows)
{
    TForm form;
    form.SetBounds(0, 0, 300, 100);
    TBitBtn a(&form), b(&form), c(&form);
    a.setObjectName("a");
    b.setObjectName("b");
    c.setObjectName("c");
    EXPECT_EQ(c.TabOrder(), 2);
    // Controls start in the order they were made. Moving c to the front shifts the others by one:
    // c, a, b.
    c.SetTabOrder(0);
    EXPECT_EQ(c.TabOrder(), 0);
    EXPECT_EQ(a.TabOrder(), 1);
    EXPECT_EQ(b.TabOrder(), 2);
    b.SetTabOrder(99); // past the end: last
    EXPECT_EQ(b.TabOrder(), 2);

    form.Show();
    QApplication::setActiveWindow(&form);
    c.setFocus();
    form.SelectNext();
    EXPECT_EQ(form.ActiveControl(), &a);
    form.SelectNext();
    EXPECT_EQ(form.ActiveControl(), &b);
    form.SelectNext(false);
    EXPECT_EQ(form.ActiveControl(), &a);
}

TEST(TabOrder, TheFocusChainWalksContainersInTheirTabOrderDepthFirst)
{
    // A dialog's footer put first in tab order, as a header/footer dialog does.
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* head = new TPanel(&form);
    auto* headEdit = new TBitBtn(head);
    auto* foot = new TPanel(&form);
    auto* ok = new TBitBtn(foot);
    auto* cancel = new TBitBtn(foot);
    auto* body = new TBitBtn(&form);
    auto* skipped = new TBitBtn(&form);
    skipped->SetTabStop(false);
    foot->SetTabOrder(0);

    form.Show();
    QApplication::setActiveWindow(&form);
    ok->setFocus();
    QList<QWidget*> visited;
    // Four steps for four reachable buttons, so the last one has to come round to the start.
    for (int i = 0; i < 4; ++i) {
        form.SelectNext();
        visited << form.ActiveControl();
    }
    // With the footer first, the walk leaves ok for cancel, then enters the header, then reaches
    // body. The button without a tab stop is passed over, and the chain wraps to ok.
    EXPECT_EQ(visited, (QList<QWidget*> { cancel, headEdit, body, ok }));
}

TEST(Controls, MadeInsideAShownParentShowThemselves)
{
    TForm form;
    form.Show();
    // Qt leaves a child made inside a visible parent hidden until it is shown, so the control has
    // to see to that itself.
    TPanel late(&form);
    EXPECT_TRUE(late.isVisible());
}
