#pragma once

// While one lives, what the process writes to its error output goes
// nowhere: for a library that prints its own English diagnostics of a
// failure that the program reports itself, in the user's language. The
// error output of the whole process is quiet meanwhile, so keep it short.
class QuietErrorOutput
{
public:
    QuietErrorOutput();
    ~QuietErrorOutput();
    QuietErrorOutput(const QuietErrorOutput&) = delete;
    QuietErrorOutput& operator=(const QuietErrorOutput&) = delete;

private:
    int m_saved = -1; // the error output it replaced
};
