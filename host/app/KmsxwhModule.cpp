#include "host/app/KmsxwhModule.h"

#include "module/host/Qliniutils.h"
#include "platform/core/Library.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// Show_KMSXWH (caller's wide string, unused integer, optional out integer):
// the new window, owned by the application object until the host takes it.
// The window's class has its form as first base, so its address is the
// form's.
using ShowKmsxwhFunc = TForm* stdcall(const char16_t*, qint32, qint32*);

} // namespace

const QString KmsxwhModule::kDefaultFileName = QStringLiteral("qlKMSXWH.dll");

KmsxwhModule::KmsxwhModule(QString fileName) : m_fileName(std::move(fileName))
{
}

QString KmsxwhModule::path() const
{
    return Library::resolvedPath(m_fileName);
}

QWidget* KmsxwhModule::createWindow(QString& error) const
{
    const QString file = QDir::toNativeSeparators(path());
    if (!QFileInfo::exists(path())) {
        error = QStringLiteral("找不到功能模块“科目筛选维护”：\n%1\n\n请确认该模块与 qlhost 位于同一目录。")
                    .arg(file);
        return nullptr;
    }
    QString why;
    auto* show = Library::function<ShowKmsxwhFunc>(m_fileName, "Show_KMSXWH", &why);
    if (!show) {
        error = QStringLiteral(
            "无法使用功能模块“科目筛选维护”：\n%1\n\n模块无法载入，或其中没有函数 Show_KMSXWH。\n%2")
                    .arg(file, why);
        return nullptr;
    }
    qint32 state = -1;
    QWidget* window = show(u"", 0, &state);
    if (!window) {
        error = QStringLiteral("功能模块“科目筛选维护”没有创建窗口：\n%1").arg(file);
        return nullptr;
    }
    // An office used to the list without find and tick boxes keeps it so.
    int classicMode = 0;
    for (const QString& file : HostIniFileNames())
        ReadIniValue(file, QStringLiteral("科目筛选维护"), QStringLiteral("经典模式"), classicMode);
    window->setProperty("ClassicMode", classicMode == 1);
    return window;
}

QWidget* KmsxwhModule::openWindow() const
{
    QString error;
    QWidget* window = createWindow(error);
    if (!window)
        Application()->MessageBox(error, QStringLiteral("科目筛选维护"), MB_ICONHAND);
    return window;
}
