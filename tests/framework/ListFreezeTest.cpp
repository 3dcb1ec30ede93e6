// The list held still for a block: controls and wait window come back
// however the block ends, and only for the data set that was disabled.

#include "framework/ListFreeze.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/TADODataSet.h"
#include "support/WaitWindow.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The one-row recordset is what opens the data set. One without a recordset, like `closed` in the
// Hold test, counts as closed and is ignored by Hold.
std::unique_ptr<TADODataSet> OpenDataSet()
{
    auto dataSet = std::make_unique<TADODataSet>();
    auto records = Recordset::create({ { QStringLiteral("vc_km"), DataType::VarWChar } });
    records->addRow({ "1001" });
    dataSet->setRecordset(records);
    return dataSet;
}

QString WaitText()
{
    QWidget* form = ShownWaitForm();
    return form ? form->findChild<QLabel*>(QStringLiteral("lblText"))->text() : QStringLiteral("none");
}

TEST(ListFreeze, AnExceptionEnablesTheControlsAndClosesTheWaitWindow)
{
    // The slot runs inside the changed signal, so each entry shows whether the window was still up
    // at that moment. One entry with the wait text means Last() stayed silent while the controls
    // were disabled, and that they were enabled before the window closed.
    QStringList seen; // the wait window's text at each repaint of the data set's controls
    auto dataSet = OpenDataSet();
    QObject::connect(dataSet.get(), &TADODataSet::changed, [&] { seen << WaitText(); });
    try {
        // Made inside the try block, so unwinding destroys it before the checks after the catch
        // run.
        ListFreeze freeze(dataSet.get());
        freeze.ShowWait(QStringLiteral("正在努力为您筛选数据，请稍候..."));
        EXPECT_TRUE(dataSet->ControlsDisabled());
        dataSet->Last();
        throw std::runtime_error("a handler failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(dataSet->ControlsDisabled()) << "the grid would stay frozen";
    EXPECT_EQ(WaitText(), "none");
    EXPECT_EQ(seen, QStringList({ "正在努力为您筛选数据，请稍候..." })) << "one repaint, under the window";
}

TEST(ListFreeze, HoldMovesToTheNewDataSetAndNeverTouchesADeletedOne)
{
    auto first = OpenDataSet();
    auto second = OpenDataSet();
    TADODataSet closed;
    {
        ListFreeze freeze(first.get());
        freeze.Hold(&closed);
        freeze.Hold(nullptr);
        EXPECT_TRUE(first->ControlsDisabled()) << "a closed or missing data set changes nothing";
        freeze.Hold(second.get());
        EXPECT_FALSE(first->ControlsDisabled());
        EXPECT_TRUE(second->ControlsDisabled());
        // Holding the same data set again and then deleting it leaves the freeze with a dead
        // object when the block ends. The destructor has to notice this and not enable its
        // controls.
        freeze.Hold(second.get());
        second.reset();
    }
    EXPECT_FALSE(first->ControlsDisabled()) << "enabled once, not twice";
    // One call must be enough to disable the controls. Had the end of the block enabled `first` a
    // second time and driven a count below zero, it would not be.
    first->DisableControls();
    EXPECT_TRUE(first->ControlsDisabled());
}

TEST(ListFreeze, EndSaysTheFinalTextAndLeavesNothingForTheEndOfTheBlock)
{
    auto dataSet = OpenDataSet();
    ListFreeze freeze(dataSet.get());
    freeze.ShowWait(QStringLiteral("正在努力为您筛选数据，请稍候..."));
    freeze.End(QStringLiteral("筛选数据成功"));
    EXPECT_FALSE(dataSet->ControlsDisabled());
    EXPECT_EQ(WaitText(), "none");
    // This disabling is the test's own, made after End released the data set, so the second End
    // must leave it in place.
    dataSet->DisableControls();
    freeze.End();
    EXPECT_TRUE(dataSet->ControlsDisabled()) << "the freeze enabled a data set it no longer held";
}

} // namespace
