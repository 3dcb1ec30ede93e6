#pragma once

// Readable failures: gtest prints a text as the user reads it, in quotes,
// instead of the bytes of a QString. Lists of texts (QStringList and other
// containers) print through it too.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
