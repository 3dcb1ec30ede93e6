#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Renders a shown window to a PNG file once the pending events (layout,
// painting, idle updates) have run. False with `error` set when the file
// cannot be written.
bool saveScreenshot(QWidget* window, const QString& path, QString& error);

// What a shown window says in text, for a script to check beside the
// picture: the caption of every visible label, in the order of the window's
// widgets, each line "标签：" + caption; then the first row of every visible
// list that has rows, its shown cells joined by "|", as "首行：" + cells.
QStringList shownTexts(QWidget* window);
