/*
 * Answers from a replaceable responder when one is set, and otherwise from Qt's file dialog over
 * the active window.
 */
#include "framework/io/FileChoice.h"

#include <QApplication>
#include <QFileDialog>

namespace {

std::function<QString(const FileChoice&)>& Responder()
{
    // Built on first use, so a responder can be set whatever the order in which static objects are
    // constructed.
    static std::function<QString(const FileChoice&)> responder;
    return responder;
}

} // namespace

QString ChooseFile(const FileChoice& choice)
{
    if (Responder())
        return Responder()(choice);
    QWidget* parent = QApplication::activeWindow();
    if (choice.mode == FileChoice::Mode::Save)
        return QFileDialog::getSaveFileName(parent, choice.caption, choice.suggested, choice.filters);
    return QFileDialog::getOpenFileName(parent, choice.caption, QString(), choice.filters);
}

void SetFileChoiceResponder(std::function<QString(const FileChoice&)> responder)
{
    Responder() = std::move(responder);
}
