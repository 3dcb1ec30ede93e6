#pragma once

#include <QString>

// The host's modal message box. `style` and the result are the Windows
// message box's: 48 (0x30) warning icon with OK, 16 (0x10) error icon with
// OK, 289 (0x121) question icon with OK and Cancel, Cancel the default.
// The result is the button pressed: 1 OK, 2 Cancel. An empty caption takes
// the application's title.
//
// It goes through the platform's message box, so a test that installs the
// platform's responder answers it and sees the text, caption and style.
int qlMsgBox(const QString& text, const QString& caption, int style);
