#pragma once

#include "platform/widgets/Types.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>

class TActionList;

// An action: one command shared by tool buttons, menu items and a shortcut.
// Its owner (the Qt parent) is the form or frame it belongs to; ActionList is
// the list that dispatches its shortcut and runs its update handler at idle.
//
// Execute first runs the update handler, and a disabled action does nothing.
// Visible and Enabled are independent here (a hidden action stays enabled and
// its shortcut still acts), so the action keeps Qt's own visible flag on and
// tracks Visible itself; QAction's enabled flag is the action's Enabled.
// Every change emits QAction::changed, which linked items and buttons follow.
class TAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(QKeySequence ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    explicit TAction(QObject* owner = nullptr, TActionList* list = nullptr);
    ~TAction() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence& value) { setShortcut(value); }
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool value);
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    TActionList* ActionList() const;
    void SetActionList(TActionList* list);

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Runs the update handler, then, when the action is enabled, the execute
    // handler. True when an execute handler ran.
    bool Execute();
    // Runs the update handler; true when there is one.
    bool Update();

private:
    QPointer<TActionList> m_list;
    QString m_hint;
    int m_imageIndex = -1;
    int m_tag = 0;
    bool m_visible = true;
};
