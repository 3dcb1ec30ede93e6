/*
 * Fetches the skin library's entry by name, calls it on a form and looks at the font and palette
 * it leaves. The colours come from a shared memory block that the test fills in the host's place,
 * at fixed byte offsets. The font has to be set even when there is no block.
 */
#include "host/qlSkin/qlSkin.h"
#include "module/host/Dllinterface.h"

#include "platform/core/SharedMemory.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TSkinDialogForm* skinDialogForm()
{
    return reinterpret_cast<TSkinDialogForm*>(
        GetLibProcAddress(QStringLiteral("qlSkin.dll"), QStringLiteral("SkinDialogForm")));
}

// memcpy puts no alignment demand on the byte offset. Red sits in the low byte of the value, so
// 0x00FCF6F0 is the colour #F0F6FC.
void putColour(unsigned char* block, int offset, std::uint32_t colorRef)
{
    std::memcpy(block + offset, &colorRef, sizeof colorRef);
}

// The block is found by this name alone, so it must be formed from the same application handle on
// both sides.
QString blockName()
{
    return QStringLiteral("GlobalMemoryVariantOf%1").arg(Application()->Handle());
}

TEST(QlSkin, GivesADialogTheHostsColoursAndFont)
{
    ASSERT_NE(skinDialogForm(), nullptr);
    SharedMemory block;
    block.create(blockName(), 352);
    block.map();
    putColour(block.data(), 256, 0x00FFFFFF); // odd rows: white
    putColour(block.data(), 260, 0x00FCF6F0); // even rows: #F0F6FC
    putColour(block.data(), 268, 0x00402010); // selected rows: #102040, dark

    TForm form;
    skinDialogForm()(&form, 0);

    EXPECT_EQ(form.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_EQ(form.palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(form.palette().color(QPalette::AlternateBase), QColor(0xF0, 0xF6, 0xFC));
    EXPECT_EQ(form.palette().color(QPalette::Highlight), QColor(0x10, 0x20, 0x40));
    EXPECT_EQ(form.palette().color(QPalette::HighlightedText), QColor(Qt::white))
        << "readable on a dark selection";
}

TEST(QlSkin, WithoutAFilledBlockOnlyTheFontChanges)
{
    TForm form;
    const QPalette before = form.palette();

    skinDialogForm()(&form, 0); // no block at all
    EXPECT_EQ(form.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(form.palette(), before);

    SharedMemory block;
    block.create(blockName(), 352); // made, but the host wrote nothing yet
    block.map();
    TForm other;
    skinDialogForm()(&other, 0);
    // Relies on a new form starting with the same palette as the first one did.
    EXPECT_EQ(other.palette(), before);

    skinDialogForm()(nullptr, 0); // no form: nothing happens
}

} // namespace
