#pragma once

#include <QString>

#include <stdexcept>

// The base of the platform's errors: a message in the user's language that
// the host's application-wide handler shows.
class QlError : public std::runtime_error
{
public:
    explicit QlError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The data library's error: a field a data set does not have, a malformed
// expression or document, a record set that cannot be read.
class EDatabaseError : public QlError
{
public:
    using QlError::QlError;
    // "<component>: Field '<name>' not found", or without the component part
    // when the data set has no name.
    static EDatabaseError fieldNotFound(const QString& component, const QString& field);
};

// An operating-system call failed: carries the system's error code and its
// message, as "系统错误，代码：<code>。\n<message>".
class EOSError : public QlError
{
public:
    EOSError(int code, const QString& systemMessage);
    int code() const { return m_code; }
    QString systemMessage() const { return m_systemMessage; }

    // The error of the last failed call of this thread (errno here).
    static EOSError fromLastError();
    static EOSError fromCode(int code);

private:
    int m_code;
    QString m_systemMessage;
};
