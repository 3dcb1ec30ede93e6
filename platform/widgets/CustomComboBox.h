#pragma once

#include "platform/widgets/Control.h"

#include <QComboBox>
#include <QPointer>

#include <utility>

class QAbstractItemView;
class QContextMenuEvent;
class QInputMethodEvent;
class QLineEdit;
class TCustomComboBox;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// The part of a combo box an event is for: the control itself, its edit part
// (the styles with typing) or its drop-down list.
enum TComboPart { cpControl, cpEdit, cpList };

// The items of a combo box, as a string list over the box's own model.
class TComboBoxStrings
{
public:
    explicit TComboBoxStrings(TCustomComboBox* box) : m_box(box) { }

    int Count() const;
    QString Strings(int index) const;
    QString operator[](int index) const { return Strings(index); }
    void SetStrings(int index, const QString& value);
    int Add(const QString& value);
    void Insert(int index, const QString& value);
    void Delete(int index);
    void Clear();
    // The first item equal to value, ignoring case; -1 when none.
    int IndexOf(const QString& value) const;
    QStringList ToStringList() const;
    void Assign(const QStringList& values);
    // Changes between BeginUpdate and EndUpdate repaint once at the end.
    void BeginUpdate();
    void EndUpdate();

private:
    TCustomComboBox* m_box;
    int m_updates = 0;
};

// The combo-box base. Its styles: csDropDown (typing and a list),
// csDropDownList (a list only), csSimple (typing, list left to the platform
// here), the owner-drawn styles behave as csDropDownList.
//
// Events as the platform raises them: OnClick and then OnChange when the
// user picks an item, OnChange when the user changes the typed text (never
// for changes by code), OnDropDown before the list opens, OnCloseUp after it
// closed, OnKeyDown and OnKeyPress for keys and characters.
//
// For descendants that handle keys, characters, paste and cut themselves:
// every event of the control, its edit part and its list part passes
// PartEvent first (the platform's window procedures of the control and of
// its edit and list children). The keyboard stays with the control: with the
// list closed keys arrive at the control (which hands typing to its edit
// part); with the list open they arrive at the list part, which passes typing
// and editing keys on to the control and lets the key-down handler see the
// others first. KeyDown and KeyPress are the key-down and character handlers
// (a control key such as Ctrl+V arrives as its control character, 22);
// EditPasted and EditCut run after the edit part took a paste or a cut (by
// key or through its context menu).
// Text that an input method commits (Chinese input) arrives as characters
// too, one KeyPress each, as the platform's character messages bring it; a
// handler that wants the whole delivery at once takes the characters that
// follow with TakeFollowingCharacters.
class TCustomComboBox : public QComboBox, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool DroppedDown READ DroppedDown WRITE SetDroppedDown)
    Q_PROPERTY(int DroppedWidth READ DroppedWidth WRITE SetDroppedWidth)
    Q_PROPERTY(bool AutoDropDown READ AutoDropDown WRITE SetAutoDropDown)
public:
    explicit TCustomComboBox(QWidget* owner = nullptr);

    TComboBoxStrings& Items() { return m_items; }
    const TComboBoxStrings& Items() const { return m_items; }

    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle value);
    bool HasEditPart() const { return m_style == csDropDown || m_style == csSimple; }
    // Selects an item (-1: none) without raising events.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int value);
    // The typed text, or in the list styles the selected item's caption;
    // writing it in a list style selects the item with that caption.
    QString Text() const { return currentText(); }
    void SetText(const QString& value);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(value); }
    // The edit part's limit in bytes of code page 936; 0 means none.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int value) { m_maxLength = std::max(0, value); }
    // Whether the list is open; a list without items does not open.
    bool DroppedDown() const { return m_droppedDown; }
    void SetDroppedDown(bool value);
    // The least width of the open list; it is never narrower than the control.
    int DroppedWidth() const { return std::max(m_droppedWidth, width()); }
    void SetDroppedWidth(int value) { m_droppedWidth = value; }

    // The option under which typing opens the list; the platform only keeps
    // it, descendants that handle typing act on it.
    bool AutoDropDown() const { return m_autoDropDown; }
    void SetAutoDropDown(bool value) { m_autoDropDown = value; }

    // Empties the items (a descendant may clear its own lists too).
    virtual void Clear();

    QLineEdit* EditPart() const { return lineEdit(); }
    QAbstractItemView* ListPart() const { return view(); }
    // Caret and selection of the edit part, in characters.
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int value);
    void SetSelLength(int value);

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    void showPopup() override;
    void hidePopup() override;

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    // A descendant that can be read-only says so here; a read-only box of a
    // list style then looks like a read-only edit: a framed face in its
    // Color, the caption, and no drop-down arrow.
    virtual bool LooksReadOnly() const { return false; }
    void paintEvent(QPaintEvent* event) override;

    virtual void Change();
    virtual void Click();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);
    virtual bool PartEvent(TComboPart part, QEvent* event);
    virtual void EditPasted() { }
    virtual void EditCut() { }
    // The characters of the same key or input-method delivery that come after
    // the one KeyPress is handling, taken so that they reach KeyPress no more.
    QString TakeFollowingCharacters() { return std::exchange(m_following, QString()); }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetUpEditPart();
    void UserPicked(int index);
    void LimitTypedText(const QString& before);
    bool ListKey(QKeyEvent* event);
    bool CommitText(QInputMethodEvent* event);
    void EditContextMenu(QContextMenuEvent* event);

    TComboBoxStrings m_items;
    TComboBoxStyle m_style = csDropDown;
    int m_maxLength = 0;
    int m_droppedWidth = 0;
    bool m_droppedDown = false;
    bool m_autoDropDown = false;
    bool m_listKeyHandled = false;
    bool m_listKeySwallowed = false;
    QPointer<QLineEdit> m_edit;
    QString m_following;
};

// A plain combo box.
class TComboBox : public TCustomComboBox
{
    Q_OBJECT
public:
    explicit TComboBox(QWidget* owner = nullptr);
};
