#include "platform/widgets/CustomComboBox.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/Edit.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include <limits>
#include <memory>

int TComboBoxStrings::Count() const
{
    return m_box->count();
}

QString TComboBoxStrings::Strings(int index) const
{
    return m_box->itemText(index);
}

void TComboBoxStrings::SetStrings(int index, const QString& value)
{
    m_box->setItemText(index, value);
}

int TComboBoxStrings::Add(const QString& value)
{
    Insert(m_box->count(), value);
    return m_box->count() - 1;
}

void TComboBoxStrings::Insert(int index, const QString& value)
{
    // Adding items selects none and leaves the typed text alone (Qt would
    // select the first item added to an empty box); inserting before the
    // selected item keeps that item selected.
    const bool none = m_box->currentIndex() < 0;
    const QString text = m_box->currentText();
    m_box->insertItem(index, value);
    if (none && m_box->currentIndex() >= 0) {
        m_box->setCurrentIndex(-1);
        if (m_box->isEditable())
            m_box->setEditText(text);
    }
}

void TComboBoxStrings::Delete(int index)
{
    m_box->removeItem(index);
}

void TComboBoxStrings::Clear()
{
    m_box->QComboBox::clear();
}

int TComboBoxStrings::IndexOf(const QString& value) const
{
    for (int i = 0; i < m_box->count(); ++i) {
        if (m_box->itemText(i).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TComboBoxStrings::ToStringList() const
{
    QStringList result;
    for (int i = 0; i < m_box->count(); ++i)
        result << m_box->itemText(i);
    return result;
}

void TComboBoxStrings::Assign(const QStringList& values)
{
    BeginUpdate();
    Clear();
    for (const QString& value : values)
        Add(value);
    EndUpdate();
}

void TComboBoxStrings::BeginUpdate()
{
    if (m_updates++ == 0)
        m_box->setUpdatesEnabled(false);
}

void TComboBoxStrings::EndUpdate()
{
    if (m_updates > 0 && --m_updates == 0)
        m_box->setUpdatesEnabled(true);
}

TCustomComboBox::TCustomComboBox(QWidget* owner) : QComboBox(owner), TWinControl(this), m_items(this)
{
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    connect(this, &QComboBox::activated, this,
        [this](int index) { Application()->Guarded([this, index] { UserPicked(index); }); });
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    SetStyle(csDropDown);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value)
{
    m_style = value;
    const bool editable = HasEditPart();
    if (editable == isEditable() && (!editable || m_edit))
        return;
    setEditable(editable);
    if (editable)
        SetUpEditPart();
}

void TCustomComboBox::SetUpEditPart()
{
    QLineEdit* edit = lineEdit();
    m_edit = edit;
    // Not QLineEdit's cut at 32,767 characters: MaxLength is the limit.
    edit->setMaxLength(std::numeric_limits<int>::max());
    setCompleter(nullptr);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this] { Application()->Guarded([this] { Change(); }); });
}

void TCustomComboBox::SetItemIndex(int value)
{
    setCurrentIndex(value < count() ? value : -1);
}

void TCustomComboBox::SetText(const QString& value)
{
    if (HasEditPart())
        setEditText(value);
    else
        setCurrentIndex(m_items.IndexOf(value));
}

void TCustomComboBox::SetDroppedDown(bool value)
{
    if (value)
        showPopup();
    else
        hidePopup();
}

void TCustomComboBox::Clear()
{
    m_items.Clear();
    if (HasEditPart())
        setEditText(QString());
}

int TCustomComboBox::SelStart() const
{
    if (!lineEdit())
        return 0;
    return lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
}

int TCustomComboBox::SelLength() const
{
    return lineEdit() ? int(lineEdit()->selectedText().size()) : 0;
}

void TCustomComboBox::SetSelStart(int value)
{
    if (lineEdit())
        lineEdit()->setCursorPosition(value);
}

void TCustomComboBox::SetSelLength(int value)
{
    if (lineEdit())
        lineEdit()->setSelection(SelStart(), value);
}

void TCustomComboBox::LimitTypedText(const QString& before)
{
    // The limit holds for what the user types or pastes only (text set by
    // code or by picking an item is not cut), so it is applied after a key.
    if (!m_edit || m_maxLength <= 0 || m_edit->text() == before)
        return;
    QString text = m_edit->text();
    int pos = m_edit->cursorPosition();
    if (!LimitEditToGbkBytes(before, text, pos, m_maxLength)) {
        text = before;
        pos = int(before.size());
    }
    if (text != m_edit->text()) {
        m_edit->setText(text);
        m_edit->setCursorPosition(pos);
    }
}

void TCustomComboBox::UserPicked(int)
{
    Click();
    Change();
}

void TCustomComboBox::Change()
{
    if (OnChange.assigned())
        OnChange(this);
}

void TCustomComboBox::Click()
{
    if (OnClick.assigned())
        OnClick(this);
}

void TCustomComboBox::DropDown()
{
    if (OnDropDown.assigned())
        OnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
    if (OnCloseUp.assigned())
        OnCloseUp(this);
}

void TCustomComboBox::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown.assigned())
        OnKeyDown(this, key, shift);
}

