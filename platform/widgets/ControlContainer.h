#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

// The per-parent bookkeeping of the controls inside one widget: lays out the
// aligned children (top, bottom, left, right, then client, as the platform's
// Align does) and keeps anchored children at their distance from the parent's
// edges, and holds the parent's tab list. It is a hidden helper object,
// a child of the parent it serves, so any widget (also one of the host's)
// can hold aligned controls. Internal to the platform.
class ControlContainer : public QObject
{
    Q_OBJECT
public:
    static ControlContainer* of(QWidget* parent, bool create = true);

    void Realign();

    QList<QWidget*> TabList();
    int TabIndexOf(QWidget* control);
    void MoveInTabList(QWidget* control, int index);
    void AddToTabList(QWidget* control);
    void RemoveFromTabList(QWidget* control);

    // Watches an aligned or anchored child for being shown and hidden.
    void Watch(QWidget* child);

    // The focus chain of a window follows the tab lists, depth first. Marking
    // it dirty rebuilds it at the next turn of the event loop; a form rebuilds
    // it at once before it moves the focus.
    static void MarkTabChainDirty(QWidget* anyWidget);
    static void RebuildTabChain(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ControlContainer(QWidget* parent);
    void Prune();

    QWidget* m_parent;
    QList<QPointer<QWidget>> m_tabList;
    bool m_aligning = false;
};
