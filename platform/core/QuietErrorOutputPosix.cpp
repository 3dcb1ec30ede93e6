// QuietErrorOutput on POSIX: descriptor 2 points at /dev/null meanwhile.
#include "platform/core/QuietErrorOutput.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QuietErrorOutput::QuietErrorOutput()
{
    // Text buffered earlier still goes to the real error output.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0)
        ::dup2(null, STDERR_FILENO);
    ::close(null);
}

QuietErrorOutput::~QuietErrorOutput()
{
    // Still -1 when opening /dev/null or duplicating descriptor 2 failed: nothing was redirected.
    if (m_saved < 0)
        return;
    // Text buffered meanwhile must drain into /dev/null before descriptor 2 is restored.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}
