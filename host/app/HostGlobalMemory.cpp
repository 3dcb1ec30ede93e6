#include "host/app/HostGlobalMemory.h"

#include "host/app/HostColourScheme.h"
#include "platform/core/Errors.h"

namespace {

const QString blockNamePrefix = QStringLiteral("GlobalMemoryVariantOf");

} // namespace

QString HostGlobalMemory::blockName(qintptr applicationHandle)
{
    return blockNamePrefix + QString::number(applicationHandle);
}

void HostGlobalMemory::publish(qintptr applicationHandle, const HostColourScheme& colours)
{
    // A host that was killed could not remove its block; a window handle
    // or process number used again would even find it under its own name.
    SharedMemory::removeAbandoned(blockNamePrefix);
    SharedMemory block;
    block.openOrCreate(blockName(applicationHandle), qsizetype(HostColourScheme::kBlockSize));
    if (block.size() < qsizetype(HostColourScheme::kBlockSize))
        throw QlError(QStringLiteral("共享内存块 %1 只有 %2 字节，不足 %3 字节。")
                          .arg(block.name())
                          .arg(block.size())
                          .arg(HostColourScheme::kBlockSize));
    block.map();
    colours.writeTo(block.data());
    m_block = std::move(block);
}
