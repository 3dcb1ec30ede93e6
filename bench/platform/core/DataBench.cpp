// The data layer at 100,000 and 1,000,000 filter records, hierarchical and
// all-distinct (see FilterRecords.h), each case beside its peer:
//   BM_XmlToRecordset       vs BM_PugixmlParseOnly (the same UTF-8 document)
//   BM_RecordsetSort        vs BM_CollatorKeysStableSortCodes (by the account code)
//                           and BM_StdStableSortStrings (the same in code units)
//   BM_RecordsetSort2       vs BM_CollatorKeysStableSortPairs (direction descending, code)
//                           and BM_StdStableSortPairs (the same in code units)
//   BM_RecordsetFilterLike  vs BM_SqliteMemoryLike ("%12%" on code or name)
//   BM_DataSetLocate3       vs BM_StructKeyMapLookup (every key, caseless)
//   BM_DataSetLocatePartial vs BM_StartsWithScan (a caseless code prefix)
//   BM_DeleteScanHalf       vs BM_CopySurvivors
//   BM_StreamingXmlWriter   vs BM_AppendRowText (the same text appended, unchecked)
//   BM_GbkFromUnicode       vs BM_EncodeWholeText (the document's text to code page 936)
//   BM_GbkToUnicode         vs BM_DecodeWholeText (and back), each peer the converter
//                              over the whole text at once
#include "platform/core/Gbk.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/TADODataSet.h"
#include "support/CollatedSort.h"
#include "support/FilterRecords.h"
#include "support/SqliteLike.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string_view>
#include <unordered_map>

