#pragma once

#include "module/host/BusinessBatches.h"
#include "platform/core/Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGui/qwindowdefs.h>

#include <memory>

// The host's business gateway: runs a named business method of the host's
// business service with an XML parameter document.
//
// Both overloads clear `result` and `errorText` before the call. Negative:
// failure, `errorText` says why (it may be empty). Zero or more: success,
// `result` holds the result XML as text; the number is the method's outcome
// (the new record's number for add methods, 64 bits wide as record numbers are).
//
// The byte-string overload takes the name and the document in code page 936.
qint64 BussinessMethod(
    const QByteArray& methodName, const QByteArray& params, Variant& result, QString& errorText);
qint64 BussinessMethod(const QString& methodName, const QString& params, Variant& result, QString& errorText);
// The wide-string call with the result text as UTF-8 bytes, for a result
// read in this process (UTF8XmlToRecordSet): a long record list then goes
// from the service to its record set held once, in one encoding.
qint64 BussinessMethodUtf8(
    const QString& methodName, const QString& params, QByteArray& result, QString& errorText);

// Runs a write method once for each document of `params`, in order, the
// service grouping consecutive calls into transactions of bounded size and
// time, so that a long batch neither commits row by row nor keeps other
// writers waiting. Stops after the first failed call when `stopAtFailure`,
// and at a group's bound: answers how many calls ran, each committed, with
// their outcomes and error texts; the caller sends the rest again. With no
// service installed, the first call fails as BussinessMethod's would.
qsizetype BussinessMethodGroup(const QString& methodName, const QStringList& params, bool stopAtFailure,
    QList<qint64>& outcomes, QStringList& errors);

// The same call with the list handed over in batches (BusinessBatches), the
// first of `batchRows` rows, later ones as the service sees fit; nullptr on
// a failure, which `errorText` says.
std::unique_ptr<BusinessBatches> BussinessMethodBatches(
    const QString& methodName, const QString& params, qsizetype batchRows, QString& errorText);

// The entry `procName` exported by the library `dllName` ("qlCommon.dll"),
// nullptr when the library or the name is not there. Never raises.
void* GetLibProcAddress(const QString& dllName, const QString& procName);

// The current user's rights on the window with this handle (QWidget::winId()):
// bit 0 (1) add and edit, bit 1 (2) delete. 0 when no business service is
// installed or no window has this handle.
int GetFormGrantFunc(WId formHandle);

// The signed-in user as people know them: the name the user list gives the
// service's current user, or the user's code when the list has no name;
// empty when no business service is installed. Never raises.
QString GetCurrentUserName();
