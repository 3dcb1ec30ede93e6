/*
 * Shows a message box through the application object, titled with the application's Title when the
 * caption is empty.
 */
#include "module/host/Qlwinutils.h"

#include "platform/widgets/Application.h"

int qlMsgBox(const QString& text, const QString& caption, int style)
{
    TApplication* app = Application();
    return app->MessageBox(text, caption.isEmpty() ? app->Title() : caption, style);
}
