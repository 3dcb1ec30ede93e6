#pragma once

#include <QString>

class QWidget;

// The function module "科目筛选维护" as the host reaches it: by its file name
// and its export Show_KMSXWH, through the platform's library lookup (beside
// the host's executable unless a full path is given). The module stays
// loaded for the life of the process once found.
class KmsxwhModule
{
public:
    static const QString kDefaultFileName; // "qlKMSXWH.dll", the platform's file beside the executable

    explicit KmsxwhModule(QString fileName = kDefaultFileName);

    QString path() const;

    // Makes the maintenance window with Show_KMSXWH. Nothing, with `error`
    // saying what is wrong, when the module is missing, does not load, or
    // lacks the export. An error raised by the module's own code is not
    // caught here: it goes to the application-wide handler.
    QWidget* createWindow(QString& error) const;

    // createWindow, telling the user in a stop box why there is no window.
    QWidget* openWindow() const;

private:
    QString m_fileName;
};
