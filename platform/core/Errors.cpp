/*
 * Builds the message texts of the platform's errors; both system-error factories end in one
 * constructor, which keeps the code and the bare system message beside the combined text.
 */
#include "platform/core/Errors.h"

#include <cerrno>
#include <cstring>

QlError::QlError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

EDatabaseError EDatabaseError::fieldNotFound(const QString& component, const QString& field)
{
    const QString text = QStringLiteral("Field '%1' not found").arg(field);
    return EDatabaseError(component.isEmpty() ? text : component + QStringLiteral(": ") + text);
}

EOSError::EOSError(int code, const QString& systemMessage)
    : QlError(QStringLiteral("系统错误，代码：%1。\n%2").arg(code).arg(systemMessage))
    , m_code(code)
    , m_systemMessage(systemMessage)
{
}

EOSError EOSError::fromLastError()
{
    // errno is read first and passed by value, so later calls cannot change the code.
    return fromCode(errno);
}

EOSError EOSError::fromCode(int code)
{
    return EOSError(code, QString::fromLocal8Bit(std::strerror(code)));
}
