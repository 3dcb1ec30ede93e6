#include "kmsxwh/qlKMSXWH_List.h"

#include "framework/qlPubUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/SharedMemory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <cstring>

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

// The list takes its row colours from the host's block as the host wrote
// them (Windows colour references: red in the low byte), and keeps the grid's
// own without a block.
TEST(CreateKMSXWH_List, TakesTheRowColoursTheHostPublished)
{
    QWidget parent;
    EXPECT_FALSE(CreateKMSXWH_List(&parent, 0, nullptr, nullptr)->Colors()) << "no block, no colours";

    const qint64 handle = QCoreApplication::applicationPid() * 100 + 37;
    SharedMemory host;
    host.create(GlobalMemoryName(handle), GlobalMemorySize);
    host.map();
    const auto write = [&](qsizetype offset, quint32 colorRef) {
        std::memcpy(host.data() + offset, &colorRef, sizeof colorRef);
    };
    write(GlobalMemoryOddRowColor, 0x00DCF8FA);
    write(GlobalMemoryEvenRowColor, 0x00FAECD6);
    write(GlobalMemorySelectedRowColor, 0x0078C8FA);
    write(GlobalMemoryStateFontColor, 0x000000C8);
    AttachGlobalMemory(handle);
    const std::optional<TListColors> colors = CreateKMSXWH_List(&parent, 0, nullptr, nullptr)->Colors();
    DetachGlobalMemory();

    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->OddRow, QColor(250, 248, 220));
    EXPECT_EQ(colors->EvenRow, QColor(214, 236, 250));
    EXPECT_EQ(colors->SelectedRow, QColor(250, 200, 120));
    EXPECT_EQ(colors->StateFont, QColor(200, 0, 0));
}

} // namespace
