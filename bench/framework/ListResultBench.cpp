// The module's way from the list method's answer to the open data set, at
// 100,000 and 1,000,000 filter records, hierarchical and all-distinct:
//   BM_ListResultToRecordset vs BM_PugixmlParseOnly (the same document):
//     "KMSXWH_List" through the gateway, its UTF-8 answer read into a record
//     set and the data set opened on it, as the record list refreshes;
//   BM_CodePageXmlToRecordSet vs BM_DecodeCodePageOnly: a caller of the
//     code-page 936 form (XmlToRecordSet), beside decoding the same bytes to
//     text with the converter alone.
// The service answers a text made beforehand: what building it costs is
// bench_host's BM_ServiceList.

#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/BusinessService.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "module/host/Psadodb.h"
#include "platform/core/Gbk.h"
#include "platform/core/data/TADODataSet.h"
#include "support/FilterRecords.h"

#include <QStringDecoder>

#include <benchmark/benchmark.h>

#include <map>

namespace {

struct Documents
{
    QByteArray utf8;
    QByteArray gbk;
};

const Documents& documentsOf(const RecordSample& sample)
{
    static std::map<std::string, Documents> made;
    Documents& d = made[sample.suffix()];
    if (d.utf8.isEmpty()) {
        d.utf8 = filterRecordsXml(sample.records());
        d.gbk = Gbk::fromUnicode(QString::fromUtf8(d.utf8));
    }
    return d;
}

// Answers "KMSXWH_List" with a document made beforehand, as the service
// hands its text over.
class ListAnswer final : public BusinessService
{
public:
    explicit ListAnswer(QByteArray utf8) : m_utf8(std::move(utf8)) { BusinessGateway::install(this); }
    ~ListAnswer() override { BusinessGateway::uninstall(); }

    qint64 call(const QString&, const QString&, QString& result, QString&) override
    {
        result = QString::fromUtf8(m_utf8);
        return 0;
    }
    qint64 callUtf8(const QString&, const QString&, QByteArray& result, QString&) override
    {
        result = m_utf8;
        return 0;
    }
    int formGrant(const QString&) override { return 3; }
    int dictionary(const QString&, QStringList&, QStringList&) override { return 0; }
    double databaseDate() override { return 0; }

private:
    QByteArray m_utf8;
};

void BM_ListResultToRecordset(benchmark::State& state, const RecordSample& sample)
{
    const Documents& documents = documentsOf(sample);
    ListAnswer service(documents.utf8);
    const QString params = KmsxwhMethods::buildParams(
        KmsxwhMethods::Method::List, { QStringLiteral("1"), QStringLiteral("股票买入") });
    for (auto _ : state) {
        TADODataSet dataSet;
        RecordsetPtr recordset;
        if (!KmsxwhMethods::LoadList(params, recordset)) {
            state.SkipWithError("the list did not load");
            break;
        }
        dataSet.setRecordset(recordset);
        benchmark::DoNotOptimize(dataSet.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * documents.utf8.size());
}

void BM_PugixmlParseOnly(benchmark::State& state, const RecordSample& sample)
{
    measurePugixmlParse(state, documentsOf(sample).utf8);
}

void BM_CodePageXmlToRecordSet(benchmark::State& state, const RecordSample& sample)
{
    const QByteArray& gbk = documentsOf(sample).gbk;
    for (auto _ : state) {
        RecordsetPtr recordset;
        XmlToRecordSet(gbk.constData(), recordset);
        benchmark::DoNotOptimize(recordset->recordCount());
    }
    state.SetBytesProcessed(state.iterations() * gbk.size());
}

void BM_DecodeCodePageOnly(benchmark::State& state, const RecordSample& sample)
{
    const QByteArray& gbk = documentsOf(sample).gbk;
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    for (auto _ : state) {
        const QString text = decoder.decode(gbk);
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * gbk.size());
}

const bool registered = [] {
    registerPair(
        "BM_ListResultToRecordset", BM_ListResultToRecordset, "BM_PugixmlParseOnly", BM_PugixmlParseOnly);
    registerPair("BM_CodePageXmlToRecordSet", BM_CodePageXmlToRecordSet, "BM_DecodeCodePageOnly",
        BM_DecodeCodePageOnly);
    return true;
}();

} // namespace
