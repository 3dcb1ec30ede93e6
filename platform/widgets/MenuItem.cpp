/*
 * Holds the tree of menu items and their links to actions. Insert, Remove and the destructor keep
 * parent and child pointers in step, apart from Qt ownership, so taking an item out of a menu does
 * not delete it. A linked item copies the action's values and remembers them in m_seen; at each
 * change signal the two are compared to decide which values still follow the action.
 */
#include "platform/widgets/MenuItem.h"

#include "platform/widgets/Action.h"

#include <QHash>

TMenuItem::TMenuItem(QObject* owner) : QObject(owner)
{
}

TMenuItem::~TMenuItem()
{
    // The parent's list holds raw pointers, so it must forget this item before the item is gone.
    if (m_parentItem)
        m_parentItem->m_items.removeAll(this);
    for (TMenuItem* child : m_items)
        child->m_parentItem = nullptr;
}

void TMenuItem::SetDefault(bool value)
{
    m_default = value;
    // Siblings are cleared only when the flag is set; clearing it leaves the menu without a
    // default. An item with no parent just keeps the flag until Insert applies it.
    if (value && m_parentItem) {
        for (TMenuItem* sibling : m_parentItem->m_items) {
            if (sibling != this)
                sibling->m_default = false;
        }
    }
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        return;
    // Removal keeps the item in one place only. The clamp has to follow it, because a move within
    // the same menu shortens the list: the first of 3 items moved to index 3 ends up at 2.
    if (item->m_parentItem)
        item->m_parentItem->Remove(item);
    index = std::clamp<int>(index, 0, m_items.size());
    m_items.insert(index, item);
    item->m_parentItem = this;
    // Repeated now that there are siblings, so that an arriving default item replaces the old one.
    if (item->m_default)
        item->SetDefault(true);
}

void TMenuItem::Remove(TMenuItem* item)
{
    if (m_items.removeAll(item) > 0)
        item->m_parentItem = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    return m_items.indexOf(const_cast<TMenuItem*>(item));
}

QString TMenuItem::StripHotkey(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // A doubled marker gives one "&" and a single one is dropped: "&Save && E&xit" becomes
            // "Save & Exit".
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += caption[i];
    }
    return result;
}

TMenuItem* TMenuItem::Find(const QString& caption) const
{
    const QString wanted = StripHotkey(caption);
    for (TMenuItem* item : m_items) {
        if (StripHotkey(item->m_caption).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void TMenuItem::SetAction(TAction* action)
{
    if (m_action == action)
        return;
    // Without this, the previous action would go on triggering ActionChanged after a new link or
    // an unlink.
    QObject::disconnect(m_actionConnection);
    m_action = action;
    if (!action)
        return;
    // Linking takes every value of the action.
    m_caption = action->Caption();
    m_hint = action->Hint();
    m_shortCut = action->ShortCut();
    m_enabled = action->Enabled();
    m_visible = action->Visible();
    m_checked = action->Checked();
    // The values must stand in the field order of Seen. Equal own and seen values make the item
    // follow the action in all six.
    m_seen = { m_caption, m_hint, m_shortCut, m_enabled, m_visible, m_checked };
    m_actionConnection = connect(action, &QAction::changed, this, &TMenuItem::ActionChanged);
}

namespace {
// Passes on one changed value. If the action goes from "Open" to "Close", an item still at "Open"
// takes "Close", while one set to "Load" keeps it. The seen value moves on either way, so an own
// value that later equals it follows again.
template<typename T> void Follow(T& own, T& seen, const T& now)
{
    if (now == seen)
        return;
    if (own == seen)
        own = now;
    seen = now;
}
} // namespace

void TMenuItem::ActionChanged()
{
    // The QPointer turns null once the action is destroyed.
    if (!m_action)
        return;
    Follow(m_caption, m_seen.caption, m_action->Caption());
    Follow(m_hint, m_seen.hint, m_action->Hint());
    Follow(m_shortCut, m_seen.shortCut, m_action->ShortCut());
    Follow(m_enabled, m_seen.enabled, m_action->Enabled());
    Follow(m_visible, m_seen.visible, m_action->Visible());
    Follow(m_checked, m_seen.checked, m_action->Checked());
}

void TMenuItem::Click()
{
    if (!m_enabled)
        return;
    if (OnClick.assigned())
        OnClick(this);
    else if (m_action)
        m_action->Execute();
}

QString ShortCutToText(const QKeySequence& shortCut)
{
    if (shortCut.isEmpty())
        return QString();
    // Only the first key combination of a sequence is named.
    const QKeyCombination combination = shortCut[0];
    static const QHash<int, QString> windowsNames {
        { Qt::Key_Return, QStringLiteral("Enter") },
        { Qt::Key_Enter, QStringLiteral("Enter") },
        { Qt::Key_Insert, QStringLiteral("Ins") },
        { Qt::Key_Delete, QStringLiteral("Del") },
        { Qt::Key_PageUp, QStringLiteral("PgUp") },
        { Qt::Key_PageDown, QStringLiteral("PgDn") },
        { Qt::Key_Escape, QStringLiteral("Esc") },
        { Qt::Key_Backspace, QStringLiteral("BkSp") },
    };
    const Qt::Key key = combination.key();
    QString text;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    // Ctrl+Delete gives "Ctrl+" and then "Del" from the table; a key outside the table, such as F,
    // takes Qt's untranslated name.
    return text + windowsNames.value(key, QKeySequence(key).toString(QKeySequence::PortableText));
}
