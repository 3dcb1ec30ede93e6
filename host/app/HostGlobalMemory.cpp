#include "host/app/HostGlobalMemory.h"

#include "host/app/HostColourScheme.h"
#include "platform/core/Errors.h"

QString HostGlobalMemory::blockName(qintptr applicationHandle)
{
    return QStringLiteral("GlobalMemoryVariantOf%1").arg(applicationHandle);
}

void HostGlobalMemory::publish(qintptr applicationHandle, const HostColourScheme& colours)
{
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
