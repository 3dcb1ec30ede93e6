#pragma once

#include "platform/core/SharedMemory.h"

#include <QString>
#include <QtGlobal>

struct HostColourScheme;

// The block through which the host publishes its colours to the modules it
// loads: "GlobalMemoryVariantOf<handle>", 352 bytes, named after the
// application object's window handle so that each running host has its own.
// The host makes it before it loads any module and keeps it open for its
// whole run; the modules map the same block.
class HostGlobalMemory
{
public:
    static QString blockName(qintptr applicationHandle);

    // Removes the blocks that killed hosts left behind, creates (or, left
    // over from an earlier run under the same handle and still held, opens)
    // the block and writes the colours into it. Raises EOSError when the
    // system refuses, and QlError for a block too small to hold them.
    void publish(qintptr applicationHandle, const HostColourScheme& colours);

    const SharedMemory& block() const { return m_block; }

private:
    SharedMemory m_block;
};
