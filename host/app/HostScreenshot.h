#pragma once

#include <QString>

class QWidget;

// Renders a shown window to a PNG file once the pending events (layout,
// painting, idle updates) have run. False with `error` set when the file
// cannot be written.
bool saveScreenshot(QWidget* window, const QString& path, QString& error);
