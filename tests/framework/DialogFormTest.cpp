// The base dialog: its form, tab order by position, Enter and the refused
// characters, view mode, the required-field check and filling from a record.
#include "framework/Base_DlgForm.h"
#include "framework/qlPubUtils.h"
#include "module/host/Qlcalendar.h"
#include "module/host/Qlctrls.h"
#include "platform/core/Library.h"
#include "platform/core/SharedMemory.h"
#include "platform/core/data/Recordset.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Bevel.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/DateTimePicker.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/MonthCalendar.h"
#include "platform/widgets/Panel.h"
#include "support/PrintTo.h"

#include <QApplication>
#include <QCheckBox>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every message box, as "caption|style|text"; answered with OK.
class MessageLog
{
public:
    // The responder captures this object, so the log must live as long as boxes may appear. It
    // replaces the real box, and a test never waits for a user.
    MessageLog()
    {
        Application()->SetMessageBoxResponder([this](const QString& text, const QString& caption, int style) {
            boxes << QStringLiteral("%1|%2|%3").arg(caption).arg(style).arg(text);
            return IDOK;
        });
    }
    // Takes the responder out again; left in place, it would write to a destroyed log when a later
    // test raises a box.
    ~MessageLog() { Application()->SetMessageBoxResponder({}); }
    QStringList boxes;
};

// A dialog built on the base as the module's dialogs are, with room for the
// controls a test adds in the client area.
class TestDialog : public TBaseDialogForm
{
public:
    explicit TestDialog(QWidget* owner = nullptr) : TBaseDialogForm(owner) { }

    // The dialog is the parent and so owns the control. The object name is what FocusName and
    // findChild later identify it by.
    template<typename T> T* Add(const char* name, int left, int top, int width = 120, int height = 21)
    {
        auto* control = new T(this);
        control->setObjectName(QLatin1String(name));
        control->SetBounds(left, top, width, height);
        return control;
    }

    // Sets a place but no size. The place matters: the required-field check takes a control's
    // caption from the label beside it.
    TLabel* AddLabel(const QString& caption, int left, int top, QWidget* parent = nullptr)
    {
        auto* label = new TLabel(parent ? parent : this);
        label->SetCaption(caption);
        label->SetLeft(left);
        label->SetTop(top);
        return label;
    }

    // Activates the window and works off the pending events, so that layout and focus have settled
    // before a test reads a geometry or asks for the focus widget.
    void ShowActive()
    {
        Show();
        QApplication::setActiveWindow(this);
        QApplication::processEvents();
    }
};

// TForm::Create has run the create handler by the time it returns. The skinning test depends on
// this, as it detaches the host memory right after the call.
std::unique_ptr<TestDialog> MakeDialog()
{
    return std::unique_ptr<TestDialog>(TForm::Create<TestDialog>());
}

