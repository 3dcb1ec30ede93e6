#pragma once

#include "platform/core/Stdcall.h"

#include <QString>

// Lookup of a function that a library exports by name, for the host libraries
// and modules that may or may not be installed.
//
// A library is named by its Windows file name ("qlCommon.dll") and found as
// the platform's file ("libqlCommon.so") in one folder: the executable's,
// unless a test points the lookup elsewhere. A bare name never reaches the
// system's library search path, so no other library of that name is taken.
// A library, once found, stays loaded for the life of the process, so that an
// address handed out stays valid.
namespace Library {

// The platform's file name for a library name: "qlCommon.dll" and "qlCommon"
// become "libqlCommon.so"; a name with another extension stays as it is.
// A folder part is kept.
QString platformFileName(const QString& fileName);

// The full path at which fileName is looked for.
QString resolvedPath(const QString& fileName);

// The address of exportName in the library, or nullptr when the library or
// the name is missing or the library does not load; never raises. When why
// is given it receives the reason for a nullptr.
void* procAddress(const QString& fileName, const char* exportName, QString* why = nullptr);

template<typename Function>
Function* function(const QString& fileName, const char* exportName, QString* why = nullptr)
{
    return reinterpret_cast<Function*>(procAddress(fileName, exportName, why));
}

// The folder in which names without an absolute path are looked for; an
// empty folder restores the default, the executable's folder.
void setSearchFolder(const QString& folder);
QString searchFolder();

} // namespace Library
