#pragma once

#include "platform/core/Stdcall.h"

#include <QtGlobal>

class QWidget;

// The export of the host library qlSkin, which callers find by name at run
// time (the library may be missing). Standard calling convention, C name.
extern "C" {

// Gives a dialog form the host's look: the host's dialog font, and the
// colours of the host's scheme (from the shared-memory block the host
// publishes under its application handle) for the dialog's lists and
// selections. `kind` 0 is a dialog; every kind gets the same look for now.
// A block that is missing or not filled in yet leaves the colours alone.
Q_DECL_EXPORT void stdcall SkinDialogForm(QWidget* form, int kind);

} // extern "C"

using TSkinDialogForm = void stdcall(QWidget*, int);
