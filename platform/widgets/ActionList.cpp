/*
 * Runs the update handlers and shortcuts of grouped actions and decides which list of a window
 * gets a key first. A registry holds the live lists in creation order, and a helper object in each
 * window holds that window's own order. ListsOf brings the window's order up to date from the
 * registry on each call, and MoveTo relies on that before it rearranges.
 */
#include "platform/widgets/ActionList.h"

#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ImageList.h"

#include <QWidget>

#include <algorithm>

namespace {

QList<TActionList*>& Registry()
{
    static QList<TActionList*> lists;
    return lists;
}

// The order of the action lists of one window: a hidden helper object that
// is a child of the window.
class ActionListOrder : public QObject
{
public:
    explicit ActionListOrder(QWidget* window) : QObject(window)
    {
        setObjectName(QStringLiteral("_qlActionListOrder"));
    }
    QList<QPointer<TActionList>> lists;

    static ActionListOrder* of(QWidget* window)
    {
        for (QObject* child : window->children()) {
            // The helper class has no Q_OBJECT, so it is recognised by its name; the cast relies
            // on no other child of the window using that name.
            if (child->objectName() == QLatin1String("_qlActionListOrder"))
                return static_cast<ActionListOrder*>(child);
        }
        return new ActionListOrder(window);
    }
};

} // namespace

TActionList::TActionList(QObject* owner) : QObject(owner)
{
    // Makes sure the application object exists, as its constructor installs the key filter and the
    // idle hook that drive the lists.
    TApplication::instance();
    Registry().append(this);
}

TActionList::~TActionList()
{
    Registry().removeAll(this);
}

QList<TAction*> TActionList::Actions() const
{
    // A fresh copy, so a handler that adds or moves actions does not disturb a loop over it.
    QList<TAction*> result;
    for (const auto& action : m_actions) {
        if (action)
            result << action.data();
    }
    return result;
}

TImageList* TActionList::Images() const
{
    return m_images;
}

void TActionList::SetImages(TImageList* images)
{
    m_images = images;
}

void TActionList::Add(TAction* action)
{
    if (!m_actions.contains(action))
        m_actions.append(action);
}

void TActionList::Remove(TAction* action)
{
    m_actions.removeAll(action);
}

void TActionList::UpdateActions()
{
    for (TAction* action : Actions())
        action->Update();
}

bool TActionList::IsShortCut(const QKeySequence& key)
{
    for (TAction* action : Actions()) {
        // The first action with the key decides, even when it is disabled and Execute returns
        // false.
        if (!action->ShortCut().isEmpty() && action->ShortCut() == key)
            return action->Execute();
    }
    return false;
}

QWidget* TActionList::OwnerWidget() const
{
    for (QObject* o = parent(); o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o);
    }
    return nullptr;
}

QList<TActionList*> TActionList::AllLists()
{
    return Registry();
}

QList<TActionList*> TActionList::ListsOf(QWidget* window)
{
    if (!window)
        return {};
    auto belongs = [window](const TActionList* list) {
        QWidget* owner = list->OwnerWidget();
        return owner && owner->window() == window;
    };
    // Windows without lists (menus, message boxes) get no bookkeeping.
    if (std::none_of(Registry().begin(), Registry().end(), belongs))
        return {};
    auto* order = ActionListOrder::of(window);
    // Drops lists that were destroyed or now belong to another window.
    order->lists.removeIf([&](const QPointer<TActionList>& list) { return !list || !belongs(list); });
    for (TActionList* list : Registry()) {
        // Newcomers go to the end, so an order set by MoveTo survives: B, A becomes B, A, C.
        if (belongs(list) && !order->lists.contains(list))
            order->lists.append(list);
    }
    QList<TActionList*> result;
    for (const auto& list : order->lists)
        result << list.data();
    return result;
}

void TActionList::MoveTo(QWidget* window, TActionList* list, int position)
{
    // Called for its effect on the stored order, so that a list not yet seen in this window can be
    // found. The window must not be null.
    ListsOf(window);
    auto& lists = ActionListOrder::of(window)->lists;
    const int from = lists.indexOf(list);
    if (from < 0)
        return;
    // The list was found, so size() - 1 is at least 0 and the clamp range is valid.
    position = std::clamp<int>(position, 0, lists.size() - 1);
    lists.move(from, position);
}
