/*
 * Turns a library name into the one path where it is looked for: the name gets its platform form
 * first, and a relative result is then put under the search folder. No step checks that the file
 * exists. The folder override is shared between threads, so its mutex guards both setting and
 * reading.
 */
#include "platform/core/Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex folderLock;
QString folderOverride;

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in a process without one).
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

namespace Library {

QString platformFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    QString base = info.fileName();
    // The suffix test ignores case, so "X.DLL" is converted too; a name with any other dot, such
    // as "libX.so", returns unchanged.
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    else if (base.contains(u'.'))
        return fileName;
#if defined(_WIN32)
    base += QLatin1String(".dll");
#elif defined(__APPLE__)
    base = QLatin1String("lib") + base + QLatin1String(".dylib");
#else
    base = QLatin1String("lib") + base + QLatin1String(".so");
#endif
    // Length of the folder part: "sub/qlCommon.dll" gives 16 - 12 = 4, which keeps "sub/".
    const qsizetype cut = fileName.size() - info.fileName().size();
    return fileName.left(cut) + base;
}

QString resolvedPath(const QString& fileName)
{
    const QString name = platformFileName(fileName);
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    return QDir::cleanPath(searchFolder() + u'/' + name);
}

void setSearchFolder(const QString& folder)
{
    const QMutexLocker lock(&folderLock);
    folderOverride = folder;
}

QString searchFolder()
{
    {
        // The copy is taken under the lock, which is released before the default folder is worked
        // out.
        const QMutexLocker lock(&folderLock);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    return executableFolder();
}

} // namespace Library
