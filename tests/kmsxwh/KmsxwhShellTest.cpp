/*
 * Checks the factory function that makes the list frame from an owner widget, a node value and a
 * callback split into two raw pointers. One test follows the callback from its parts back to a
 * working call; the other covers owners that are refused.
 */
#include "kmsxwh/qlKMSXWH_List.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

// An owner of a list, as the maintenance window is: it builds the list's
// parameter document.
struct ListOwner
{
    bool GetListParams(QString& params)
    {
        params = QStringLiteral("<param ywlb=\"3\"/>");
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST(CreateKMSXWH_List, RebuildsTheOwnersBuilderFromItsRawParts)
{
    ListOwner owner;
    // code() and data() split the bound method into the two pointers the factory takes; the frame
    // has to join them into an equal event.
    const auto builder = TGetParamsEvent::of<&ListOwner::GetListParams>(&owner);
    QWidget parent;
    auto* frame
        = static_cast<TFramKMSXWH_List*>(CreateKMSXWH_List(&parent, 7, builder.code(), builder.data()));

    ASSERT_TRUE(frame->FGetParams.assigned());
    EXPECT_EQ(frame->FGetParams, builder);
    QString params;
    EXPECT_TRUE(frame->FGetParams(params));
    EXPECT_EQ(params, QStringLiteral("<param ywlb=\"3\"/>"));
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(frame->FNodeValue, 7);
    EXPECT_EQ(frame->Align(), alClient);
    EXPECT_EQ(frame->parentWidget(), &parent);
    EXPECT_EQ(owner.asked, 1) << "making the list loads nothing";

    auto* unbound = static_cast<TFramKMSXWH_List*>(CreateKMSXWH_List(&parent, 0, nullptr, nullptr));
    EXPECT_FALSE(unbound->FGetParams.assigned());
}

TEST(CreateKMSXWH_List, RefusesAnOwnerThatIsNoWindowedControl)
{
    QObject owner;
    // A plain QObject and a null owner are both refused by an exception, and no child is left
    // behind.
    EXPECT_THROW(CreateKMSXWH_List(&owner, 0, nullptr, nullptr), QlError);
    EXPECT_THROW(CreateKMSXWH_List(nullptr, 0, nullptr, nullptr), QlError);
    EXPECT_TRUE(owner.children().isEmpty());
}

} // namespace
