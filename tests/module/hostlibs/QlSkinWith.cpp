// A host library qlSkin with its export: it marks the form it skins.
#include "platform/core/Stdcall.h"

#include <QWidget>

extern "C" __attribute__((visibility("default"))) void stdcall SkinDialogForm(QWidget* form, int kind)
{
    form->setProperty("skinnedAs", kind);
}
