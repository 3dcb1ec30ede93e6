// The other control kinds: labels, images, group boxes, speed buttons,
// date-time pickers, month calendars, tree views, and the screen and clipboard.
#include "platform/widgets/Bevel.h"
#include "platform/widgets/DateTimePicker.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/MonthCalendar.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/widgets/TreeView.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

// Tries out the remaining control kinds one by one: which roles they have, how they size and draw
// themselves, and how they react to clicks and to changes made by code. Role returns null for an
// object without the role asked for, which is how kinds are told apart. Event handlers are members
// of local objects bound by address, so those objects are declared before the control that calls
// them and outlive it. Cursor and clipboard are shared by the whole program, and the cursor test
// checks that it leaves no override behind.
TEST(ControlRoles, NonWindowedControlsAreNotWindowedControls)
{
    TForm form;
    QList<QObject*> graphic { new TLabel(&form), new TBevel(&form), new TImage(&form),
        new TSpeedButton(&form) };
    for (QObject* o : graphic) {
        EXPECT_NE(Role<TGraphicControl>(o), nullptr) << o->metaObject()->className();
        EXPECT_EQ(Role<TWinControl>(o), nullptr) << o->metaObject()->className();
        // The cast holds because these controls are QWidgets underneath, although they do not have
        // the windowed role.
        EXPECT_EQ(static_cast<QWidget*>(o)->focusPolicy(), Qt::NoFocus);
    }
    TGroupBox box(&form);
    EXPECT_NE(Role<TCustomGroupBox>(&box), nullptr);
    TDateTimePicker picker(&form);
    TMonthCalendar calendar(&form);
    EXPECT_NE(Role<TCommonCalendar>(&picker), nullptr);
    EXPECT_NE(Role<TCommonCalendar>(&calendar), nullptr);
    EXPECT_EQ(Role<TDateTimePicker>(&calendar), nullptr);
}

TEST(Label, AutoSizeFitsTheCaptionAndARightJustifiedLabelKeepsItsRightEdge)
{
    TLabel label;
    label.SetFont(MakeFont(QStringLiteral("宋体"), -12));
    label.SetAlignment(taRightJustify);
    label.SetBounds(24, 52, 65, 12);
    // Read back from the label instead of taken as 24 + 65, so the reference is the edge the label
    // really has. When the caption changes the width, Left has to move by the same amount the
    // other way.
    const int right = label.Left() + label.Width();
    label.SetCaption("＊业务类别");
    EXPECT_EQ(label.Width(), label.fontMetrics().horizontalAdvance("＊业务类别"));
    EXPECT_EQ(label.Left() + label.Width(), right);

    // With auto-size off the width that was set stands, even for a one-letter caption.
    label.SetAutoSize(false);
    label.SetWidth(65);
    label.SetCaption("x");
    EXPECT_EQ(label.Width(), 65);
}

TEST(Image, TransparentMakesTheBottomLeftColourSeeThrough)
{
    QPixmap picture(4, 4);
    // The picture has a single colour, so the bottom-left pixel's colour is that of every pixel,
    // and (1, 1) must turn transparent as well.
    picture.fill(Qt::white);
    TImage image;
    image.SetPicture(picture);
    EXPECT_TRUE(image.HasPicture());
    EXPECT_FALSE(image.Shown().hasAlpha());
    image.SetTransparent(true);
    image.SetStretch(true);
    EXPECT_TRUE(image.Shown().hasAlpha());
    EXPECT_EQ(image.Shown().toImage().pixelColor(1, 1).alpha(), 0);
}

TEST(DateTimePicker, BlankFormatShowsNothingAndTheCheckBoxRaisesChange)
{
    struct Changes
    {
        int count = 0;
        void Changed(QObject*) { ++count; }
    } changes;
    TDateTimePicker picker;
    picker.SetDate(QDate(2024, 3, 5));
    EXPECT_EQ(picker.DisplayText(), "2024-03-05");
    // The format governs the display alone. The date is kept, so an empty display does not mean
    // that there is no date.
    picker.SetFormat("'");
    EXPECT_EQ(picker.DisplayText(), "");
    EXPECT_EQ(picker.Date(), QDate(2024, 3, 5));
    picker.SetFormat("");
    EXPECT_EQ(picker.DisplayText(), "2024-03-05");

    picker.OnChange = TNotifyEvent::of<&Changes::Changed>(&changes);
    // The box appears checked, and showing it raises no change: the count is still 1 after the one
    // click below.
    picker.SetShowCheckbox(true);
    EXPECT_TRUE(picker.Checked());
    auto* box = picker.findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(picker.Checked());
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.property("Checked").toBool(), false);
}

