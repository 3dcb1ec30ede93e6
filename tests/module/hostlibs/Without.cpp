// A host library of the same file name that lacks the exports looked for.
#include "platform/core/Stdcall.h"

extern "C" __attribute__((visibility("default"))) int stdcall SomethingElse(int n)
{
    return n;
}
