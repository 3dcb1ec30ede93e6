#pragma once

#include <QString>

// The host's wait window: a small non-modal window that tells the user what
// is being done while a long operation runs. Showing it again while it is
// open changes its text; closing removes it. Both may be called when nothing
// is open.
void ShowWaitForm(const QString& text);
void CloseWaitForm();
