#include "host/qlSkin/qlSkin.h"

#include "platform/core/SharedMemory.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Types.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <exception>
#include <optional>

namespace {

// The host's colour scheme in the shared-memory block: Windows colour
// references (red in the low byte) at these byte offsets.
constexpr qsizetype kBlockSize = 352;
constexpr qsizetype kOddRowOffset = 256;
constexpr qsizetype kEvenRowOffset = 260;
constexpr qsizetype kSelectedRowOffset = 268;

struct Scheme
{
    QColor oddRow;
    QColor evenRow;
    QColor selectedRow;
};

// Read from the block's handle, not through a view: a block the host cuts
// short meanwhile gives no colour instead of a fault.
std::optional<QColor> colourAt(const SharedMemory& block, qsizetype offset)
{
    quint32 ref = 0;
    if (!block.read(offset, &ref, sizeof ref))
        return std::nullopt;
    return ColorFromColorRef(ref);
}

// The scheme the host published, or nothing when there is no block or the
// host has not filled it (all colours still 0).
std::optional<Scheme> hostScheme()
{
    SharedMemory block;
    try {
        block.open(QStringLiteral("GlobalMemoryVariantOf%1").arg(Application()->Handle()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (block.size() < kBlockSize)
        return std::nullopt;
    const std::optional<QColor> odd = colourAt(block, kOddRowOffset);
    const std::optional<QColor> even = colourAt(block, kEvenRowOffset);
    const std::optional<QColor> selected = colourAt(block, kSelectedRowOffset);
    if (!odd || !even || !selected)
        return std::nullopt;
    const Scheme scheme { *odd, *even, *selected };
    if (scheme.oddRow.rgb() == qRgb(0, 0, 0) && scheme.evenRow.rgb() == qRgb(0, 0, 0)
        && scheme.selectedRow.rgb() == qRgb(0, 0, 0))
        return std::nullopt;
    return scheme;
}

QColor readableTextOn(const QColor& background)
{
    return background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

// Nothing may leave an export as an exception: the caller is C.
void stdcall SkinDialogForm(QWidget* form, int kind)
{
    if (!form)
        return;
    try {
        form->setFont(MakeFont(QStringLiteral("宋体"), -12));
        if (const std::optional<Scheme> scheme = hostScheme()) {
            QPalette palette = form->palette();
            palette.setColor(QPalette::Base, scheme->oddRow);
            palette.setColor(QPalette::AlternateBase, scheme->evenRow);
            palette.setColor(QPalette::Highlight, scheme->selectedRow);
            palette.setColor(QPalette::HighlightedText, readableTextOn(scheme->selectedRow));
            form->setPalette(palette);
        }
        form->setProperty("qlSkinKind", kind);
    } catch (const std::exception&) {
        // A dialog without the host's look is still a working dialog.
    }
}
