#pragma once

#include <QString>

// qlhost --export and --import: the account filter list written to a file,
// or a file's rows checked and added, without a window, through the classes
// behind the list's 导出 and 导入 (the list frame and its grid, framework/io,
// the list's import rules), so that a script gets what the window gives.
// What the window would show goes to the standard output, errors to the
// error output. Runs in a signed-in session (the business service in the
// gateway, the user's rights and ini).
class HostListFiles
{
public:
    // The exit codes of an import.
    enum ImportOutcome {
        EveryRowIn = 0, // each row added, or skipped as already there
        RowsFailed = 1, // a row was wrong or its add failed
        FileRefused = 2, // the file (or the list) could not be read
    };

    // Writes the list of every business category, or of the category
    // numbered `category`, to `path` as the grid shows it (XLSX, or CSV by
    // the extension). 0 when the file was written, 1 otherwise.
    static int exportList(const QString& path, const QString& category);

    // Checks the rows of the file as the preview does and, unless dryRun,
    // adds the good ones; prints the summary (for a dry run, each row's
    // verdict).
    static ImportOutcome importFile(const QString& path, bool dryRun);
};
