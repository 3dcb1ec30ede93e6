// Library lookup on dlopen and dlsym.
#include "platform/core/Library.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace Library {

void* procAddress(const QString& fileName, const char* exportName, QString* why)
{
    auto failed = [why](const QString& reason) -> void* {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (fileName.isEmpty() || !exportName || !*exportName)
        return failed(QStringLiteral("no library or export name given"));
    const QString path = resolvedPath(fileName);
    // A path that names no file would send dlopen nowhere useful; say so plainly.
    if (!QFileInfo(path).isFile())
        return failed(QStringLiteral("%1: no such library").arg(path));
    // Never closed: the addresses handed out must stay valid. Opening the same
    // file again only raises the loader's reference count.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return failed(QString::fromLocal8Bit(::dlerror()));
    ::dlerror();
    void* address = ::dlsym(handle, exportName);
    if (!address)
        return failed(QStringLiteral("%1: no export named %2").arg(path, QLatin1StringView(exportName)));
    if (why)
        why->clear();
    return address;
}

} // namespace Library
