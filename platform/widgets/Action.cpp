/*
 * Keeps the state QAction has no matching field for, and ties an action to at most one list.
 * SetActionList is the way in and out of a list: it leaves the old one before joining the new.
 */
#include "platform/widgets/Action.h"

#include "platform/widgets/ActionList.h"

TAction::TAction(QObject* owner, TActionList* list) : QAction(owner)
{
    if (list)
        SetActionList(list);
}

TAction::~TAction()
{
    // m_list is a QPointer, so it is null here when the list was destroyed first.
    if (m_list)
        m_list->Remove(this);
}

void TAction::SetImageIndex(int value)
{
    if (m_imageIndex == value)
        return;
    m_imageIndex = value;
    emit changed();
}

void TAction::SetHint(const QString& value)
{
    if (m_hint == value)
        return;
    m_hint = value;
    setToolTip(value);
    emit changed();
}

void TAction::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    emit changed();
}

void TAction::SetChecked(bool value)
{
    // Qt only shows a check on checkable actions; unchecking leaves the action checkable.
    if (value)
        setCheckable(true);
    setChecked(value);
}

TActionList* TAction::ActionList() const
{
    return m_list;
}

void TAction::SetActionList(TActionList* list)
{
    if (m_list == list)
        return;
    if (m_list)
        m_list->Remove(this);
    m_list = list;
    if (list)
        list->Add(this);
}

bool TAction::Update()
{
    if (!OnUpdate.assigned())
        return false;
    OnUpdate(this);
    return true;
}

bool TAction::Execute()
{
    Update();
    if (!Enabled() || !OnExecute.assigned())
        return false;
    OnExecute(this);
    return true;
}
