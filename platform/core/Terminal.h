#pragma once

#include <QString>

// Reads one line typed at the terminal without showing it (a password),
// after writing `prompt` to the error output. The terminal shows what is
// typed again afterwards, also when the program is interrupted meanwhile.
// False when the standard input is no terminal or it ended before a line.
bool ReadHiddenLine(const QString& prompt, QString& line);
