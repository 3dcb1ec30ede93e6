#pragma once

#include "platform/core/Library.h"

#include <QTemporaryDir>
#include <QtGlobal>

// For a harness over the host's helpers: no host library is found (the
// database date is the local clock, dialogs get no skin), and Qt's messages
// (a warning for each bad value in a file) are dropped.
inline void WithoutHostLibrariesOrMessages()
{
    static QTemporaryDir noLibraries;
    Library::setSearchFolder(noLibraries.path());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
