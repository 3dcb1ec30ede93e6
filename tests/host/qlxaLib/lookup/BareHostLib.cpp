// A host library of the same shape without the export the test looks up;
// what it has is hidden, so only its visible name can be found.
#include "platform/core/Stdcall.h"

extern "C" int stdcall HostTwice(int n)
{
    return 2 * n;
}

extern "C" __attribute__((visibility("default"))) int stdcall HostOther(int n)
{
    return n;
}
