#include "host/app/HostScreenshot.h"

#include "platform/widgets/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

bool saveScreenshot(QWidget* window, const QString& path, QString& error)
{
    // Several rounds: a shown window lays out, then its children react to
    // their new sizes. The idle work (the actions' enabling) runs only when
    // the queue has been empty for a while, which these rounds never see:
    // it runs here, so that the picture shows what the user would.
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
    Application()->UpdateActions();
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        error = QStringLiteral("无法创建目录 %1").arg(QDir::toNativeSeparators(file.absolutePath()));
        return false;
    }
    QImageWriter writer(file.absoluteFilePath(), "png");
    if (!writer.write(picture.toImage())) {
        error
            = QStringLiteral("无法写入截图 %1：%2").arg(QDir::toNativeSeparators(path), writer.errorString());
        return false;
    }
    return true;
}
