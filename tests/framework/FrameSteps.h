#pragma once

// Steps the list-frame tests share.

#include "framework/Base_ListFrame.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/Settle.h"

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