namespace {

// Builds the XML for a sample on first use and hands out the cached text after that, so parser and
// peer read the very same bytes. The suffix is the cache key, so two samples may share a suffix
// only if their records are the same. References stay valid as more samples are added, because
// std::map never moves its nodes.
const QByteArray& xmlOf(const RecordSample& sample)
{
    static std::map<std::string, QByteArray> made;
    QByteArray& text = made[sample.suffix()];
    if (text.isEmpty())
        text = filterRecordsXml(sample.records());
    return text;
}

const QString likeFilter = QStringLiteral("(vc_km like '%12%') or (vc_mc like '%12%')");

void BM_XmlToRecordset(benchmark::State& state, const RecordSample& sample)
{
    // Fetched before the loop, so making the document on a first call stays off the clock.
    const QByteArray& text = xmlOf(sample);
    for (auto _ : state) {
        RecordsetPtr rs = RecordsetXml::read(QByteArrayView(text));
        benchmark::DoNotOptimize(rs->recordCount());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_PugixmlParseOnly(benchmark::State& state, const RecordSample& sample)
{
    measurePugixmlParse(state, xmlOf(sample));
}

// One code per record in record order, duplicates kept, so that an index here is also a row number
// in the sample.
std::vector<QString> codesOf(const RecordSample& sample)
{
    std::vector<QString> codes;
    for (const FilterRecord& r : sample.records())
        codes.push_back(r.km);
    return codes;
}

// Times setSort for one expression over a record set that is loaded once. Only the sort itself and
// one read are on the clock.
void measureSort(benchmark::State& state, const RecordSample& sample, const QString& expression)
{
    RecordsetPtr rs = filterRecordset(sample.records());
    for (auto _ : state) {
        rs->setSort(expression);
        // Reading through the new order makes the result observable, and would also bring any
        // sorting put off until the first read into the measured time.
        benchmark::DoNotOptimize(rs->valueAt(0, 2));
        // The sort is cleared off the clock; otherwise the next iteration would ask for the
        // expression already in force and might measure no sorting at all.
        state.PauseTiming();
        rs->setSort(QString());
        state.ResumeTiming();
    }
}

void BM_RecordsetSort(benchmark::State& state, const RecordSample& sample)
{
    measureSort(state, sample, QStringLiteral("vc_km"));
}

void BM_StdStableSortStrings(benchmark::State& state, const RecordSample& sample)
{
    const std::vector<QString> codes = codesOf(sample);
    for (auto _ : state) {
        // std::stable_sort works in place, so each iteration needs a fresh unsorted copy. The copy
        // is timed, but QString shares its text, so it costs a reference count per string and not
        // the characters.
        std::vector<QString> sorted = codes;
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.front());
    }
}

void BM_CollatorKeysStableSortCodes(benchmark::State& state, const RecordSample& sample)
{
    CollatedTexts codes(codesOf(sample));
    measureCollatedSort(state, codes);
}

void BM_RecordsetSort2(benchmark::State& state, const RecordSample& sample)
{
    measureSort(state, sample, QStringLiteral("l_jdfx DESC, vc_km"));
}

void BM_StdStableSortPairs(benchmark::State& state, const RecordSample& sample)
{
    std::vector<std::pair<int, QString>> keys;
    for (const FilterRecord& r : sample.records())
        keys.emplace_back(r.jdfx, r.km);
    for (auto _ : state) {
        std::vector<std::pair<int, QString>> sorted = keys;
        // Direction descending, then code ascending by UTF-16 code unit: (5, "1101") comes before
        // (2, "1001"), which comes before (2, "1101").
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        benchmark::DoNotOptimize(sorted.front());
    }
}

// The two-key sort with collation: the sort keys are made again in each iteration, as part of the
// measured work, and the rows are then ordered by direction and key.
void BM_CollatorKeysStableSortPairs(benchmark::State& state, const RecordSample& sample)
{
    CollatedTexts codes(codesOf(sample));
    struct Item
    {
        int jdfx;
        // A view that does not own its bytes: the keys must stay where they are while the items
        // are in use. The vector of items ends with its iteration, before makeKeys runs again.
        std::string_view key;
        // Not compared: it says which record the item stands for, and records equal in both keys
        // keep their order because the sort is stable.
        int row;
    };
    const std::vector<FilterRecord>& records = sample.records();
    for (auto _ : state) {
        codes.makeKeys();
        std::vector<Item> sorted;
        sorted.reserve(codes.rows());
        for (size_t row = 0; row < codes.rows(); ++row)
            sorted.push_back({ records[row].jdfx, codes.keyOfRow(row), int(row) });
        // Sort keys are made to be compared byte by byte, and string_view compares char as
        // unsigned, so a plain less-than gives the collator's order without calling it again.
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const Item& a, const Item& b) { return a.jdfx != b.jdfx ? a.jdfx > b.jdfx : a.key < b.key; });
        benchmark::DoNotOptimize(sorted.front());
    }
}

void BM_RecordsetFilterLike(benchmark::State& state, const RecordSample& sample)
{
    RecordsetPtr rs = filterRecordset(sample.records());
    for (auto _ : state) {
        rs->setFilter(likeFilter);
        benchmark::DoNotOptimize(rs->recordCount());
    }
    // The filter of the last iteration is still set here, so this is the number of records that
    // pass it.
    state.counters["matches"] = double(rs->recordCount());
}

void BM_SqliteMemoryLike(benchmark::State& state, const RecordSample& sample)
{
    measureSqliteLike(state, sample.records());
}

