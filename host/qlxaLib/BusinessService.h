#pragma once

#include "host/qlxaLib/WholeAnswerBatches.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// What the host's business gateway dispatches to. The host application
// installs one at start (the SQLite service); a test may install a scripted
// one that records each call and answers what the test says.
//
// This header is the whole contract between the gateway and a service, so it
// depends on nothing but Qt Core. It lives beside the gateway, which owns the
// contract: a service (host/service) implements it, and the gateway needs
// nothing of the services.
class BusinessService
{
public:
    virtual ~BusinessService() = default;

    // Runs a named business method with its XML parameter document (may be
    // empty). Negative: failure, `error` says why (may be empty). Zero or
    // more: success, `result` holds the result XML (the record-set XML form
    // for methods that answer records); the number is the method's outcome
    // (an add method's new record number, which may pass 2^31),
    // and `error`, when not empty, is a notice for the user about the result
    // (rows that could not be read and were left out). `result` and `error`
    // arrive cleared.
    virtual qint64 call(const QString& method, const QString& params, QString& result, QString& error) = 0;
    // The same call with the result as UTF-8 bytes, for a caller that reads
    // it in this process: a long record list is then held once, in one
    // encoding. A service that builds its text as UTF-8 answers it as it is;
    // by default the text of call() is converted.
    virtual qint64 callUtf8(const QString& method, const QString& params, QByteArray& result, QString& error)
    {
        QString text;
        const qint64 outcome = call(method, params, text, error);
        result = text.toUtf8();
        return outcome;
    }

    // Runs a write method once for each document of `params`, in order, as
    // call() runs it, but in as few transactions as keep the other writers of
    // the database waiting little: a service may commit consecutive calls
    // together, in groups of bounded size and time. Stops after the first
    // failed call when `stopAtFailure`, and at a group's bound. Answers how
    // many calls ran, their outcomes and errors (texts, empty for none) in
    // `outcomes` and `errors`; everything they wrote is committed when it
    // returns. The caller sends the rest again. By default one call, in its
    // own transaction.
    virtual qsizetype callGroup(const QString& method, const QStringList& params, bool stopAtFailure,
        QList<qint64>& outcomes, QStringList& errors)
    {
        Q_UNUSED(stopAtFailure);
        outcomes.clear();
        errors.clear();
        if (params.isEmpty())
            return 0;
        QString result;
        QString error;
        outcomes.append(call(method, params.first(), result, error));
        errors.append(error);
        return 1;
    }

    // The same call with a list answered in batches of about `batchRows`
    // rows; nullptr on a failure, which `error` says. By default the whole
    // answer of callUtf8 is the one batch.
    virtual std::unique_ptr<BusinessBatches> callInBatches(
        const QString& method, const QString& params, qsizetype /*batchRows*/, QString& error)
    {
        QByteArray document;
        if (callUtf8(method, params, document, error) < 0)
            return nullptr;
        QString notice = std::exchange(error, QString());
        return std::make_unique<WholeAnswerBatches>(std::move(document), std::move(notice));
    }

    // The current user's rights on a window, by the window's name: bit 0 (1)
    // add and edit, bit 1 (2) delete. 0 for a window the service does not know.
    virtual int formGrant(const QString& windowName) = 0;

    // A dictionary's codes and display texts, pairwise; the entry count, 0 for
    // a dictionary the service does not know.
    virtual int dictionary(const QString& name, QStringList& codes, QStringList& captions) = 0;

    // The database's current date and time as an OLE Automation date.
    virtual double databaseDate() = 0;
    // The code of the user the service works for; empty when it has none.
    virtual QString currentUser() const { return QString(); }
};
