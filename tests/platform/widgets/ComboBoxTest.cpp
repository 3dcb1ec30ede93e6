// The combo-box base: styles, items, events and access to its edit and list parts.
#include "platform/widgets/CustomComboBox.h"
#include "platform/widgets/Form.h"

#include "Typing.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A descendant as the framework's combo boxes are: it records what reaches
// its handlers and may swallow characters.
class RecordingCombo : public TCustomComboBox
{
public:
    using TCustomComboBox::TCustomComboBox;
    // Handlers append in the order they are called, so comparing the whole list checks the
    // sequence of events as well as their presence.
    QStringList log;
    // KeyPress replaces this character by a null one, which keeps it out of the text. The null
    // default matches no ordinary typing.
    QChar swallow;
    bool takeFollowing = false;

protected:
    void Change() override
    {
        log << "change:" + Text();
        TCustomComboBox::Change();
    }
    void Click() override { log << "click:" + QString::number(ItemIndex()); }
    void DropDown() override { log << "dropdown"; }
    void CloseUp() override { log << "closeup"; }
    void KeyDown(int& key, Qt::KeyboardModifiers) override
    {
        if (key == Qt::Key_Return)
            log << "enter:" + QString(DroppedDown() ? "open" : "closed");
    }
    void KeyPress(QChar& key) override
    {
        log << QStringLiteral("char:%1").arg(key.unicode());
        if (key == swallow)
            key = QChar();
        // Takes the rest of the delivery, writes the text itself and nulls the key so that the
        // control adds nothing more. The bar marks the handler's own edit: 科 followed by 目 leaves
        // "科|", because the taken characters are logged but not inserted.
        if (takeFollowing) {
            log << "following:" + TakeFollowingCharacters();
            SetText(Text() + key + "|");
            key = QChar();
        }
    }
    void EditPasted() override { log << "pasted:" + Text(); }
    void EditCut() override { log << "cut:" + Text(); }
};

// Starts each test with three items and the combo focused on a shown form. The combo is a child of
// the form member and is deleted with it.
class ComboFixture : public ::testing::Test
{
public:
    ComboFixture()
    {
        combo = new RecordingCombo(&form);
        for (const char* s : { "对应科目", "借方科目", "贷方科目" })
            combo->Items().Add(QString::fromUtf8(s));
        form.Show();
        // A widget gets the real keyboard focus just while its window is active, so this comes
        // before setFocus.
        QApplication::setActiveWindow(&form);
        combo->setFocus();
    }
    TForm form;
    RecordingCombo* combo;
};

} // namespace

TEST_F(ComboFixture, ItemsIndexAndTextWithoutEvents)
{
    combo->SetStyle(csDropDownList);
    EXPECT_EQ(combo->EditPart(), nullptr);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "借方科目");
    // In the list style a text that matches an item also selects it: the third item gives index 2.
    combo->SetText("贷方科目");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Items().IndexOf("贷方科目"), 2);
    // The list ends at index 2, so 7 is out of range and leaves nothing selected, reported as -1.
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_TRUE(combo->log.isEmpty());
    combo->Clear();
    EXPECT_EQ(combo->Items().Count(), 0);
}

TEST_F(ComboFixture, UserPickRaisesClickThenChange)
{
    combo->SetStyle(csDropDownList);
    combo->SetItemIndex(0);
    // Down moves from item 0 to item 1. Click comes before Change, and the index is already the
    // new one when Click runs.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->log, (QStringList { "click:1", "change:借方科目" }));
}

TEST_F(ComboFixture, TypingRaisesCharactersAndChangeAndMayBeSwallowed)
{
    ASSERT_NE(combo->EditPart(), nullptr);
    combo->swallow = QLatin1Char('\'');
    QTest::keyClicks(combo, "1'2");
    EXPECT_EQ(combo->Text(), "12");
    // Delete edits without being a character.
    QTest::keyClick(combo, Qt::Key_Home);
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->Text(), "2");
    // The codes 49, 39 and 50 are 1, the apostrophe and 2. No change follows 39 because KeyPress
    // swallowed it, and the last change has no character before it because it comes from Delete.
    EXPECT_EQ(
        combo->log, (QStringList { "char:49", "change:1", "char:39", "char:50", "change:12", "change:2" }));
}

TEST_F(ComboFixture, PasteAndCutReachTheirHandlersAfterTheEditPartTookThem)
{
    QApplication::clipboard()->setText("科目");
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+V also arrives as a control character: V is the 22nd letter, hence 22. It is logged
    // before the paste handler, which runs once the text is in place.
    EXPECT_TRUE(combo->log.contains("char:22"));
    EXPECT_EQ(combo->log.last(), "pasted:科目");
    combo->EditPart()->selectAll();
    QTest::keyClick(combo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(combo->log.last(), "cut:");
}

TEST_F(ComboFixture, PasteAndCutThroughTheEditPartsMenuReachTheirHandlersToo)
{
    QApplication::clipboard()->setText("科目");
    // Picks the menu item as a user does, once the menu is open.
    auto pick = [](const QString& caption) {
        // The pick is queued before the menu is asked for, so it can run while the menu is open.
        // The caption is copied into the function because that runs after pick has returned.
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                // Compares the beginning because Qt may put the shortcut after the caption in the
                // same text.
                if (action->text().startsWith(caption))
                    action->trigger();
            }
            // Triggering an action from code does not close the menu, so it is closed by hand.
            menu->close();
        });
    };
    QLineEdit* edit = combo->EditPart();
    pick("&Paste");
    QContextMenuEvent paste(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &paste);
    EXPECT_EQ(combo->log.last(), "pasted:科目");
    // Selects the first of the two characters, so the cut leaves 目 for the handler to see.
    edit->setSelection(0, 1);
    pick("Cu&t");
    QContextMenuEvent cut(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &cut);
    EXPECT_EQ(combo->log.last(), "cut:目");
}