// Every record's key in a shuffled order.
std::vector<const FilterRecord*> shuffledRecords(const RecordSample& sample)
{
    // The pointers aim into the sample's own records and copy nothing, so they hold only while the
    // sample keeps those records in place.
    std::vector<const FilterRecord*> order;
    for (const FilterRecord& r : sample.records())
        order.push_back(&r);
    // The fixed seed gives the same order on every call, so the data set and its peer look up the
    // same keys in the same sequence. Shuffling keeps the lookups from walking the rows in memory
    // order.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

// A key's text as a caller holds it: read from elsewhere (another record
// set, a typed value), so sharing no storage with what is searched. A
// shallow copy would let the compare find its own bytes already cached, or
// the very same pointer.
QString ownCopy(const QString& text)
{
    // The constructor from pointer and length copies the characters, where copying the QString
    // would only add a reference to the shared text.
    return QString(text.constData(), text.size());
}

void BM_DataSetLocate3(benchmark::State& state, const RecordSample& sample)
{
    TADODataSet ds;
    ds.setRecordset(filterRecordset(sample.records()));
    std::vector<Variant> keys;
    // The values in each key must stand in the order of the field names given to Locate below:
    // category, direction, code.
    for (const FilterRecord* r : shuffledRecords(sample))
        keys.push_back(Variant(VariantArray { r->ywlb, r->jdfx, ownCopy(r->km) }));
    const QString fields = QStringLiteral("l_ywlb;l_jdfx;vc_km");
    // The first locate scans the rows, the second makes the index that the
    // rest use.
    ds.Locate(fields, keys.front(), loCaseInsensitive);
    ds.Locate(fields, keys.back(), loCaseInsensitive);
    int found = 0;
    // One iteration is a full pass over the keys, so the time reported is for as many lookups as
    // there are records. The count starts again at 0 in each pass; as each key was taken from a
    // record, a complete pass finds them all.
    for (auto _ : state) {
        found = 0;
        for (const Variant& key : keys)
            found += ds.Locate(fields, key, loCaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// The peer's key. The code is folded before it is stored, so the plain memberwise comparison is
// already caseless.
struct RecordKey
{
    int ywlb;
    int jdfx;
    QString km; // case-folded
    bool operator==(const RecordKey&) const = default;
};

struct RecordKeyHash
{
    // Hashes the same three members that operator== compares, so equal keys get equal hashes; a
    // member added to one must be added to the other.
    size_t operator()(const RecordKey& k) const noexcept { return qHashMulti(0, k.ywlb, k.jdfx, k.km); }
};

void BM_StructKeyMapLookup(benchmark::State& state, const RecordSample& sample)
{
    std::unordered_map<RecordKey, int, RecordKeyHash> map;
    int row = 0;
    // emplace keeps the first row of a repeated key, while the row number still advances: if rows
    // 0 and 1 had equal keys, the map would hold 0, and the next record would still be row 2.
    for (const FilterRecord& r : sample.records())
        map.emplace(RecordKey { r.ywlb, r.jdfx, r.km.toCaseFolded() }, row++);
    std::vector<RecordKey> keys;
    // Both folding and copying are done before the clock runs. The copy is needed after folding
    // too, since folding a text that does not change can return the same shared string.
    for (const FilterRecord* r : shuffledRecords(sample))
        keys.push_back({ r->ywlb, r->jdfx, ownCopy(r->km.toCaseFolded()) });
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const RecordKey& key : keys)
            found += map.find(key) != map.end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// Prefixes to look for: the codes of a few records in the last tenth, which
// a scan from the start meets late, and one that no record has.
QStringList partialKeys(const RecordSample& sample)
{
    const std::vector<FilterRecord>& records = sample.records();
    QStringList keys;
    // For 100,000 records the steps are 2,000 apart, giving rows 98,000, 96,000, 94,000 and
    // 92,000. The sample needs at least 50 records: below that the first step is 0 and the index
    // falls one past the end.
    for (size_t i = 1; i <= 4; ++i)
        keys << records[records.size() - i * records.size() / 50].km.left(6);
    // A miss makes a scan read every code before it can give up.
    keys << QStringLiteral("X9");
    return keys;
}

void BM_DataSetLocatePartial(benchmark::State& state, const RecordSample& sample)
{
    TADODataSet ds;
    ds.setRecordset(filterRecordset(sample.records()));
    const QStringList keys = partialKeys(sample);
    const QString field = QStringLiteral("vc_km");
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString& key : keys) {
            // Puts the cursor back at the start, so that a search never begins from where the
            // previous key was found.
            ds.First();
            // Adding up record numbers, with 0 for a miss, makes the counter show which rows were
            // found and not just how many, to be held against the peer's sum.
            found += ds.Locate(field, Variant(key), loCaseInsensitive | loPartialKey) ? ds.RecNo() : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

void BM_StartsWithScan(benchmark::State& state, const RecordSample& sample)
{
    std::vector<QString> codes;
    for (const FilterRecord& r : sample.records())
        codes.push_back(r.km);
    const QStringList keys = partialKeys(sample);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString& key : keys) {
            const auto at = std::find_if(codes.begin(), codes.end(),
                [&](const QString& code) { return code.startsWith(key, Qt::CaseInsensitive); });
            // One is added to the index to count from 1 as record numbers do: a hit at index
            // 91,999 adds 92,000, and a hit on the very first code still differs from a miss.
            found += at == codes.end() ? 0 : int(at - codes.begin()) + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

void BM_DeleteScanHalf(benchmark::State& state, const RecordSample& sample)
{
    for (auto _ : state) {
        // The scan destroys its input, so each iteration gets a new data set, built off the clock.
        state.PauseTiming();
        auto ds = std::make_unique<TADODataSet>();
        ds->setRecordset(filterRecordset(sample.records()));
        TField* km = ds->FieldByName(QStringLiteral("vc_km"));
        state.ResumeTiming();
        // As a find does: from the last record to the first, test the record
        // and delete it when it fails; here every other record fails. A
        // record met again after a delete is tested again and kept.
        ds->DisableControls();
        ds->Last();
        // Row 0 is even and therefore kept, so the scan ends when Prior steps back past it. With
        // four rows, 3 is deleted, 2 kept, 1 deleted and 0 kept.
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
        // Freed while the clock is paused; left to the end of the scope, the destruction would be
        // timed.
        ds.reset();
        state.ResumeTiming();
    }
}

// The least that keeping half the rows can cost: copying the values of every second row into one
// block.
void BM_CopySurvivors(benchmark::State& state, const RecordSample& sample)
{
    RecordsetPtr rs = filterRecordset(sample.records());
    const qsizetype rows = rs->recordCount();
    const int fields = rs->fieldCount();
    for (auto _ : state) {
        std::vector<Variant> survivors;
        // Rounded up for an odd count: 5 rows copy rows 4, 2 and 0, which is 5 / 2 + 1 = 3. The
        // vector thus allocates once and never grows.
        survivors.reserve(size_t(rows / 2 + 1) * size_t(fields));
        for (qsizetype r = rows - 1; r >= 0; r -= 2) {
            for (int f = 0; f < fields; ++f)
                survivors.push_back(rs->valueAt(r, f));
        }
        benchmark::DoNotOptimize(survivors.data());
    }
}

// The service's way: rows as SQLite hands them over (numbers, UTF-8 text).
struct Utf8Record
{
    int ywlb;
    int jdfx;
    QByteArray km;
    QByteArray mc;
};

// Converted ahead of the loops, so neither the writer nor its peer pays for making UTF-8.
std::vector<Utf8Record> utf8Records(const RecordSample& sample)
{
    std::vector<Utf8Record> out;
    for (const FilterRecord& r : sample.records())
        out.push_back({ r.ywlb, r.jdfx, r.km.toUtf8(), r.mc.toUtf8() });
    return out;
}

void BM_StreamingXmlWriter(benchmark::State& state, const RecordSample& sample)
{
    const std::vector<Utf8Record> rows = utf8Records(sample);
    for (auto _ : state) {
        RecordsetXmlWriter writer(filterRecordFields());
        // The same 80 bytes a row that the peer reserves, so that a difference in buffer growth
        // does not decide the comparison.
        writer.reserve(qsizetype(rows.size()) * 80);
        for (const Utf8Record& r : rows) {
            // Values are passed without names, so the calls between beginRow and endRow must
            // follow the order of filterRecordFields.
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

// Writes the row lines only, with no header around them, and copies the texts as they are without
// looking for characters that need escaping.
void BM_AppendRowText(benchmark::State& state, const RecordSample& sample)
{
    const std::vector<Utf8Record> rows = utf8Records(sample);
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

QString textOf(const RecordSample& sample)
{
    return QString::fromUtf8(xmlOf(sample));
}

void BM_GbkFromUnicode(benchmark::State& state, const RecordSample& sample)
{
    const QString text = textOf(sample);
    for (auto _ : state)
        benchmark::DoNotOptimize(Gbk::fromUnicode(text).size());
    // Counts UTF-16 units of the input, as the peer does, so the two rates compare directly; the
    // decoding pair below counts GBK bytes instead.
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_EncodeWholeText(benchmark::State& state, const RecordSample& sample)
{
    const QString text = textOf(sample);
    // Stateless means nothing is carried from one call to the next, so one encoder can serve all
    // iterations. GBK is not among Qt's built-in encodings, so looking it up by name relies on a
    // Qt built with ICU.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    for (auto _ : state)
        benchmark::DoNotOptimize(QByteArray(encoder.encode(text)).size());
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_GbkToUnicode(benchmark::State& state, const RecordSample& sample)
{
    const QByteArray bytes = Gbk::fromUnicode(textOf(sample));
    for (auto _ : state)
        benchmark::DoNotOptimize(Gbk::toUnicode(bytes).size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeWholeText(benchmark::State& state, const RecordSample& sample)
{
    // Made with the same encoder as the input of the case above, so both sides decode identical
    // bytes.
    const QByteArray bytes = Gbk::fromUnicode(textOf(sample));
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    for (auto _ : state)
        benchmark::DoNotOptimize(QString(decoder.decode(bytes)).size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Initializing this constant runs the lambda during static initialization, which registers the
// cases before main starts the benchmarks. The value itself carries no meaning.
const bool registered = [] {
    registerPair("BM_XmlToRecordset", BM_XmlToRecordset, "BM_PugixmlParseOnly", BM_PugixmlParseOnly);
    // registerCase takes a list of peers: here one sorts by collation keys and the other by plain
    // code units, which shows what the language's order costs.
    registerCase("BM_RecordsetSort", BM_RecordsetSort,
        { { "BM_CollatorKeysStableSortCodes", BM_CollatorKeysStableSortCodes },
            { "BM_StdStableSortStrings", BM_StdStableSortStrings } });
    registerCase("BM_RecordsetSort2", BM_RecordsetSort2,
        { { "BM_CollatorKeysStableSortPairs", BM_CollatorKeysStableSortPairs },
            { "BM_StdStableSortPairs", BM_StdStableSortPairs } });
    registerPair(
        "BM_RecordsetFilterLike", BM_RecordsetFilterLike, "BM_SqliteMemoryLike", BM_SqliteMemoryLike);
    registerPair("BM_DataSetLocate3", BM_DataSetLocate3, "BM_StructKeyMapLookup", BM_StructKeyMapLookup);
    registerPair("BM_DataSetLocatePartial", BM_DataSetLocatePartial, "BM_StartsWithScan", BM_StartsWithScan);
    registerPair("BM_DeleteScanHalf", BM_DeleteScanHalf, "BM_CopySurvivors", BM_CopySurvivors);
    registerPair("BM_StreamingXmlWriter", BM_StreamingXmlWriter, "BM_AppendRowText", BM_AppendRowText);
    registerPair("BM_GbkFromUnicode", BM_GbkFromUnicode, "BM_EncodeWholeText", BM_EncodeWholeText);
    registerPair("BM_GbkToUnicode", BM_GbkToUnicode, "BM_DecodeWholeText", BM_DecodeWholeText);
    return true;
}();

} // namespace
