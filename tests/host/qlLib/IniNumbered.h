#pragma once

#include <QByteArray>
#include <QString>

class TqlIniFile;

// Numbered contents for an ini file, as the find dialog saves its last
// conditions: the same keys every time (a sequence number, a row count and
// ten rows of field, operator and value), with values and lengths that
// change with the number, so that two numbers never give the same file and
// a mix of two is seen.
void writeNumbered(TqlIniFile& ini, int number);

// The sequence number that writeNumbered left in the file's contents; -1 for
// none.
int numberOf(const QString& path);

// A host ini file with settings of its own, before any conditions were saved.
extern const QByteArray kHostIni;