TEST_F(ComboFixture, EditPartLimitCountsGbkBytes)
{
    // These characters take two bytes each in GBK, so a limit of 4 lets in two of the four typed.
    combo->SetMaxLength(4);
    TypeText(combo, "科目代码");
    EXPECT_EQ(combo->Text(), "科目");
}

TEST_F(ComboFixture, EditPartWithoutMaxLengthTakesALongTextWhole)
{
    // Longer than the 32,767 characters a QLineEdit accepts by default, so the text would be cut
    // if that default were still in force.
    const QString longText(40000, u'a');
    combo->SetText(longText);
    EXPECT_EQ(combo->Text().size(), longText.size());
}

TEST_F(ComboFixture, DropDownRunsBeforeTheListOpensAndTheListIsAtLeastDroppedWidth)
{
    combo->SetStyle(csDropDownList);
    combo->SetBounds(0, 0, 120, 22);
    combo->SetDropDownCount(16);
    combo->SetDroppedWidth(160);
    combo->SetDroppedDown(true);
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->ListPart()->window()->width(), 160);
    EXPECT_EQ(combo->maxVisibleItems(), 16);
    // Opening it again while it is open raises no second drop-down.
    combo->SetDroppedDown(true);
    combo->SetDroppedDown(false);
    EXPECT_EQ(combo->log, (QStringList { "dropdown", "closeup" }));
    // The list is as wide as the larger of the two widths: 160 won over the control's 120 above,
    // and 100 now loses to it.
    combo->SetDroppedWidth(100);
    EXPECT_EQ(combo->DroppedWidth(), 120);
    // A list without items does not open.
    combo->Items().Clear();
    combo->SetDroppedDown(true);
    EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(ComboFixture, TypingGoesOnInTheEditPartWhileTheListIsOpen)
{
    combo->SetDroppedDown(true);
    // The keys are sent to the list, as it has the focus while open, and still have to reach the
    // edit part: 1, 0 and Backspace leave "1".
    QTest::keyClicks(combo->ListPart(), "10");
    QTest::keyClick(combo->ListPart(), Qt::Key_Backspace);
    EXPECT_EQ(combo->Text(), "1");
    EXPECT_TRUE(combo->DroppedDown());
    // The key-down handler sees Enter before the list takes it.
    QTest::keyClick(combo->ListPart(), Qt::Key_Return);
    EXPECT_TRUE(combo->log.contains("enter:open"));
}

namespace {

// Chinese input as an input method delivers it: the committed text to the
// object that has the focus (the control, or its list while it is open).
void Commit(const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QObject* target = QApplication::focusWidget();
    // A failed assertion leaves this function but not the test that called it.
    ASSERT_NE(target, nullptr);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST_F(ComboFixture, CommittedInputArrivesAsCharactersWhetherTheListIsOpenOrNot)
{
    combo->swallow = QChar(u'目');
    Commit("科目代");
    EXPECT_EQ(combo->Text(), "科代");
    // The commit is split into characters for KeyPress, but the change comes once, after the last
    // of them. 目 (30446) is logged and then missing from the text because it was swallowed.
    EXPECT_EQ(combo->log, (QStringList { "char:31185", "char:30446", "char:20195", "change:科代" }));
    combo->SetDroppedDown(true);
    Commit("码");
    EXPECT_EQ(combo->Text(), "科代码");
    EXPECT_TRUE(combo->DroppedDown());
}

TEST_F(ComboFixture, AHandlerMayTakeTheRestOfADeliveryAtOnce)
{
    combo->takeFollowing = true;
    Commit("科目");
    // There is no second "char" entry: once taken, a following character is not delivered again.
    EXPECT_EQ(combo->log, (QStringList { "char:31185", "following:目" }));
    EXPECT_EQ(combo->Text(), "科|");
    // A key that brings two characters: a character beyond the 16-bit range.
    combo->log.clear();
    QTest::sendKeyEvent(QTest::Press, combo, Qt::Key_unknown, QString::fromUtf8("𠀀"), Qt::NoModifier);
    // The character is a surrogate pair in UTF-16. Entry 0 of the log holds its first half, and
    // mid(1) is the second half that the handler took. If the entry were absent, value(1) would
    // give an empty string and fail the comparison without a crash.
    EXPECT_EQ(combo->log.value(1), "following:" + QString::fromUtf8("𠀀").mid(1));
}
