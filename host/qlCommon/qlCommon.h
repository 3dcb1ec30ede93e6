#pragma once

#include "platform/core/Stdcall.h"

#include <QStringList>
#include <QtGlobal>

// The exports of the host library qlCommon, which callers find by name at run
// time (the library may be missing). Standard calling convention, C names.
extern "C" {

// Fills the lists with the codes and display texts of the host's dictionary
// `dictName` (code page 936, null-terminated), pairwise, replacing what they
// held; either list may be nullptr. Answers the number of entries: 0 for a
// dictionary the host does not have, or when no business service is there.
Q_DECL_EXPORT int stdcall FillDictionaryToItems(
    const char* dictName, QStringList* values, QStringList* captions);

// The host database's current date and time as an OLE Automation date; the
// local clock when no business service is there.
Q_DECL_EXPORT double stdcall GetDatabaseDate();

} // extern "C"

using TFillDictionaryToItems = int stdcall(const char*, QStringList*, QStringList*);
using TGetDatabaseDate = double stdcall();
