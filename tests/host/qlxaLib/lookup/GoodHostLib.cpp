// A host library that has the export the test looks up.
#include "platform/core/Stdcall.h"

extern "C" __attribute__((visibility("default"))) int stdcall HostTwice(int n)
{
    return 2 * n;
}
