#include "host/qlxaLib/BusinessGateway.h"

#include "host/qlxaLib/BusinessService.h"
#include "module/host/Dllinterface.h"
#include "platform/core/Gbk.h"
#include "platform/core/Library.h"

#include <QWidget>

#include <exception>

namespace {

BusinessService* g_service = nullptr;

} // namespace

namespace BusinessGateway {

BusinessService* install(BusinessService* service)
{
    BusinessService* previous = g_service;
    g_service = service;
    return previous;
}

void uninstall()
{
    g_service = nullptr;
}

BusinessService* service()
{
    return g_service;
}

} // namespace BusinessGateway

namespace {

// One call of the installed service through `call`, which answers the result
// in the caller's form; failures are answered as the gateway's own.
template<typename Result, typename Call>
qint64 callService(const QString& methodName, Result& result, QString& errorText, Call call)
{
    result = Result();
    errorText.clear();
    if (!g_service) {
        errorText = QStringLiteral("无法调用业务方法“%1”：宿主没有安装业务服务").arg(methodName);
        return BusinessGateway::kNoService;
    }
    // A service that throws instead of answering is reported like any other
    // failure: callers only look at the sign of the outcome.
    try {
        return call(*g_service);
    } catch (const std::exception& e) {
        result = Result();
        errorText = QStringLiteral("业务方法“%1”执行出错：%2").arg(methodName, QString::fromUtf8(e.what()));
        return BusinessGateway::kServiceFailed;
    }
}

} // namespace

qint64 BussinessMethod(const QString& methodName, const QString& params, Variant& result, QString& errorText)
{
    return callService(methodName, result, errorText, [&](BusinessService& service) {
        QString text;
        const qint64 outcome = service.call(methodName, params, text, errorText);
        if (outcome >= 0)
            result = Variant(text);
        return outcome;
    });
}

qint64 BussinessMethodUtf8(
    const QString& methodName, const QString& params, QByteArray& result, QString& errorText)
{
    return callService(methodName, result, errorText, [&](BusinessService& service) {
        const qint64 outcome = service.callUtf8(methodName, params, result, errorText);
        if (outcome < 0)
            result.clear();
        return outcome;
    });
}

qsizetype BussinessMethodGroup(const QString& methodName, const QStringList& params, bool stopAtFailure,
    QList<qint64>& outcomes, QStringList& errors)
{
    outcomes.clear();
    errors.clear();
    if (params.isEmpty())
        return 0;
    qsizetype ran = 0;
    QString error;
    const qint64 outcome = callService(methodName, ran, error, [&](BusinessService& service) -> qint64 {
        return qint64(service.callGroup(methodName, params, stopAtFailure, outcomes, errors));
    });
    if (outcome < 0 || outcomes.size() != qsizetype(outcome) || errors.size() != outcomes.size()) {
        // No service, or one that failed the group as a whole: nothing of it
        // was kept, which the caller hears as a failed first call.
        outcomes = { outcome < 0 ? outcome : BusinessGateway::kServiceFailed };
        errors = { error };
        return 1;
    }
    return qsizetype(outcome);
}

std::unique_ptr<BusinessBatches> BussinessMethodBatches(
    const QString& methodName, const QString& params, qsizetype batchRows, QString& errorText)
{
    std::unique_ptr<BusinessBatches> batches;
    QByteArray none;
    callService(methodName, none, errorText, [&](BusinessService& service) -> qint64 {
        batches = service.callInBatches(methodName, params, batchRows, errorText);
        return batches ? 0 : BusinessGateway::kServiceFailed;
    });
    return batches;
}

int GetFormGrantFunc(WId formHandle)
{
    if (!g_service || formHandle == 0)
        return 0;
    // Finds only widgets of this process; the rights are then looked up by the widget's object
    // name, not its window title.
    const QWidget* form = QWidget::find(formHandle);
    if (!form)
        return 0;
    try {
        return g_service->formGrant(form->objectName());
    } catch (const std::exception&) {
        // No answer means no rights.
        return 0;
    }
}

QString GetCurrentUserName()
{
    if (!g_service)
        return QString();
    try {
        const QString code = g_service->currentUser();
        QStringList codes;
        QStringList names;
        g_service->dictionary(QStringLiteral("用户列表"), codes, names);
        const qsizetype at = codes.indexOf(code);
        // Codes and names are parallel lists: a code found at position 2 takes names[2]. An
        // unknown code, a names list that is too short or an empty name falls back to the code
        // itself.
        return at >= 0 && at < names.size() && !names[at].isEmpty() ? names[at] : code;
    } catch (const std::exception&) {
        return QString();
    }
}

qint64 BussinessMethod(
    const QByteArray& methodName, const QByteArray& params, Variant& result, QString& errorText)
{
    return BussinessMethod(Gbk::toUnicode(methodName), Gbk::toUnicode(params), result, errorText);
}

void* GetLibProcAddress(const QString& dllName, const QString& procName)
{
    return Library::procAddress(dllName, procName.toUtf8().constData());
}
