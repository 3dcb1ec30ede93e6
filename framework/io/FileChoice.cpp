/*
 * Picks a file path for saving or opening and remembers its folder per list. ChooseFile first
 * settles the starting folder, then asks either the installed responder or Qt's dialog, and
 * finally stores the folder of the answer. The responder is one process-wide function that both
 * public functions reach through Responder().
 */
#include "framework/io/FileChoice.h"

#include "framework/ListLayout.h"
#include "platform/core/Errors.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

std::function<QString(const FileChoice&)>& Responder()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::function<QString(const FileChoice&)> responder;
    return responder;
}

const QString FoldersSection = QStringLiteral("ListFiles");

} // namespace

QString ChooseFile(FileChoice choice)
{
    TLayoutEntry folders(FoldersSection);
    const QString remembered = choice.list.isEmpty() ? QString() : folders.Value(choice.list);
    // A remembered folder that has since been deleted or unmounted falls back to the documents
    // folder.
    choice.folder = !remembered.isEmpty() && QFileInfo(remembered).isDir()
        ? remembered
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path;
    if (Responder()) {
        // The responder gets the choice with its folder already filled in, just as the dialog
        // would use it.
        path = Responder()(choice);
    } else {
        QWidget* parent = QApplication::activeWindow();
        const QString start = QDir(choice.folder).filePath(choice.suggested);
        path = choice.mode == FileChoice::Mode::Save
            ? QFileDialog::getSaveFileName(parent, choice.caption, start, choice.filters)
            : QFileDialog::getOpenFileName(parent, choice.caption, choice.folder, choice.filters);
    }
    // Cancelling leaves the remembered folder as it was.
    if (!path.isEmpty() && !choice.list.isEmpty()) {
        folders.SetValue(choice.list, QFileInfo(path).absolutePath());
        // A folder that cannot be remembered costs the user one more click
        // next time, not this file.
        try {
            folders.Save();
        } catch (const QlError& error) {
            qWarning("the folder of %s is not remembered: %s", qPrintable(choice.list),
                qPrintable(error.message()));
        }
    }
    return path;
}

void SetFileChoiceResponder(std::function<QString(const FileChoice&)> responder)
{
    Responder() = std::move(responder);
}
