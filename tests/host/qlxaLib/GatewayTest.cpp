/*
 * Checks the calls through which a function module reaches the host's business service:
 * BussinessMethod in its forms and GetFormGrantFunc. A ScriptedBusinessService plays the service:
 * it is in use as soon as it is constructed, gives prepared answers and records what it was asked.
 * It lives inside a single test, because others expect to find no service installed. Throughout, a
 * negative outcome is a failure with an error text and no result, while zero or more is a success.
 */
#include "module/host/Dllinterface.h"

#include "host/qlxaLib/BusinessGateway.h"
#include "platform/core/Gbk.h"
#include "support/ScriptedBusinessService.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <stdexcept>

namespace {

TEST(BussinessMethod, WithoutAServiceFailsCleanly)
{
    // The precondition of this test: a service left over from another one would answer the call.
    ASSERT_EQ(BusinessGateway::service(), nullptr);
    // Both outputs start with old text, so that one left untouched is noticed.
    Variant result(QStringLiteral("stale"));
    QString error = QStringLiteral("stale");

    const int outcome
        = BussinessMethod(QStringLiteral("KMSXWH_List"), QStringLiteral("<param/>"), result, error);

    EXPECT_LT(outcome, 0);
    EXPECT_TRUE(result.isEmpty());
    // The message has to name the method that was called as well as the missing service.
    EXPECT_TRUE(error.contains(QStringLiteral("KMSXWH_List"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("业务服务"))) << error.toStdString();
}

TEST(BussinessMethod, ServiceReceivesMethodAndParametersWithClearedOutputs)
{
    ScriptedBusinessService service;
    // 7 rather than 0 shows that the service's own number is handed through on success.
    service.answer(QStringLiteral("KMSXWH_Add_cg"), 7, QStringLiteral("<ok/>"));
    Variant result(QStringLiteral("stale"));
    QString error = QStringLiteral("stale");
    // The "&amp;" must arrive as written: the parameters are passed on as text, neither decoded
    // nor escaped once more.
    const QString params = QStringLiteral("<Params l_ywlb=\"1\" vc_km=\"甲&amp;乙\"/>");

    const qint64 outcome = BussinessMethod(QStringLiteral("KMSXWH_Add_cg"), params, result, error);

    EXPECT_EQ(outcome, 7);
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls[0].method, QStringLiteral("KMSXWH_Add_cg"));
    EXPECT_EQ(service.calls[0].params, params);
    // What the service found in the two outputs when it was called: the old text had to be cleared
    // before the call, not after it.
    EXPECT_EQ(service.received[0].first, QString());
    EXPECT_EQ(service.received[0].second, QString());
    EXPECT_EQ(result, Variant(QStringLiteral("<ok/>")));
    EXPECT_EQ(error, QString());
}

TEST(BussinessMethod, ByteStringOverloadDecodesCodePage936)
{
    ScriptedBusinessService service;
    service.answer(QStringLiteral("KMSXWH_Item"), 0, QStringLiteral("<xml/>"));
    Variant result;
    QString error;
    const QString params = QStringLiteral("<Params vc_mc=\"股票买入\"/>");

    // The parameters go in as GBK bytes and must reach the service as the same Unicode text.
    // Decoded as UTF-8, the Chinese name would not survive.
    EXPECT_EQ(BussinessMethod(QByteArray("KMSXWH_Item"), Gbk::fromUnicode(params), result, error), 0);
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls[0].method, QStringLiteral("KMSXWH_Item"));
    EXPECT_EQ(service.calls[0].params, params);
    EXPECT_EQ(result, Variant(QStringLiteral("<xml/>")));
}

TEST(BussinessMethod, FailureReportsTheServiceTextAndNoResult)
{
    ScriptedBusinessService service;
    // The service gives a partial result along with its failure; the caller must not get to see
    // it.
    service.answer(
        QStringLiteral("KMSXWH_Del_cg"), -5, QStringLiteral("<partial/>"), QStringLiteral("记录已不存在"));
    Variant result;
    QString error;

    // The service's own negative number comes back unchanged.
    EXPECT_EQ(BussinessMethod(QStringLiteral("KMSXWH_Del_cg"), QString(), result, error), -5);
    EXPECT_EQ(error, QStringLiteral("记录已不存在"));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(service.calls[0].params, QString());
}

