#pragma once

// Asks the user which file to save to or to open, through Qt's file dialog.
// Tests answer in the dialog's place (SetFileChoiceResponder), as they answer
// message boxes.

#include <QString>

#include <functional>

struct FileChoice
{
    enum class Mode { Save, Open };
    Mode mode = Mode::Save;
    QString caption;
    QString filters; // "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"
    QString suggested; // file name offered when saving
};

// The chosen file; empty when the user cancelled.
QString ChooseFile(const FileChoice& choice);

// An empty responder shows the real dialog again.
void SetFileChoiceResponder(std::function<QString(const FileChoice&)> responder);