namespace {

class TFolderNode : public TTreeNode
{
public:
    // Zero, the default, makes the Changing handler refuse the node.
    int NodeValue = 0;
};

struct TreeHandlers
{
    QStringList log;
    // Logs before it decides, so a refused node appears in the log too. The cast is unchecked and
    // relies on the tree having made its nodes as TFolderNode.
    void Changing(QObject*, TTreeNode* node, bool& allow)
    {
        log << "changing:" + node->Text();
        allow = static_cast<TFolderNode*>(node)->NodeValue != 0;
    }
    void Changed(QObject*, TTreeNode* node) { log << "change:" + node->Text(); }
    void Collapsing(QObject*, TTreeNode*, bool& allow) { allow = false; }
};

} // namespace

TEST(TreeView, MakesNodesOfItsNodeClassAndLetsHandlersRefuseChanges)
{
    TreeHandlers h;
    TTreeView tree;
    TImageList images;
    images.SetWidth(20);
    images.SetHeight(20);
    QPixmap p(20, 20);
    p.fill(Qt::blue);
    // Added twice so that both index 0 and index 1, which the node uses for its normal and its
    // selected picture, exist.
    images.Add(p);
    images.Add(p);
    tree.SetImages(&images);
    // Has to come before the first AddChild, because the nodes are cast to TFolderNode as soon as
    // they are made.
    tree.SetNodeClass([] { return new TFolderNode(); });
    tree.OnChanging = TTreeView::TTVChangingEvent::of<&TreeHandlers::Changing>(&h);
    tree.OnChange = TTreeView::TTVChangedEvent::of<&TreeHandlers::Changed>(&h);
    tree.OnCollapsing = TTreeView::TTVCollapsingEvent::of<&TreeHandlers::Collapsing>(&h);

    auto* folder = static_cast<TFolderNode*>(tree.Items().AddChild(nullptr, "文件夹"));
    auto* list = static_cast<TFolderNode*>(tree.Items().AddChild(folder, "科目筛选维护"));
    // This lets the later selection through, while the folder keeps 0 and is refused.
    list->NodeValue = 1;
    list->SetImageIndex(0);
    list->SetSelectedIndex(1);
    // Items are numbered through the levels: the folder is 0 and its child is 1.
    EXPECT_NE(dynamic_cast<TFolderNode*>(tree.Items().Item(1)), nullptr);
    EXPECT_EQ(tree.Items().Count(), 2);
    EXPECT_EQ(list->Level(), 1);

    tree.FullExpand();
    tree.SetSelected(folder);
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.SetSelected(list);
    EXPECT_EQ(tree.Selected(), list);
    // The refused folder has a "changing" entry without a "change" entry. The allowed node has
    // both, in that order.
    EXPECT_EQ(h.log, (QStringList { "changing:文件夹", "changing:科目筛选维护", "change:科目筛选维护" }));

    // The Collapsing handler says no to a collapse asked for by code as well, so the folder stays
    // open.
    folder->Collapse(false);
    EXPECT_TRUE(folder->Expanded());
    tree.Items().Clear();
    EXPECT_EQ(tree.Items().Count(), 0);
}

TEST(Screen, CursorIsSavedSetToTheHourglassAndRestored)
{
    const TCursor saved = Screen()->Cursor();
    {
        // The guard sets the hourglass for as long as it lives, so the closing brace of this block
        // is what restores the cursor.
        HourGlassCursor busy;
        EXPECT_EQ(Screen()->Cursor(), crHourGlass);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(Screen()->Cursor(), saved);
    // Qt keeps override cursors on a stack. One left there would go on covering the cursors of the
    // program's windows.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Clipboard, HoldsText)
{
    Clipboard()->SetAsText("借方科目");
    EXPECT_TRUE(Clipboard()->HasText());
    EXPECT_EQ(Clipboard()->AsText(), "借方科目");
}

TEST(DateTimePicker, ClickOnTheTextLeavesTheDate)
{
    // Qt 6.4 takes a click on the text of a date edit with a calendar pop-up
    // for a click on its down button and steps the date back a year.
    TDateTimePicker picker;
    picker.resize(186, 21);
    picker.show();
    picker.SetDate(QDate(2024, 3, 5));
    // In a picker of 186 by 21 this point is near the left end, on the text and well away from the
    // button on the right.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(picker.Date(), QDate(2024, 3, 5));
    EXPECT_EQ(picker.DisplayText(), "2024-03-05");
}

TEST(DateTimePicker, UpDownModeStepsWithItsButtonsAndTheDropDownModeHasNone)
{
    TDateTimePicker picker;
    picker.resize(186, 21);
    picker.show();
    picker.SetDate(QDate(2024, 3, 5));
    picker.SetDateMode(dmUpDown);
    // The up button lies at the top of the right end.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 6, 4));
    // Asks for a later date without fixing the step, since the section that the button moves may
    // be the day, the month or the year.
    EXPECT_GT(picker.Date(), QDate(2024, 3, 5));

    picker.SetDateMode(dmComboBox);
    // Puts back the date that the up button has just moved, so the next check starts from a known
    // value.
    picker.SetDate(QDate(2024, 3, 5));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(picker.Date(), QDate(2024, 3, 5));
}
