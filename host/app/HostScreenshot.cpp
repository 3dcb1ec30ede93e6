#include "host/app/HostScreenshot.h"

#include "platform/widgets/Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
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

QStringList shownTexts(QWidget* window)
{
    QStringList lines;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window) && !label->text().isEmpty())
            lines << QStringLiteral("标签：") + label->text();
    }
    for (const QTableView* list : window->findChildren<QTableView*>()) {
        const QAbstractItemModel* model = list->model();
        if (!list->isVisibleTo(window) || !model || model->rowCount() == 0)
            continue;
        // The cells in the order the header shows them, hidden ones left out.
        const QHeaderView* header = list->horizontalHeader();
        QStringList cells;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!header->isSectionHidden(column))
                cells << model->index(0, column).data(Qt::DisplayRole).toString();
        }
        lines << QStringLiteral("首行：") + cells.join(u'|');
    }
    return lines;
}
