#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class TAction;
class TImageList;

// An ordered list of actions, owned by a form or frame (its Qt parent).
// The application runs its update handlers at idle while its window is on
// screen, and offers it the keys pressed in that window.
//
// A window keeps its action lists in an order: the first list that binds a
// key gets it. Lists join the order of their window as they are first seen
// there (in the order they were made); a frame brought to the front moves its
// lists to position 0 with MoveTo.
class TActionList : public QObject
{
    Q_OBJECT
public:
    explicit TActionList(QObject* owner = nullptr);
    ~TActionList() override;

    QList<TAction*> Actions() const;
    int ActionCount() const { return Actions().size(); }
    TImageList* Images() const;
    void SetImages(TImageList* images);

    // Runs the update handler of each action.
    void UpdateActions();
    // When an action of the list has this shortcut, executes it: true when it
    // ran. A disabled action leaves the key to the next list and the control.
    bool IsShortCut(const QKeySequence& key);

    // The nearest widget among the owner and its parents.
    QWidget* OwnerWidget() const;

    static QList<TActionList*> AllLists();
    // The action lists of a window, in its order.
    static QList<TActionList*> ListsOf(QWidget* window);
    static void MoveTo(QWidget* window, TActionList* list, int position);

private:
    friend class TAction;
    void Add(TAction* action);
    void Remove(TAction* action);

    QList<QPointer<TAction>> m_actions;
    QPointer<TImageList> m_images;
};
