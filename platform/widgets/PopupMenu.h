#pragma once

#include "platform/widgets/Types.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QMenu;
class TMenuItem;

enum TMenuAutoFlag { maAutomatic, maManual };

// A pop-up menu: a tree of TMenuItem under Items, shown on a right click on
// the controls that name it as their PopupMenu. Before it shows, OnPopup runs
// and the actions of its items are updated; the menu on screen is built from
// the items then (hidden items left out, the default item bold, checked items
// with a check mark). With automatic hot keys, an item whose caption has no
// accelerator gets one on screen: its first free Latin letter or digit, or,
// when it has none, a free letter in brackets after the caption.
class TPopupMenu : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TMenuAutoFlag AutoHotkeys READ AutoHotkeys WRITE SetAutoHotkeys)
public:
    explicit TPopupMenu(QObject* owner = nullptr);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return m_items; }
    TMenuAutoFlag AutoHotkeys() const { return m_autoHotkeys; }
    void SetAutoHotkeys(TMenuAutoFlag value) { m_autoHotkeys = value; }

    // The control on which the menu was last opened.
    QObject* PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(QObject* component) { m_popupComponent = component; }

    TNotifyEvent OnPopup;

    // Shows the menu at a screen position and returns at once; MenuWidget is
    // the menu on screen until it closes.
    void Popup(int x, int y);
    QMenu* MenuWidget() const;

    // When a visible, enabled item has this shortcut, clicks it: true when
    // it did. Linked actions are updated first.
    bool IsShortCut(const QKeySequence& key);

    // The caption shown for each visible child of an item, hot keys added.
    QStringList DisplayCaptions(const TMenuItem* parent) const;

private:
    void Build(QMenu* menu, TMenuItem* parent);

    TMenuItem* m_items;
    TMenuAutoFlag m_autoHotkeys = maAutomatic;
    QPointer<QObject> m_popupComponent;
    QPointer<QMenu> m_menu;
};
