#pragma once

#include "host/qlxaLib/BusinessGateway.h"
#include "host/qlxaLib/BusinessService.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// A business service for tests: records every call and answers what the test
// scripted. Installed into the gateway for the life of the object (the one it
// replaced comes back afterwards).
//
//   ScriptedBusinessService service;
//   service.answer("KMSXWH_List", 0, resultXml);
//   ... code under test ...
//   EXPECT_EQ(service.calls.at(0).params, ...);
class ScriptedBusinessService : public BusinessService
{
public:
    struct Call
    {
        QString method;
        QString params;
    };
    struct Answer
    {
        qint64 outcome = 0;
        QString result;
        QString error;
    };

    ScriptedBusinessService() : m_previous(BusinessGateway::install(this)) { }
    ~ScriptedBusinessService() override { BusinessGateway::install(m_previous); }
    ScriptedBusinessService(const ScriptedBusinessService&) = delete;
    ScriptedBusinessService& operator=(const ScriptedBusinessService&) = delete;

    // The answer to every later call of `method`; a method without an answer
    // fails with -1 and an error text naming it.
    void answer(const QString& method, int outcome, const QString& result = QString(),
        const QString& error = QString())
    {
        answers.insert(method, Answer { outcome, result, error });
    }
    // A list in batches: by `batches` when the test gives it, else the
    // whole answer as the one batch.
    std::function<std::unique_ptr<BusinessBatches>(
        const QString& method, const QString& params, QString& error)>
        batches;
    std::unique_ptr<BusinessBatches> callInBatches(
        const QString& method, const QString& params, qsizetype batchRows, QString& error) override
    {
        if (batches)
            return batches(method, params, error);
        return BusinessService::callInBatches(method, params, batchRows, error);
    }

    // A handler that decides the answer from the parameters.
    void answerWith(const QString& method, std::function<Answer(const QString& params)> handler)
    {
        handlers.insert(method, std::move(handler));
    }

    qint64 call(const QString& method, const QString& params, QString& result, QString& error) override
    {
        calls.append(Call { method, params });
        received.append({ result, error });
        Answer a;
        if (handlers.contains(method))
            a = handlers.value(method)(params);
        else if (answers.contains(method))
            a = answers.value(method);
        else
            a = Answer { -1, QString(), QStringLiteral("no scripted answer for ") + method };
        result = a.result;
        error = a.error;
        return a.outcome;
    }
    int formGrant(const QString& windowName) override
    {
        grantAsked.append(windowName);
        return grants.value(windowName, 0);
    }
    int dictionary(const QString& name, QStringList& codes, QStringList& captions) override
    {
        const auto it = dictionaries.constFind(name);
        if (it == dictionaries.constEnd())
            return 0;
        codes = it->first;
        captions = it->second;
        return static_cast<int>(codes.size());
    }
    double databaseDate() override { return date; }

    QList<Call> calls;
    // What `result` and `error` held when each call arrived.
    QList<std::pair<QString, QString>> received;
    QHash<QString, Answer> answers;
    QHash<QString, std::function<Answer(const QString&)>> handlers;
    QHash<QString, int> grants;
    QStringList grantAsked;
    QHash<QString, std::pair<QStringList, QStringList>> dictionaries;
    double date = 0;

private:
    BusinessService* m_previous;
};