void TCustomComboBox::KeyPress(QChar& key)
{
    if (OnKeyPress.assigned())
        OnKeyPress(this, key);
}

bool TCustomComboBox::PartEvent(TComboPart, QEvent*)
{
    return false;
}

void TCustomComboBox::showPopup()
{
    // The list's drop-down notification comes before it opens, so the
    // handler may still refill it. Opening a list that is open already only
    // fits its size to the items it has now.
    if (!m_droppedDown)
        DropDown();
    QComboBox::showPopup();
    // A list without items does not open.
    m_droppedDown = view()->isVisible();
    if (!m_droppedDown)
        return;
    m_listKeyHandled = false;
    // The list's own key handling is set up as it opens; this control's
    // filter goes in front of it.
    view()->removeEventFilter(this);
    view()->installEventFilter(this);
    if (m_droppedWidth > 0) {
        QWidget* popup = view()->window();
        const int w = DroppedWidth();
        if (popup != window() && popup->width() != w)
            popup->resize(w, popup->height());
    }
}

void TCustomComboBox::hidePopup()
{
    const bool wasDown = m_droppedDown;
    QComboBox::hidePopup();
    m_droppedDown = false;
    if (wasDown)
        CloseUp();
}

bool TCustomComboBox::event(QEvent* event)
{
    if (PartEvent(cpControl, event))
        return true;
    if (event->type() == QEvent::InputMethod && CommitText(static_cast<QInputMethodEvent*>(event)))
        return true;
    return QComboBox::event(event);
}

bool TCustomComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Recognised by its type first: the filter still sees the edit's focus-out
    // while the edit is being destroyed, when it is no QLineEdit any more.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && edit == m_edit.data()) {
        if (PartEvent(cpEdit, event))
            return true;
        if (event->type() == QEvent::InputMethod && CommitText(static_cast<QInputMethodEvent*>(event)))
            return true;
        if (event->type() == QEvent::ContextMenu) {
            EditContextMenu(static_cast<QContextMenuEvent*>(event));
            return true;
        }
    } else if (watched == view() || watched == view()->viewport()) {
        if (PartEvent(cpList, event))
            return true;
        // With the list open the input method talks to the list; what it
        // commits is typing in the edit part all the same.
        if (event->type() == QEvent::InputMethod && watched == view()
            && CommitText(static_cast<QInputMethodEvent*>(event)))
            return true;
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            && watched == view())
            return ListKey(static_cast<QKeyEvent*>(event));
    }
    return QComboBox::eventFilter(watched, event);
}

bool TCustomComboBox::ListKey(QKeyEvent* event)
{
    // While the list is open the keyboard stays with the control, as on the
    // platform: typing and editing keys go on in the edit part, and the
    // control's key-down handler sees the list keys (Enter, arrows) before
    // the list acts on them.
    const int key = event->key();
    const bool editing = (!event->text().isEmpty() && event->text().at(0).isPrint())
        || key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left || key == Qt::Key_Right
        || key == Qt::Key_Home || key == Qt::Key_End || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy);
    if (m_edit && editing) {
        if (event->type() == QEvent::KeyPress)
            keyPressEvent(event);
        return event->type() == QEvent::KeyPress;
    }
    // The list acts on Enter and Escape as their shortcut is looked for,
    // before the key itself arrives: the handler runs then, once per key.
    if (event->type() == QEvent::ShortcutOverride) {
        int changed = key;
        KeyDown(changed, event->modifiers());
        m_listKeyHandled = true;
        m_listKeySwallowed = changed == 0;
        if (m_listKeySwallowed)
            event->accept();
        return m_listKeySwallowed;
    }
    if (m_listKeyHandled) {
        m_listKeyHandled = false;
        return m_listKeySwallowed;
    }
    int changed = key;
    KeyDown(changed, event->modifiers());
    return changed == 0;
}