TEST(BussinessMethod, ServiceThatThrowsIsReportedAsAFailure)
{
    ScriptedBusinessService service;
    // The return type is spelled out because the body only throws, and the lambda would otherwise
    // be taken to return void.
    service.answerWith(QStringLiteral("KMSXWH_List"), [](const QString&) -> ScriptedBusinessService::Answer {
        throw std::runtime_error("disk I/O error");
    });
    Variant result;
    QString error;

    // The exception must not leave the call. Only the sign of the outcome is laid down here, not
    // its value.
    EXPECT_LT(BussinessMethod(QStringLiteral("KMSXWH_List"), QString(), result, error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("disk I/O error"))) << error.toStdString();
}

// The UTF-8 form of the call answers what the wide-string one does: the
// service's text as UTF-8 on success, and on any failure no result at all.
TEST(BussinessMethod, Utf8ResultAnswersTheTextOrNothingOnFailure)
{
    ScriptedBusinessService service;
    service.answer(QStringLiteral("KMSXWH_List"), 0, QStringLiteral("<xml vc_mc='股票'/>"));
    service.answer(
        QStringLiteral("KMSXWH_Item"), -5, QStringLiteral("<partial/>"), QStringLiteral("记录已不存在"));
    service.answerWith(
        QStringLiteral("KMSXWH_Del_cg"), [](const QString&) -> ScriptedBusinessService::Answer {
            throw std::runtime_error("disk I/O error");
        });
    struct Case
    {
        const char* method;
        bool succeeds;
        QByteArray result;
        QString error;
    };
    // One method for each way a call can end: a result, a negative answer and an exception.
    const Case cases[] = {
        { "KMSXWH_List", true, QStringLiteral("<xml vc_mc='股票'/>").toUtf8(), QString() },
        { "KMSXWH_Item", false, QByteArray(), QStringLiteral("记录已不存在") },
        { "KMSXWH_Del_cg", false, QByteArray(), QStringLiteral("disk I/O error") },
    };
    for (const Case& c : cases) {
        QByteArray result = "stale";
        QString error = QStringLiteral("stale");
        const int outcome
            = BussinessMethodUtf8(QString::fromUtf8(c.method), QStringLiteral("<param/>"), result, error);
        EXPECT_EQ(outcome >= 0, c.succeeds) << c.method;
        EXPECT_EQ(result, c.result) << c.method;
        // The expected text only has to be contained, so a failure may say more around it, but its
        // error must not be empty. For the success row the expected text is empty, which any
        // string contains.
        EXPECT_TRUE(error.contains(c.error) && (c.succeeds || !error.isEmpty())) << error.toStdString();
    }
    // All three calls reached the service, the one that threw included.
    EXPECT_EQ(service.calls.size(), 3);
}

TEST(GetFormGrantFunc, AsksTheServiceByTheWindowsName)
{
    QWidget form;
    form.setObjectName(QStringLiteral("FrmKMSXWH_Container"));
    // winId() makes the native window if there is none yet. The handle is all that the call gets,
    // and the object name has to be found from it.
    const WId handle = form.winId();

    EXPECT_EQ(GetFormGrantFunc(handle), 0) << "no service installed";

    ScriptedBusinessService service;
    service.grants.insert(QStringLiteral("FrmKMSXWH_Container"), 3);
    EXPECT_EQ(GetFormGrantFunc(handle), 3);
    // One entry only: the service was asked once, by the object name and not by the handle.
    EXPECT_EQ(service.grantAsked, QStringList { QStringLiteral("FrmKMSXWH_Container") });
    // A handle of 0 belongs to no window and gives no rights, even with a service installed.
    EXPECT_EQ(GetFormGrantFunc(0), 0);
}

} // namespace
