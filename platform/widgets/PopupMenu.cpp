/*
 * Turns a tree of menu items into a fresh QMenu at each pop-up and runs the item that belongs to a
 * shortcut. Popup fires OnPopup, then updates the linked actions, and only then builds, so that
 * changes made in either step show. Build walks the tree and takes its texts from DisplayCaptions,
 * which can add missing accelerators. The item tree is the lasting state, and the QMenu is a view
 * that the next pop-up replaces.
 */
#include "platform/widgets/PopupMenu.h"

#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MenuItem.h"

#include <QMenu>
#include <QSet>

// The root item is not shown itself; its children form the top level of the menu.
TPopupMenu::TPopupMenu(QObject* owner) : QObject(owner), m_items(new TMenuItem(this))
{
}

TPopupMenu::~TPopupMenu()
{
    // Popup creates the QMenu without a Qt parent, so it has to be deleted here.
    delete m_menu;
}

namespace {

void UpdateItemActions(TMenuItem* parent)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->Action())
            item->Action()->Update();
        // Submenus are included because Build creates all levels at once.
        UpdateItemActions(item);
    }
}

// Searches depth first and returns the first match even if it is disabled or hidden, so the caller
// has to check that. Items without a shortcut are passed over, or an empty key would match them.
TMenuItem* FindByShortCut(TMenuItem* parent, const QKeySequence& key)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->ShortCut().isEmpty() && item->ShortCut() == key)
            return item;
        if (TMenuItem* found = FindByShortCut(item, key))
            return found;
    }
    return nullptr;
}

// The accelerator character of a caption, upper-cased, or a null character.
QChar Hotkey(const QString& caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return caption[i + 1].toUpper();
        }
    }
    return QChar();
}

} // namespace

// Returns one caption for each visible child, in order; Build matches them to the items by
// position.
QStringList TPopupMenu::DisplayCaptions(const TMenuItem* parent) const
{
    QList<TMenuItem*> items;
    for (int i = 0; i < parent->Count(); ++i) {
        if (parent->Items(i)->Visible())
            items << parent->Items(i);
    }
    QStringList captions;
    for (TMenuItem* item : items)
        captions << item->Caption();
    if (m_autoHotkeys == maManual)
        return captions;

    // Accelerators set by hand are reserved first, so that an earlier item without one cannot take
    // a later item's character.
    QSet<QChar> used;
    for (const QString& caption : captions) {
        if (const QChar key = Hotkey(caption); !key.isNull())
            used.insert(key);
    }
    for (QString& caption : captions) {
        if (caption == QLatin1String("-") || !Hotkey(caption).isNull() || caption.isEmpty())
            continue;
        bool placed = false;
        // Marks the first free Latin letter or digit: with S in use, "Save" becomes "S&ave".
        for (int i = 0; i < caption.size() && !placed; ++i) {
            const QChar c = caption[i];
            const bool latin = c.unicode() < 128 && c.isLetterOrNumber();
            if (latin && caption[i] != QLatin1Char('&') && !used.contains(c.toUpper())) {
                used.insert(c.toUpper());
                caption.insert(i, QLatin1Char('&'));
                placed = true;
            }
        }
        // A caption with no free character of its own, such as one in Chinese, gets the first free
        // letter appended, as in "(&A)". Once A to Z are all in use, it stays unmarked.
        for (char16_t letter = u'A'; letter <= u'Z' && !placed; ++letter) {
            if (!used.contains(QChar(letter))) {
                used.insert(QChar(letter));
                caption += QStringLiteral("(&") + QChar(letter) + QLatin1Char(')');
                placed = true;
            }
        }
    }
    return captions;
}

void TPopupMenu::Build(QMenu* menu, TMenuItem* parent)
{
    const QStringList captions = DisplayCaptions(parent);
    int shown = 0;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible())
            continue;
        // The counter advances for visible items only, and before the separator test, because a
        // separator has a place in the captions too.
        const QString caption = captions.value(shown++);
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QAction* entry = nullptr;
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(caption);
            Build(sub, item);
            // The submenu's own action then receives the same enabled, checked, bold and hint
            // settings as a plain entry.
            entry = sub->menuAction();
        } else {
            // The shortcut column in Windows' names ("Enter", not Qt's
            // "Return"): a text after a tab stands in for the shortcut's own.
            const QString shortCut = ShortCutToText(item->ShortCut());
            entry = menu->addAction(shortCut.isEmpty() ? caption : caption + u'\t' + shortCut);
            entry->setShortcut(item->ShortCut());
            // Limits Qt's handling of the shortcut to the menu widget; IsShortCut looks keys up in
            // the item tree without needing a built menu.
            entry->setShortcutContext(Qt::WidgetShortcut);
            // The item may be deleted while the menu is open; the pointer then turns null and the
            // click does nothing.
            QPointer<TMenuItem> target(item);
            connect(entry, &QAction::triggered, this, [target] {
                if (target)
                    Application()->Guarded([target] { target->Click(); });
            });
        }
        entry->setEnabled(item->Enabled());
        if (item->Checked()) {
            entry->setCheckable(true);
            entry->setChecked(true);
        }
        if (item->Default()) {
            QFont font = entry->font();
            font.setBold(true);
            entry->setFont(font);
        }
        entry->setToolTip(item->Hint());
    }
}

QMenu* TPopupMenu::MenuWidget() const
{
    return m_menu;
}

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup.assigned())
        OnPopup(this);
    UpdateItemActions(m_items);
    // The old menu is dropped here and not on closing, so MenuWidget can still return it until the
    // next pop-up.
    delete m_menu;
    m_menu = new QMenu();
    m_menu->setObjectName(objectName());
    Build(m_menu, m_items);
    // This call returns at once, while the menu is still open, so the menu cannot be a local
    // object.
    m_menu->popup(QPoint(x, y));
}

bool TPopupMenu::IsShortCut(const QKeySequence& key)
{
    TMenuItem* item = FindByShortCut(m_items, key);
    if (!item)
        return false;
    // The update comes before the tests because it can change the item's enabled and visible state
    // through ActionChanged.
    if (item->Action())
        item->Action()->Update();
    // A disabled or hidden item reports false, so the caller can tell that the key was not used.
    if (!item->Enabled() || !item->Visible())
        return false;
    item->Click();
    return true;
}
