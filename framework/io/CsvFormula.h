#pragma once

// The protection of CSV cells against formula injection: a spreadsheet
// program runs a cell that begins with =, +, -, @, a tab or a carriage
// return as a formula (=HYPERLINK(...) typed into a name by anyone). Such a
// text goes out behind a leading apostrophe, as OWASP describes for CSV
// injection, and our own CSV reading takes exactly that apostrophe off
// again, so that what we write comes back as it was.
//
// Texts that already begin with apostrophes before such a character get one
// more, so that Unprotected(Protected(t)) == t for every text t.

#include <QString>

namespace CsvFormula {

QString Protected(const QString& text);
QString Unprotected(const QString& text);

} // namespace CsvFormula