// Empty when nothing has the focus, or when neither the focus widget nor a parent of it is a
// TControl.
QString FocusName()
{
    QWidget* w = QApplication::focusWidget();
    // The control, not the inner widget of a composed one that has the focus.
    while (w && !Role<TControl>(w))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

TEST(BaseDialogForm, FormAsItsDescriptionGivesIt)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->Caption(), "BaseDialogForm");
    EXPECT_EQ(dialog->BorderStyle(), bsDialog);
    EXPECT_EQ(dialog->Position(), poMainFormCenter);
    EXPECT_EQ(dialog->size(), QSize(429, 322));
    EXPECT_EQ(dialog->font().family(), "宋体");
    for (const char* name : { "PanelHead", "LabelDesc", "LabelTitle", "lblSubTitleBottomLine", "imgbg",
             "ImageTool", "Bevel1", "Bevel2", "PanelFoot", "BBtnOK", "BBtnCancel" })
        EXPECT_NE(dialog->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

    dialog->ShowActive();
    EXPECT_EQ(dialog->PanelHead->geometry(), QRect(0, 0, 429, 25));
    // The footer sits on the bottom edge: 281 + 41 = 322, the height of the form.
    EXPECT_EQ(dialog->PanelFoot->geometry(), QRect(0, 281, 429, 41));
    EXPECT_TRUE(dialog->LabelDesc->isVisible());
    EXPECT_EQ(dialog->LabelDesc->pos(), QPoint(56, 6));
    EXPECT_EQ(dialog->LabelDesc->Caption(), "LabelDesc");
    // The grey line closes the header at its bottom.
    EXPECT_EQ(dialog->lblSubTitleBottomLine->geometry(), QRect(0, 24, 429, 1));
    EXPECT_EQ(dialog->lblSubTitleBottomLine->Color(), clMedGray());
    EXPECT_TRUE(dialog->LabelTitle->font().bold());
    for (QWidget* hidden : std::initializer_list<QWidget*> {
             dialog->LabelTitle, dialog->ImageTool, dialog->Bevel1, dialog->Bevel2 })
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();

    // The header picture is loaded, placed and stretched, though not shown.
    EXPECT_EQ(dialog->ImageTool->Picture().size(), QSize(48, 47));
    EXPECT_EQ(dialog->ImageTool->geometry(), QRect(10, 3, 32, 40));
    EXPECT_TRUE(dialog->ImageTool->Stretch());
    EXPECT_TRUE(dialog->ImageTool->Transparent());
    EXPECT_FALSE(dialog->imgbg->HasPicture());

    EXPECT_EQ(dialog->BBtnOK->Caption(), "确定");
    EXPECT_EQ(dialog->BBtnOK->geometry(), QRect(222, 8, 85, 25));
    EXPECT_EQ(dialog->BBtnCancel->Caption(), "取消");
    EXPECT_EQ(dialog->BBtnCancel->geometry(), QRect(326, 8, 85, 25));
    for (TBitBtn* button : { dialog->BBtnOK, dialog->BBtnCancel }) {
        EXPECT_EQ(button->Glyph().size(), QSize(36, 18));
        // Two pictures share one glyph side by side, so each is 18 by 18 of the 36 by 18 pixels.
        EXPECT_EQ(button->NumGlyphs(), 2);
        // The olive corner is the transparent colour.
        EXPECT_EQ(button->Glyph().toImage().pixelColor(0, 17), QColor(128, 128, 0));
    }

    // The buttons keep to the right edge when a descendant widens the dialog.
    dialog->SetClientWidth(529);
    // The client area grew by 100, from 429 to 529, so Left moves from 326 to 426 and the size
    // stays.
    EXPECT_EQ(dialog->BBtnCancel->geometry(), QRect(426, 8, 85, 25));
}

