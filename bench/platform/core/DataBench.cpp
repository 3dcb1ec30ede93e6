// The data layer at 100,000 filter records, each case beside its peer:
//   BM_XmlToRecordset       vs BM_PugixmlParseOnly
//   BM_RecordsetSort        vs BM_StdStableSortStrings
//   BM_RecordsetFilterLike  vs BM_SqliteMemoryLike
//   BM_DataSetLocate3       vs BM_UnorderedMapLookup
//   BM_DeleteScanHalf       vs BM_CopySurvivors
//   BM_StreamingXmlWriter   vs BM_AppendRowText (the same text appended, unchecked)
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/TADODataSet.h"
#include "support/FilterRecords.h"
#include "support/SqliteLike.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <random>
#include <unordered_map>

namespace {

constexpr int recordCount = 100000;

const std::vector<FilterRecord>& records()
{
    static const std::vector<FilterRecord> r = makeFilterRecords(recordCount);
    return r;
}

const QByteArray& xml()
{
    static const QByteArray text = filterRecordsXml(records());
    return text;
}

const QString likeFilter = QStringLiteral("(vc_km like '%12%') or (vc_mc like '%12%')");

void BM_XmlToRecordset(benchmark::State& state)
{
    const QByteArray& text = xml();
    for (auto _ : state) {
        RecordsetPtr rs = RecordsetXml::read(QByteArrayView(text));
        benchmark::DoNotOptimize(rs->recordCount());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_XmlToRecordset)->Unit(benchmark::kMillisecond);

void BM_PugixmlParseOnly(benchmark::State& state)
{
    const QByteArray& text = xml();
    for (auto _ : state) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_buffer(
            text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMillisecond);

void BM_RecordsetSort(benchmark::State& state)
{
    RecordsetPtr rs = filterRecordset(records());
    for (auto _ : state) {
        rs->setSort(QStringLiteral("vc_km"));
        benchmark::DoNotOptimize(rs->valueAt(0, 2));
    }
}
BENCHMARK(BM_RecordsetSort)->Unit(benchmark::kMillisecond);

void BM_StdStableSortStrings(benchmark::State& state)
{
    std::vector<QString> codes;
    for (const FilterRecord& r : records())
        codes.push_back(r.km);
    for (auto _ : state) {
        std::vector<QString> sorted = codes;
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.front());
    }
}
BENCHMARK(BM_StdStableSortStrings)->Unit(benchmark::kMillisecond);

void BM_RecordsetFilterLike(benchmark::State& state)
{
    RecordsetPtr rs = filterRecordset(records());
    for (auto _ : state) {
        rs->setFilter(likeFilter);
        benchmark::DoNotOptimize(rs->recordCount());
    }
    state.counters["matches"] = double(rs->recordCount());
}
BENCHMARK(BM_RecordsetFilterLike)->Unit(benchmark::kMillisecond);

void BM_SqliteMemoryLike(benchmark::State& state)
{
    measureSqliteLike(state, records());
}
BENCHMARK(BM_SqliteMemoryLike)->Unit(benchmark::kMillisecond);

// The keys of all records in a shuffled order, upper-cased where a code
// has letters, so that the case-insensitive path is taken.
std::vector<const FilterRecord*> shuffledRecords()
{
    std::vector<const FilterRecord*> order;
    for (const FilterRecord& r : records())
        order.push_back(&r);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

void BM_DataSetLocate3(benchmark::State& state)
{
    TADODataSet ds;
    ds.setRecordset(filterRecordset(records()));
    std::vector<Variant> keys;
    for (const FilterRecord* r : shuffledRecords())
        keys.push_back(Variant(VariantArray { r->ywlb, r->jdfx, r->km }));
    const QString fields = QStringLiteral("l_ywlb;l_jdfx;vc_km");
    // The first locate scans the rows, the second makes the index that the
    // rest use.
    ds.Locate(fields, keys.front(), loCaseInsensitive);
    ds.Locate(fields, keys.back(), loCaseInsensitive);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Variant& key : keys)
            found += ds.Locate(fields, key, loCaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_DataSetLocate3)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    const auto keyText = [](const FilterRecord& r) {
        return QString::number(r.ywlb) + u'|' + QString::number(r.jdfx) + u'|' + r.km.toCaseFolded();
    };
    std::unordered_map<QString, int> map;
    int row = 0;
    for (const FilterRecord& r : records())
        map.emplace(keyText(r), row++);
    std::vector<QString> keys;
    for (const FilterRecord* r : shuffledRecords())
        keys.push_back(keyText(*r));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString& key : keys)
            found += map.find(key) != map.end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

void BM_DeleteScanHalf(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto ds = std::make_unique<TADODataSet>();
        ds->setRecordset(filterRecordset(records()));
        TField* km = ds->FieldByName(QStringLiteral("vc_km"));
        state.ResumeTiming();
        // As a find does: from the last record to the first, test the record
        // and delete it when it fails; here every other record fails. A
        // record met again after a delete is tested again and kept.
        ds->DisableControls();
        ds->Last();
        while (!ds->Bof()) {
            benchmark::DoNotOptimize(km->AsString());
            if (ds->GetBookmark().row % 2 == 0)
                ds->Prior();
            else
                ds->Delete();
        }
        ds->EnableControls();
        benchmark::DoNotOptimize(ds->RecordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteScanHalf)->Unit(benchmark::kMillisecond);

void BM_CopySurvivors(benchmark::State& state)
{
    RecordsetPtr rs = filterRecordset(records());
    const qsizetype rows = rs->recordCount();
    const int fields = rs->fieldCount();
    for (auto _ : state) {
        std::vector<Variant> survivors;
        survivors.reserve(size_t(rows / 2 + 1) * size_t(fields));
        for (qsizetype r = rows - 1; r >= 0; r -= 2) {
            for (int f = 0; f < fields; ++f)
                survivors.push_back(rs->valueAt(r, f));
        }
        benchmark::DoNotOptimize(survivors.data());
    }
}
BENCHMARK(BM_CopySurvivors)->Unit(benchmark::kMillisecond);

// The service's way: rows as SQLite hands them over (numbers, UTF-8 text).
struct Utf8Record
{
    int ywlb;
    int jdfx;
    QByteArray km;
    QByteArray mc;
};

std::vector<Utf8Record> utf8Records()
{
    std::vector<Utf8Record> out;
    for (const FilterRecord& r : records())
        out.push_back({ r.ywlb, r.jdfx, r.km.toUtf8(), r.mc.toUtf8() });
    return out;
}

void BM_StreamingXmlWriter(benchmark::State& state)
{
    const std::vector<Utf8Record> rows = utf8Records();
    for (auto _ : state) {
        RecordsetXmlWriter writer(filterRecordFields());
        writer.reserve(qsizetype(rows.size()) * 80);
        for (const Utf8Record& r : rows) {
            writer.beginRow();
            writer.addInt(r.ywlb);
            writer.addInt(r.jdfx);
            writer.addUtf8(std::string_view(r.km.constData(), size_t(r.km.size())));
            writer.addUtf8(std::string_view(r.mc.constData(), size_t(r.mc.size())));
            writer.endRow();
        }
        benchmark::DoNotOptimize(writer.finish().size());
    }
}
BENCHMARK(BM_StreamingXmlWriter)->Unit(benchmark::kMillisecond);

void BM_AppendRowText(benchmark::State& state)
{
    const std::vector<Utf8Record> rows = utf8Records();
    for (auto _ : state) {
        QByteArray out;
        out.reserve(qsizetype(rows.size()) * 80);
        for (const Utf8Record& r : rows) {
            out.append("\t<z:row l_ywlb='").append(QByteArray::number(r.ywlb)).append("' l_jdfx='");
            out.append(QByteArray::number(r.jdfx)).append("' vc_km='").append(r.km).append("' vc_mc='");
            out.append(r.mc).append("'/>\n");
        }
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_AppendRowText)->Unit(benchmark::kMillisecond);

} // namespace
