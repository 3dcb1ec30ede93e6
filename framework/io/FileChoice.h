#pragma once

// Asks the user which file to save to or to open, through Qt's file dialog.
// The dialog starts in the folder last chosen for the same list (kept in the
// user's ini file, section "ListFiles"), else in the user's documents
// folder. Tests answer in the dialog's place (SetFileChoiceResponder), as
// they answer message boxes.

#include <QString>

#include <functional>

struct FileChoice
{
    enum class Mode { Save, Open };
    Mode mode = Mode::Save;
    QString caption;
    QString filters; // "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"
    QString suggested; // file name offered when saving
    QString list; // whose folder is remembered; none when empty
    QString folder; // where the dialog starts: set by ChooseFile
};

// The chosen file; empty when the user cancelled.
QString ChooseFile(FileChoice choice);

// An empty responder shows the real dialog again.
void SetFileChoiceResponder(std::function<QString(const FileChoice&)> responder);