namespace {

// The character a key gives, as the platform's character message has it:
// the typed text, or for Ctrl with a letter its control character (Ctrl+C 3).
QChar CharacterOf(const QKeyEvent* event)
{
    const int key = event->key();
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    // Delete is an editing key, not a character, whatever text it carries.
    if (key == Qt::Key_Delete)
        return QChar();
    if (!event->text().isEmpty())
        return event->text().at(0);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Tab:
        return QChar(9);
    case Qt::Key_Backspace:
        return QChar(8);
    default:
        return QChar();
    }
}

} // namespace

void TCustomComboBox::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    const bool paste = event->matches(QKeySequence::Paste);
    const bool cut = event->matches(QKeySequence::Cut);
    const QChar original = CharacterOf(event);
    if (!original.isNull()) {
        QChar ch = original;
        // A key may bring more than one character (a surrogate pair, a
        // keyboard that sends a whole syllable).
        const bool several = event->text().size() > 1 && event->text().at(0) == original;
        m_following = several ? event->text().mid(1) : QString();
        KeyPress(ch);
        const bool followingTaken = several && m_following.isEmpty();
        m_following.clear();
        if (ch.isNull()) {
            event->accept();
            return;
        }
        if ((ch != original || followingTaken) && ch.unicode() >= 32) {
            QKeyEvent replaced(event->type(), 0, event->modifiers() & ~Qt::ControlModifier, QString(ch));
            const QString before = m_edit ? m_edit->text() : QString();
            QComboBox::keyPressEvent(&replaced);
            LimitTypedText(before);
            return;
        }
    }
    const QString before = m_edit ? m_edit->text() : QString();
    QComboBox::keyPressEvent(event);
    LimitTypedText(before);
    if (paste && m_edit)
        EditPasted();
    else if (cut && m_edit)
        EditCut();
}

void TCustomComboBox::EditContextMenu(QContextMenuEvent* event)
{
    // The edit part's own menu, whose paste and cut reach EditPasted and
    // EditCut as the keys do. Its actions are known by their (translated)
    // captions only; ours run after the edit part's own.
    const std::unique_ptr<QMenu> menu(m_edit->createStandardContextMenu());
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    const QString cut = QCoreApplication::translate("QLineEdit", "Cu&t");
    for (QAction* action : menu->actions()) {
        const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
        if (caption == paste)
            connect(action, &QAction::triggered, this,
                [this] { Application()->Guarded([this] { EditPasted(); }); });
        else if (caption == cut)
            connect(
                action, &QAction::triggered, this, [this] { Application()->Guarded([this] { EditCut(); }); });
    }
    menu->exec(event->globalPos());
    event->accept();
}

bool TCustomComboBox::CommitText(QInputMethodEvent* event)
{
    if (!m_edit || event->commitString().isEmpty())
        return false;
    // Each committed character passes KeyPress as a typed one would; what
    // the handler lets through is committed to the edit part in one go,
    // together with the composition the input method goes on with.
    QString accepted;
    QString rest = event->commitString();
    while (!rest.isEmpty()) {
        QChar ch = rest.at(0);
        m_following = rest.mid(1);
        KeyPress(ch);
        rest = std::exchange(m_following, QString());
        if (!ch.isNull() && ch.unicode() >= 32)
            accepted += ch;
    }
    QInputMethodEvent forwarded(event->preeditString(), event->attributes());
    forwarded.setCommitString(accepted, event->replacementStart(), event->replacementLength());
    const QString before = m_edit->text();
    // Straight to the edit part, past this control's own filter.
    QComboBox::inputMethodEvent(&forwarded);
    LimitTypedText(before);
    event->accept();
    return true;
}

TComboBox::TComboBox(QWidget* owner) : TCustomComboBox(owner)
{
}

void TCustomComboBox::paintEvent(QPaintEvent* event)
{
    if (!LooksReadOnly() || HasEditPart()) {
        QComboBox::paintEvent(event);
        // The style marks the focus only after a Tab; a click or a dialog
        // that puts the focus here must show it as well.
        if (hasFocus() && !HasEditPart()) {
            QPainter painter(this);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
        }
        return;
    }
    QStylePainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.palette.setColor(QPalette::Base, Color());
    painter.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    option.frame = false;
    option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::Text));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
