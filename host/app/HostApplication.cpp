#include "host/app/HostApplication.h"

#include "platform/core/Errors.h"

#include <QMessageBox>

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

QString HostApplication::describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QlError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("发生未知错误。");
    }
}

void HostApplication::showException(std::exception_ptr error)
{
    QMessageBox::critical(activeWindow(), applicationDisplayName(), describe(error));
}
