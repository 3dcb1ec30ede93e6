#include "platform/core/Terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

termios g_shown;

// Ctrl+C while echo is off would leave the terminal blind.
extern "C" void RestoreEchoAndStop(int signal)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_shown);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class HiddenInput
{
public:
    HiddenInput()
    {
        tcgetattr(STDIN_FILENO, &g_shown);
        termios hidden = g_shown;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        hidden.c_lflag |= ECHONL;
        m_oldInt = std::signal(SIGINT, RestoreEchoAndStop);
        m_oldTerm = std::signal(SIGTERM, RestoreEchoAndStop);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    ~HiddenInput()
    {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_shown);
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    void (*m_oldInt)(int);
    void (*m_oldTerm)(int);
};

} // namespace

bool ReadHiddenLine(const QString& prompt, QString& line)
{
    if (!isatty(STDIN_FILENO))
        return false;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t length;
    {
        // Echo goes off before the prompt shows: turning it off flushes what
        // was typed so far, which would throw away a line typed as soon as
        // the prompt appeared.
        const HiddenInput hidden;
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        length = getline(&buffer, &capacity, stdin);
    }
    const bool read = length >= 0;
    if (read) {
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            --length;
        line = QString::fromLocal8Bit(buffer, length);
    }
    if (buffer) {
        // The typed secret does not stay behind in freed memory.
        volatile char* wipe = buffer;
        for (size_t i = 0; i < capacity; ++i)
            wipe[i] = 0;
        std::free(buffer);
    }
    return read;
}
