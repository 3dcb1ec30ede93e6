#pragma once

#include "platform/widgets/Types.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class TAction;
class TPopupMenu;

// An item of a menu. Its owner (Qt parent) is the form or frame that made it,
// or the menu; its place in the menu is separate: Parent, Count and Items.
// A caption "-" makes a separator; "&" marks the accelerator character.
//
// Linked to an action, it takes the action's caption, shortcut, hint,
// enabled, visible and checked state, and follows each of them as long as
// the item's own value still equals the action's: an item given a caption or
// shortcut of its own keeps it. Unlinking keeps the values the item has.
// Clicking runs the item's own click handler, or else executes the action.
class TMenuItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QKeySequence ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    explicit TMenuItem(QObject* owner = nullptr);
    ~TMenuItem() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value) { m_caption = value; }
    bool IsLine() const { return m_caption == QLatin1String("-"); }
    bool Checked() const { return m_checked; }
    void SetChecked(bool value) { m_checked = value; }
    // At most one item among its siblings is the default; it is drawn bold.
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }
    QKeySequence ShortCut() const { return m_shortCut; }
    void SetShortCut(const QKeySequence& value) { m_shortCut = value; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value) { m_hint = value; }

    TAction* Action() const { return m_action; }
    void SetAction(TAction* action);

    TNotifyEvent OnClick;
    // Runs the click handler, or executes the action; nothing when disabled.
    void Click();

    TMenuItem* Parent() const { return m_parentItem; }
    int Count() const { return m_items.size(); }
    TMenuItem* Items(int index) const { return m_items.value(index); }
    void Add(TMenuItem* item) { Insert(Count(), item); }
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;
    int MenuIndex() const { return m_parentItem ? m_parentItem->IndexOf(this) : -1; }
    // The child item with that caption, ignoring case and "&" markers.
    TMenuItem* Find(const QString& caption) const;

    // The caption without its accelerator markers ("&&" stays one "&").
    static QString StripHotkey(const QString& caption);

private:
    void ActionChanged();

    QString m_caption;
    QString m_hint;
    QKeySequence m_shortCut;
    bool m_checked = false;
    bool m_default = false;
    bool m_enabled = true;
    bool m_visible = true;
    int m_tag = 0;
    QPointer<TAction> m_action;
    QMetaObject::Connection m_actionConnection;
    QPointer<TMenuItem> m_parentItem;
    QList<TMenuItem*> m_items;

    // The action's values when the item last followed it.
    struct Seen
    {
        QString caption, hint;
        QKeySequence shortCut;
        bool enabled = true, visible = true, checked = false;
    } m_seen;
};

// A shortcut as Windows programs name it in their menus: "Enter", "Ins",
// "Del", "PgUp", "Esc", "Ctrl+F", "Shift+F10"; empty for none.
QString ShortCutToText(const QKeySequence& shortCut);
