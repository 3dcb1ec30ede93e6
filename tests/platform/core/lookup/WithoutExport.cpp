// A host library of the same shape that lacks the export.
#include "platform/core/Stdcall.h"

extern "C" __attribute__((visibility("default"))) int stdcall SomethingElse(int n)
{
    return n;
}