TEST(BaseDialogForm, OkLeavesTheDialogOpenCancelAndEscapeCloseIt)
{
    auto dialog = MakeDialog();
    bool openAfterOk = false;
    // The hook runs while ShowModal is in progress, which lets the test click like a user inside
    // the modal run. OK must leave ModalResult at mrNone, or the Cancel click would no longer be
    // what ends the run.
    Application()->SetModalHook([&](TForm*) {
        QTest::mouseClick(dialog->BBtnOK, Qt::LeftButton);
        openAfterOk = dialog->isVisible() && dialog->ModalResult() == mrNone;
        QTest::mouseClick(dialog->BBtnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(openAfterOk);

    // Escape presses "取消", which ends the run at once.
    bool closedByEscape = false;
    Application()->SetModalHook([&](TForm* f) {
        QTest::keyClick(f, Qt::Key_Escape);
        closedByEscape = f->ModalResult() == mrCancel;
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(closedByEscape);
    // The hooks refer to local variables of this test, so the last one is removed before those go
    // out of scope.
    Application()->SetModalHook({});
}

TEST(BaseDialogForm, CreationSkinsTheDialogThroughTheHost)
{
    Library::setSearchFolder(QStringLiteral(QL_HOST_LIBS_WITH));
    // The process id is part of the handle, so test processes running at the same time work with
    // different handles: process 1234 gets 123471.
    const qint64 handle = QCoreApplication::applicationPid() * 100 + 71;
    SharedMemory host;
    host.create(GlobalMemoryName(handle), GlobalMemorySize);
    // Folder, memory and attachment must all be in place before the dialog is made, because
    // skinning happens during creation.
    AttachGlobalMemory(handle);
    auto dialog = MakeDialog();
    // Undone at once, so that dialogs made by later tests do not find a host.
    DetachGlobalMemory();
    Library::setSearchFolder(QString());
    // A property that was never set reads as an invalid QVariant, which does not equal 0, so this
    // also proves that the skinning ran.
    EXPECT_EQ(dialog->property("skinnedAs"), QVariant(0));
}

TEST(BaseDialogForm, DescendantWithItsOwnHeaderPictureKeepsIt)
{
    struct OwnPicture : TestDialog
    {
        // The picture is set in the constructor, before the create handler runs. The base then
        // finds one in place and leaves out its own picture together with the placing and
        // stretching: the image stays at (18, 89) instead of moving to (10, 3).
        OwnPicture()
        {
            QPixmap picture(20, 20);
            picture.fill(Qt::blue);
            ImageTool->SetPicture(picture);
        }
    };
    std::unique_ptr<OwnPicture> dialog(TForm::Create<OwnPicture>());
    EXPECT_EQ(dialog->ImageTool->Picture().size(), QSize(20, 20));
    EXPECT_EQ(dialog->ImageTool->geometry(), QRect(18, 89, 32, 40));
    EXPECT_FALSE(dialog->ImageTool->Stretch());
}

TEST(BaseDialogForm, TabOrderFollowsPositionsTopToBottomThenLeftToRight)
{
    // Made with new: the create handler runs at the first show, after the
    // controls are in place, as when a descendant's form holds them.
    auto* dialog = new TestDialog;
    std::unique_ptr<TestDialog> owner(dialog);
    // Created in an order unlike their places.
    dialog->Add<TEdit>("rowTwoRight", 200, 80);
    dialog->Add<TEdit>("rowOneRight", 300, 40);
    dialog->Add<TEdit>("rowTwoLeft", 20, 80);
    // One pixel higher comes first whatever its Left.
    dialog->Add<TEdit>("rowOneHigher", 350, 39);
    dialog->Add<TEdit>("rowOneLeft", 20, 40);
    dialog->ShowActive();

    // QMap iterates in ascending key order, so values() lists the children by tab order. Two
    // children with the same TabOrder would overwrite each other and make the list too short, so
    // the check also covers uniqueness.
    QMap<int, QString> byTabOrder;
    for (TControl* child : dialog->Controls()) {
        // Children without a window, such as labels and images, have no tab order and drop out
        // through the null cast.
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            byTabOrder.insert(windowed->TabOrder(), child->Name());
    }
    const QStringList order = byTabOrder.values();
    // Sorted by Top and then Left: the header at 0, then 39/350, 40/20, 40/300, 80/20, 80/200, and
    // the footer at 281.
    EXPECT_EQ(order,
        (QStringList { "PanelHead", "rowOneHigher", "rowOneLeft", "rowOneRight", "rowTwoLeft", "rowTwoRight",
            "PanelFoot" }));

    // The Tab key walks the same way, into the footer's buttons last.
    dialog->findChild<TEdit*>("rowOneHigher")->setFocus();
    QStringList walked { FocusName() };
    // The starting field plus six steps make the seven stops compared below.
    for (int i = 0; i < 6; ++i) {
        // The key goes to whatever has the focus now, which can be the inner widget of a composed
        // control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << FocusName();
    }
    EXPECT_EQ(walked,
        (QStringList { "rowOneHigher", "rowOneLeft", "rowOneRight", "rowTwoLeft", "rowTwoRight", "BBtnOK",
            "BBtnCancel" }));
}

TEST(BaseDialogForm, SortingOneWindowedChildGivesItTabOrderZero)
{
    TestDialog dialog;
    // A descendant that frees the header and footer keeps one windowed child.
    delete dialog.PanelHead;
    // Deleting a child widget also takes it out of its parent, so the sort does not meet the two
    // panels.
    delete dialog.PanelFoot;
    auto* only = dialog.Add<TEdit>("only", 10, 10);
    dialog.AddLabel("not windowed", 0, 0);
    // Called directly: this dialog was not made through TForm::Create and is not shown, so its
    // create handler has not run.
    dialog.SortTabOrder();
    EXPECT_EQ(only->TabOrder(), 0);
    EXPECT_EQ(TBaseDialogForm::CompareControlPos(only, only), 0);
    // A null control compares as equal and is not dereferenced.
    EXPECT_EQ(TBaseDialogForm::CompareControlPos(only, nullptr), 0);
}

namespace {

// A dialog whose Enter moves between fields, as descendants connect it.
class EnterDialog : public TestDialog
{
public:
    EnterDialog()
    {
        // With key preview the form gets a key before the focused control does. Without it, a
        // Return typed in an edit would not reach FormKeyPress.
        SetKeyPreview(true);
        OnKeyPress = TKeyPressEvent::of<&TBaseDialogForm::FormKeyPress>(this);
        // The three fields stand one below the other, at 40, 70 and 140, so the tab order by
        // position is first, memo, last.
        first = Add<TEdit>("first", 96, 40);
        memo = Add<TMemo>("memo", 96, 70, 200, 60);
        last = Add<TEdit>("last", 96, 140);
    }
    TEdit* first;
    TMemo* memo;
    TEdit* last;
};

} // namespace

TEST(BaseDialogFormKeys, EnterMovesToTheNextFieldButBreaksTheLineInAMemoThatWantsReturns)
{
    std::unique_ptr<EnterDialog> dialog(TForm::Create<EnterDialog>());
    dialog->ShowActive();
    dialog->first->setFocus();
    QTest::keyClicks(dialog->first, "12");
    QTest::keyClick(dialog->first, Qt::Key_Return);
    EXPECT_EQ(FocusName(), "memo");
    // The Return moved the focus and left nothing behind in the text.
    EXPECT_EQ(dialog->first->Text(), "12");

    QTest::keyClicks(dialog->memo, "a");
    QTest::keyClick(dialog->memo, Qt::Key_Return);
    QTest::keyClicks(dialog->memo, "b");
    EXPECT_EQ(dialog->memo->Text(), "a\nb");
    EXPECT_EQ(FocusName(), "memo");

    // A memo that leaves Enter to the form moves on as an edit does.
    dialog->memo->SetWantReturns(false);
    QTest::keyClick(dialog->memo, Qt::Key_Return);
    EXPECT_EQ(FocusName(), "last");

    // Only a dialog-style form moves on Enter.
    dialog->SetBorderStyle(bsSizeable);
    // Shown and activated again after the style change, so that setFocus works on an active window
    // and the unmoved focus is a real result.
    dialog->ShowActive();
    dialog->first->setFocus();
    QTest::keyClick(dialog->first, Qt::Key_Return);
    EXPECT_EQ(FocusName(), "first");
}

TEST(BaseDialogFormKeys, QuotesAmpersandAndAngleBracketsAreRefusedInSingleLineEditsOnly)
{
    std::unique_ptr<EnterDialog> dialog(TForm::Create<EnterDialog>());
    dialog->ShowActive();
    dialog->first->setFocus();
    // Of the eleven characters typed, the five special ones are dropped and the six letters stay
    // in order.
    QTest::keyClicks(dialog->first, "a<b&c\"d'e>f");
    EXPECT_EQ(dialog->first->Text(), "abcdef");
    dialog->memo->setFocus();
    QTest::keyClicks(dialog->memo, "<&\"'>");
    EXPECT_EQ(dialog->memo->Text(), "<&\"'>");
}

TEST(BaseDialogFormReadOnly, ViewModeLocksTheFieldsButLeavesTheButtonsAndHeader)
{
    auto dialog = MakeDialog();
    auto* edit = dialog->Add<TEdit>("edit", 96, 40);
    edit->SetText("1001");
    auto* combo = dialog->Add<TqlComboBoxValue>("combo", 96, 70);
    auto* group = dialog->Add<TGroupBox>("group", 20, 100, 300, 80);
    // A field inside the group box shows that the locking reaches nested controls and not just the
    // dialog's direct children.
    auto* inGroup = new TEdit(group);
    inGroup->SetBounds(80, 20, 100, 21);
    auto* button = dialog->Add<TBitBtn>("button", 20, 200, 75, 25);
    // Taken before the lock, to prove later that containers keep their colours.
    const QColor groupColor = group->Color();
    const QColor headerColor = dialog->PanelHead->Color();
    dialog->ShowActive();

    dialog->SetFormReadOnly();
    const QColor grey(240, 240, 240);
    for (TLineEditBase* e : { static_cast<TLineEditBase*>(edit), static_cast<TLineEditBase*>(inGroup) }) {
        EXPECT_TRUE(e->ReadOnly());
        EXPECT_FALSE(e->TabStop());
        EXPECT_EQ(e->Color(), grey);
    }
    EXPECT_EQ(combo->Color(), grey);
    EXPECT_FALSE(combo->TabStop());
    // The group box is only a container: it keeps its colour and tab stop while the edit inside it
    // is locked.
    EXPECT_EQ(group->Color(), groupColor);
    EXPECT_TRUE(group->TabStop());
    // A button placed in the client area is disabled, whereas the footer's OK and Cancel below
    // stay usable.
    EXPECT_FALSE(button->isEnabled());
    // The header and footer panels leave the tab order; what they hold is
    // untouched.
    EXPECT_FALSE(dialog->PanelHead->TabStop());
    EXPECT_FALSE(dialog->PanelFoot->TabStop());
    EXPECT_EQ(dialog->PanelHead->Color(), headerColor);
    EXPECT_TRUE(dialog->BBtnOK->isEnabled());
    EXPECT_TRUE(dialog->BBtnCancel->isEnabled());
    EXPECT_TRUE(dialog->BBtnOK->TabStop());

    edit->setFocus();
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->Text(), "1001");

    // Made editable again one by one; a value that is no control is passed over.
    dialog->SetControlsReadOnly({ QStringLiteral("not a control"), nullptr, edit, button }, false);
    EXPECT_FALSE(edit->ReadOnly());
    EXPECT_TRUE(edit->TabStop());
    EXPECT_EQ(edit->Color(), clWindow());
    EXPECT_TRUE(button->isEnabled());
    edit->setFocus();
    // Moves the cursor to the end without selecting, so the typed 9 is appended and 1001 becomes
    // 10019.
    edit->end(false);
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->Text(), "10019");

    // A dialog that has been locked must still be closable, so the modal run is ended with its
    // Cancel button.
    Application()->SetModalHook([&](TForm*) { QTest::mouseClick(dialog->BBtnCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    Application()->SetModalHook({});
}

namespace {

struct RequiredCase
{
    // Becomes the end of the generated test's name. GoogleTest wants it unique and made of
    // letters, digits and underscores only.
    const char* name;
    // Builds the controls in the dialog and gives the list to check.
    std::function<TConstArray(TestDialog&)> build;
    // The prompt shown ("" when the check passes) and the control that gets
    // the focus then.
    QString prompt;
    // An object name as FocusName returns it. It is not read in rows with an empty prompt, where
    // the focus must stay on BBtnOK.
    const char* focused;
};

// Each builder gets the dialog of its own test and parents the controls there, so they live as
// long as the list that refers to them.
const RequiredCase RequiredCases[] = {
    { "EmptyListPasses", [](TestDialog&) { return TConstArray {}; }, "", "" },
    { "ReadOnlyEmptyEditPasses",
        [](TestDialog& d) {
            auto* edit = d.Add<TEdit>("edit", 96, 40);
            // The edit is empty but the user could not fill it, so the check passes over it.
            edit->SetReadOnly(true);
            return TConstArray { edit };
        },
        "", "" },
    { "DisabledComboWithoutReadOnlyPasses",
        [](TestDialog& d) {
            auto* combo = d.Add<TqlComboBoxValue>("combo", 96, 40);
            combo->AddItemValue("甲", "1");
            // The item is not selected, so the value is empty, and being disabled is the one thing
            // that lets the box pass. The same box left enabled fails in EmptyValueComboFails.
            combo->SetEnabled(false);
            return TConstArray { combo };
        },
        "", "" },
    { "EmptyEditOnHiddenPanelPasses",
        [](TestDialog& d) {
            auto* panel = d.Add<TPanel>("panel", 0, 30, 400, 100);
            auto* edit = new TEdit(panel);
            edit->SetBounds(96, 10, 100, 21);
            // The edit itself is not hidden, only its parent is. The row passes because visibility
            // on screen counts, not the edit's own setting.
            panel->SetVisible(false);
            return TConstArray { edit };
        },
        "", "" },
    { "CurrencyEditShowingZeroFails",
        [](TestDialog& d) {
            // The label starts at 20, left of the control at 96, and lies on its row, so its
            // caption ends up in the prompt.
            d.AddLabel("金额", 20, 43);
            return TConstArray { d.Add<TCurrencyEdit>("amount", 96, 40) };
        },
        "请输入『金额』", "amount" },
    { "CurrencyEditShowingOneCentPasses",
        [](TestDialog& d) {
            auto* amount = d.Add<TCurrencyEdit>("amount", 96, 40);
            // The smallest amount with two decimals is already enough to count as filled.
            amount->SetValue(0.01);
            return TConstArray { amount };
        },
        "", "" },
    { "DatePickerWithoutCheckBoxPasses",
        [](TestDialog& d) { return TConstArray { d.Add<TDateTimePicker>("date", 96, 40) }; }, "", "" },
    { "DatePickerWithUntickedBoxFails",
        [](TestDialog& d) {
            auto* date = d.Add<TDateTimePicker>("date", 96, 40);
            date->SetShowCheckbox(true);
            // An unticked box stands for no date. There is no label beside the picker, so the
            // prompt falls back to the hint.
            date->SetChecked(false);
            date->SetHint("起始日期");
            return TConstArray { date };
        },
        "请输入『起始日期』", "date" },
    { "HostDatePickerWithoutDateFails",
        [](TestDialog& d) {
            auto* date = d.Add<TqlfDateTimePicker>("date", 96, 40);
            date->SetDateValue(Variant::null());
            d.AddLabel("日期", 20, 43);
            return TConstArray { date };
        },
        "请输入『日期』", "date" },
    { "EmptyValueComboFails",
        [](TestDialog& d) {
            auto* combo = d.Add<TqlComboBoxValue>("combo", 96, 40);
            combo->AddItemValue("甲", "1");
            // The leading mark of the caption does not appear in the prompt.
            d.AddLabel("＊业务类别", 20, 43);
            return TConstArray { combo };
        },
        "请输入『业务类别』", "combo" },
    { "LabelMarkAndBlanksAreRemoved",
        [](TestDialog& d) {
            d.AddLabel(" ＊科目代码 ", 20, 43);
            return TConstArray { d.Add<TEdit>("edit", 96, 40) };
        },
        "请输入『科目代码』", "edit" },
    { "NearerOfTwoLabelsOnTheRowWins",
        [](TestDialog& d) {
            // Both labels are on the control's row and left of 96; the one with the greater Left
            // wins, 50 over 10, because it is closer.
            d.AddLabel("far", 10, 43);
            d.AddLabel("near", 50, 43);
            // On equal Left the first in child order stays.
            d.AddLabel("also near", 50, 30);
            // Left of the control but on another row, or right of it: not its caption.
            d.AddLabel("above", 60, 10);
            d.AddLabel("right", 230, 43);
            return TConstArray { d.Add<TEdit>("edit", 96, 40) };
        },
        "请输入『near』", "edit" },
    { "HintWithoutALabel",
        [](TestDialog& d) {
            auto* edit = d.Add<TEdit>("edit", 96, 40);
            edit->SetHint("摘要");
            return TConstArray { edit };
        },
        "请输入『摘要』", "edit" },
    { "NeitherLabelNorHint", [](TestDialog& d) { return TConstArray { d.Add<TEdit>("edit", 96, 40) }; },
        "请输入『』", "edit" },
    { "FirstEmptyInListOrderStopsTheCheck",
        [](TestDialog& d) {
            auto* filled = d.Add<TEdit>("filled", 96, 10);
            filled->SetText("x");
            // Both edits are empty and upper stands higher, but lower comes first in the list. The
            // check goes by list order, not by position, and stops at lower.
            auto* upper = d.Add<TEdit>("upper", 96, 40);
            auto* lower = d.Add<TEdit>("lower", 96, 70);
            // Values and non-windowed controls in the list are skipped.
            return TConstArray { QStringLiteral("edtKm"), d.AddLabel("label", 0, 0), filled, lower, upper };
        },
        "请输入『』", "lower" },
};

// GoogleTest finds this overload through the type's namespace and prints the row's name; otherwise
// it would dump the struct's bytes in messages.
void PrintTo(const RequiredCase& row, std::ostream* out)
{
    *out << row.name;
}

class CheckRequiredTest : public ::testing::TestWithParam<RequiredCase>
{
};

} // namespace

TEST_P(CheckRequiredTest, PromptsForTheFirstEmptyRequiredField)
{
    const RequiredCase& row = GetParam();
    // Made before the dialog and so destroyed after it, which keeps the responder in place for the
    // dialog's whole life.
    MessageLog messages;
    auto dialog = MakeDialog();
    const TConstArray controls = row.build(*dialog);
    // Fields that are not visible pass the check, so the form has to be on screen before it is
    // called.
    dialog->ShowActive();
    // The focus starts on a control that no row lists, which makes "did not move" and "moved to
    // the empty field" easy to tell apart.
    dialog->BBtnOK->setFocus();

    const bool passed = dialog->CheckRequired(controls);
    EXPECT_EQ(passed, row.prompt.isEmpty());
    if (row.prompt.isEmpty()) {
        EXPECT_TRUE(messages.boxes.isEmpty());
        EXPECT_EQ(FocusName(), "BBtnOK");
    } else {
        // The whole list is compared, so a second prompt for another empty field would fail the
        // test as well.
        EXPECT_EQ(messages.boxes, QStringList { "提示|48|" + row.prompt });
        EXPECT_EQ(FocusName(), row.focused);
    }
}

// The row name ends the test's full name, as in
// Kinds/CheckRequiredTest.PromptsForTheFirstEmptyRequiredField/EmptyListPasses.
INSTANTIATE_TEST_SUITE_P(Kinds, CheckRequiredTest, ::testing::ValuesIn(RequiredCases),
    [](const ::testing::TestParamInfo<RequiredCase>& info) { return std::string(info.param.name); });

namespace {

// One record whose fields have the positions 0 to 4 in the order given; tests use both names and
// positions, so a reordering changes their results. Only the date varies, and vc_mc is Null in
// every case.
RecordsetPtr OneRecord(const Variant& date)
{
    auto recordset = Recordset::create({ { "l_ywlb", DataType::Integer }, { "vc_km", DataType::VarWChar },
        { "je", DataType::Decimal, 18, 2 }, { "rq", DataType::Date }, { "vc_mc", DataType::VarWChar } });
    recordset->addRow({ 2, "1001", *Decimal::fromString(u"12.50"), date, Variant::null() });
    // Puts the recordset on the added row, which is the record the fill then reads.
    recordset->moveFirst();
    return recordset;
}

} // namespace

TEST(BaseDialogFormFill, FillsEachKindByFieldNameForThePairsOfTheShorterList)
{
    MessageLog messages;
    auto dialog = MakeDialog();
    auto* ywlb = dialog->Add<TqlComboBoxValue>("ywlb", 96, 10);
    ywlb->AddItemValue("甲", "1");
    ywlb->AddItemValue("乙", "2");
    auto* km = dialog->Add<TEdit>("km", 96, 40);
    auto* je = dialog->Add<TCurrencyEdit>("je", 96, 70);
    auto* rq = dialog->Add<TqlfDateTimePicker>("rq", 96, 100);
    auto* memo = dialog->Add<TMemo>("memo", 96, 130, 120, 40);
    memo->SetText("kept");
    auto* extra = dialog->Add<TEdit>("extra", 96, 180);
    extra->SetText("kept");

    const QDate day(2024, 3, 15);
    // Pairs go by position. The entry that is no control uses up its "vc_km" without shifting the
    // pairs after it, and extra, the seventh control, has no sixth-plus-one name left. "L_YWLB"
    // finds l_ywlb, so the case of a field name does not matter.
    dialog->FillControls(OneRecord(Variant::fromDateTime(QDateTime(day, QTime(0, 0)))),
        { ywlb, km, je, QStringLiteral("not a control"), rq, memo, extra },
        { "L_YWLB", "vc_km", "je", "vc_km", "rq", "vc_mc" });
    // The field holds the integer 2, which is matched as the item value "2" and so selects the
    // second item.
    EXPECT_EQ(ywlb->Value(), "2");
    EXPECT_EQ(ywlb->Text(), "乙");
    EXPECT_EQ(km->Text(), "1001");
    EXPECT_DOUBLE_EQ(je->Value(), 12.5);
    EXPECT_EQ(rq->DateValue().toDateTime().date(), day);
    // A Null field empties an edit; the control past the shorter list keeps its text.
    EXPECT_EQ(memo->Text(), "");
    EXPECT_EQ(extra->Text(), "kept");
    // Passing over the entry that is no control raises no message either.
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST(BaseDialogFormFill, MissingFieldIsReportedAndFillingGoesOn)
{
    MessageLog messages;
    auto dialog = MakeDialog();
    auto* first = dialog->Add<TEdit>("first", 96, 10);
    first->SetText("old");
    auto* second = dialog->Add<TEdit>("second", 96, 40);
    dialog->FillControls(OneRecord(Variant::null()), { first, second }, { "nope", 1 });
    // Exactly one box: the missing field is reported once, and the pair after it is still filled.
    EXPECT_EQ(messages.boxes, QStringList { "错误|16|未找到字段『nope』" });
    // A missing field empties the edit as a Null does; the old text is not kept.
    EXPECT_EQ(first->Text(), "");
    // A number is the field's ordinal position.
    EXPECT_EQ(second->Text(), "1001");
}

TEST(BaseDialogFormFill, NullDateBlanksThePickerUntilItsBoxIsTickedAgain)
{
    auto dialog = MakeDialog();
    auto* date = dialog->Add<TDateTimePicker>("date", 96, 40);
    date->SetShowCheckbox(true);
    auto* plain = dialog->Add<TDateTimePicker>("plain", 96, 70);
    auto* combo = dialog->Add<TqlComboBoxValue>("combo", 96, 100);
    combo->AddItemValue("甲", "1");
    combo->SetValue("1");
    auto* month = dialog->Add<TMonthCalendar>("month", 96, 130, 200, 150);
    const QDate monthDay(2023, 5, 6);
    month->SetDate(monthDay);
    dialog->ShowActive();

    const QDate day(2024, 3, 15);
    // A real date first, so that the Null fill that follows has something to blank and an earlier
    // date to keep.
    dialog->FillControls(OneRecord(Variant::fromDateTime(QDateTime(day, QTime(0, 0)))), { date }, { "rq" });
    EXPECT_EQ(date->Date(), day);
    EXPECT_TRUE(date->Checked());
    EXPECT_EQ(date->DisplayText(), "2024-03-15");

    dialog->FillControls(
        OneRecord(Variant::null()), { date, plain, combo, month }, { "rq", "rq", "vc_mc", "rq" });
    // Null does not erase the date held by the picker. It only unticks the box and blanks the
    // display, which is why ticking it later brings 2024-03-15 back.
    EXPECT_EQ(date->Date(), day);
    EXPECT_FALSE(date->Checked());
    EXPECT_EQ(date->DisplayText(), "");
    // This picker has no check box and still goes blank.
    EXPECT_EQ(plain->DisplayText(), "");
    EXPECT_EQ(combo->Value(), "");
    // The month calendar keeps the date it had when the field is Null.
    EXPECT_EQ(month->Date(), monthDay);

    // Ticking the box shows the date again, clearing it blanks it.
    QCheckBox* box = date->findChild<QCheckBox*>();
    // Aimed at the left edge, where the tick square is; the centre of a wide check box can lie
    // outside the part that reacts to clicks.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    EXPECT_TRUE(date->Checked());
    EXPECT_EQ(date->DisplayText(), "2024-03-15");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    EXPECT_EQ(date->DisplayText(), "");
}

TEST(BaseDialogFormFill, PickerKeepsAChangeHandlerItAlreadyHas)
{
    struct Watcher
    {
        int changes = 0;
        void Changed(QObject*) { ++changes; }
    } watcher;
    // Created after the watcher and destroyed before it, so the picker's handler does not outlive
    // the object it points to.
    auto dialog = MakeDialog();
    auto* date = dialog->Add<TDateTimePicker>("date", 96, 40);
    const TNotifyEvent own = TNotifyEvent::of<&Watcher::Changed>(&watcher);
    date->OnChange = own;
    dialog->FillControls(OneRecord(Variant::null()), { date }, { "rq" });
    // Compares the handler itself, which shows that blanking the picker for a Null has not
    // replaced it.
    EXPECT_TRUE(date->OnChange == own);
}

TEST(BaseDialogFormFill, VariantToFloatTakesNumbersOnly)
{
    // Anything that is not a number gives 0 and raises no error, even the text "12" and true,
    // which could be converted. A caller therefore cannot tell a Null from a real zero by the
    // result.
    const struct
    {
        Variant value;
        double expected;
    } rows[] = {
        { Variant::null(), 0 },
        { Variant(), 0 },
        { Variant(7), 7 },
        { Variant(2.5), 2.5 },
        { Variant(*Decimal::fromString(u"1234.56")), 1234.56 },
        { Variant("12"), 0 },
        { Variant(true), 0 },
        { Variant::fromDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 0 },
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(TBaseDialogForm::VariantToFloat(row.value), row.expected)
            << row.value.toString().toStdString();
}
