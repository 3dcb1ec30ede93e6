#pragma once

// Steps the list-frame tests share.

#include "framework/Base_ListFrame.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/Settle.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

// Shows the form, loads the frame's list and puts the focus in its grid.
inline void ShowAndLoad(TForm& form, TBaseListFrame& frame)
{
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    frame.RefreshList();
    Settle();
    frame.DBGridEh1->setFocus();
}

// Opens the grid's menu with a right click on the first cell, as the window
// system asks for it, and returns the menu on screen.
inline QMenu* OpenGridMenu(TBaseListFrame& frame)
{
    TDBGridEh* grid = frame.DBGridEh1;
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &event);
    Settle();
    return frame.PopupMenu1->MenuWidget();
}

// The menu's entry whose caption, without its hot key, begins with caption.
inline QAction* Entry(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions()) {
        if (TMenuItem::StripHotkey(a->text()).startsWith(caption))
            return a;
    }
    return nullptr;
}
