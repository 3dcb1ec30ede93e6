/*
 * Makes repeatable filter records in two shapes, hands them on as a record set or as XML, and
 * registers benchmarks over them. makeFilterRecords builds the rows from a fixed seed, and
 * filterRecordset and filterRecordsXml write each row's values in the order filterRecordFields
 * gives. RecordSample::records keeps what it has made for each count and shape, so that the cases
 * and peers of one sample can share the same rows. registerCase goes through recordSamples and
 * puts each case directly before its peers.
 */
#include "support/FilterRecords.h"

#include "platform/core/data/RecordsetXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

// First-level accounts of the standard chart, with the names the
// categories are built from.
const int topAccounts[] = { 1001, 1002, 1012, 1101, 1111, 1121, 1122, 1123, 1131, 1132, 1221, 1231, 1301,
    1302, 1303, 1321, 1401, 1403, 1501, 1502, 1503, 1511, 1531, 1601, 1602, 1603, 1701, 1801, 1811, 2001,
    2002, 2003, 2101, 2111, 2201, 2202, 2203, 2211, 2221, 2231, 2232, 2241, 2501, 2502, 2701, 4001, 4002,
    4101, 4103, 4104, 6001, 6011, 6021, 6051, 6061, 6101, 6111, 6301, 6401, 6402, 6403, 6411, 6421, 6601,
    6602, 6603, 6701, 6711, 6801, 6901 };

const char* const categoryWords[]
    = { "股票", "债券", "基金", "回购", "存款", "期货", "期权", "理财", "信托", "票据" };
const char* const actionWords[]
    = { "买入", "卖出", "申购", "赎回", "分红", "利息", "到期兑付", "融资", "融券" };

} // namespace

QList<FieldDef> filterRecordFields()
{
    return {
        { QStringLiteral("l_ywlb"), DataType::Integer, 10 },
        { QStringLiteral("l_jdfx"), DataType::Integer, 10 },
        { QStringLiteral("vc_km"), DataType::VarWChar, 0, 0, 20 },
        { QStringLiteral("vc_mc"), DataType::VarWChar, 0, 0, 60 },
    };
}

namespace {

// The hierarchical chart: under each first-level account, second, third and
// fourth levels of two digits each, depth first, so that the codes come
// sorted; stops at `wanted` codes.
std::vector<QString> chartCodes(size_t wanted, std::mt19937& random)
{
    std::vector<QString> codes;
    const auto level = [](const QString& parent, int n) {
        return parent + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // Branching widened until the chart has room for `wanted` codes.
    for (int width = 2 + int(std::cbrt(double(wanted) / double(std::size(topAccounts))));
         codes.size() < wanted; ++width) {
        // For 16,667 codes the 70 accounts start at width 2 + int(cbrt(238.1)) = 8, so each gets 1
        // to 8 second levels, and the levels below get 0 to 7 children. A chart that is too small
        // is thrown away and drawn again one wider, from where the generator stands.
        codes.clear();
        for (int top : topAccounts) {
            const QString first = QString::number(top);
            codes.push_back(first);
            for (int s = 1, subs = 1 + int(random() % unsigned(width)); s <= subs; ++s) {
                const QString second = level(first, s);
                codes.push_back(second);
                for (int t = 1, thirds = int(random() % unsigned(width)); t <= thirds; ++t) {
                    const QString third = level(second, t);
                    codes.push_back(third);
                    for (int u = 1, fourths = int(random() % unsigned(width)); u <= fourths; ++u)
                        codes.push_back(level(third, u));
                }
            }
        }
    }
    // The cut comes after the sort, so the lowest codes stay and the last accounts of the chart
    // may drop out.
    std::sort(codes.begin(), codes.end());
    codes.resize(std::min(codes.size(), wanted));
    return codes;
}

// The words step through lists of 10 and 9, so the pairs differ for the numbers 1 to 90: 1 gives
// "股票融资", 2 gives "债券利息".
QString categoryName(int ywlb)
{
    return QString::fromUtf8(categoryWords[(ywlb - 1) % std::size(categoryWords)])
        + QString::fromUtf8(actionWords[(ywlb * 7) % std::size(actionWords)]);
}

constexpr int categories = 10;
constexpr int directions = 6;

} // namespace

std::vector<FilterRecord> makeFilterRecords(int count, RecordShape shape)
{
    // The seed is fixed so that runs measure the same rows. How a distribution draws and how
    // std::shuffle mixes is left to the library, so Distinct records can differ between standard
    // libraries.
    std::mt19937 random(20240101);
    std::vector<FilterRecord> records;
    records.reserve(size_t(count));
    if (shape == RecordShape::Hierarchical) {
        // Each category lists its own part of the chart, in every direction.
        const std::vector<QString> codes = chartCodes(size_t((count + directions - 1) / directions), random);
        // For 100,000 records there are 16,667 codes and a part is 1,667, the tenth category
        // getting the last 1,664. Six directions of all codes would make 100,002 records, so the
        // count check ends the last block two short.
        const size_t part = (codes.size() + categories - 1) / categories;
        for (int ywlb = 1; int(records.size()) < count; ++ywlb) {
            const QString mc = categoryName(ywlb);
            const size_t from = std::min(codes.size(), size_t(ywlb - 1) * part);
            const size_t to = std::min(codes.size(), from + part);
            for (int jdfx = 0; jdfx < directions; ++jdfx) {
                for (size_t c = from; c < to && int(records.size()) < count; ++c)
                    records.push_back({ ywlb, jdfx, codes[c], mc });
            }
        }
        return records;
    }
    // Ten-digit codes, all different, sorted within each (category,
    // direction) block; each name carries its record's number.
    std::vector<qint64> numbers;
    // An eighth more numbers are drawn, 112,500 for 100,000 records, to make up for duplicates
    // taken out below.
    numbers.reserve(size_t(count) + size_t(count) / 8);
    std::uniform_int_distribution<qint64> digits(1000000000, 9999999999);
    while (numbers.size() < size_t(count) + size_t(count) / 8)
        numbers.push_back(digits(random));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // std::unique needs the numbers sorted, but the cut to `count` would then drop just the
    // highest ones, so they are shuffled first.
    std::shuffle(numbers.begin(), numbers.end(), random);
    numbers.resize(size_t(count));
    const int perBlock = std::max(1, (count + categories * directions - 1) / (categories * directions));
    for (int first = 0; first < count; first += perBlock) {
        const int last = std::min(count, first + perBlock);
        // Each block is sorted again by itself. All numbers have ten digits, so numeric order is
        // also the order of the codes as text.
        std::sort(numbers.begin() + first, numbers.begin() + last);
        // With 100,000 records a block holds 1,667 and the 60th the last 1,647. Block 13 is
        // category 1 + 13 / 6 = 3, direction 13 % 6 = 1.
        const int block = first / perBlock;
        const int ywlb = 1 + block / directions;
        for (int i = first; i < last; ++i)
            records.push_back({ ywlb, block % directions, QString::number(numbers[size_t(i)]),
                categoryName(ywlb) + QStringLiteral("明细") + QString::number(i + 1) });
    }
    return records;
}

// The row's number, counted from 0, makes the names differ even where category and code repeat.
// Appending also gives each record a string of its own where a category's records shared one.
std::vector<FilterRecord> withDistinctNames(std::vector<FilterRecord> records)
{
    for (size_t i = 0; i < records.size(); ++i)
        records[i].mc += records[i].km + u'-' + QString::number(i);
    return records;
}

RecordsetPtr filterRecordset(const std::vector<FilterRecord>& records)
{
    auto rs = Recordset::create(filterRecordFields());
    rs->reserve(qsizetype(records.size()));
    for (const FilterRecord& r : records)
        rs->addRowUnchecked({ Variant(r.ywlb), Variant(r.jdfx), Variant(r.km), Variant(r.mc) });
    rs->moveFirst();
    return rs;
}

QByteArray filterRecordsXml(const std::vector<FilterRecord>& records)
{
    RecordsetXmlWriter writer(filterRecordFields());
    writer.reserve(qsizetype(records.size()) * 80);
    for (const FilterRecord& r : records) {
        writer.beginRow();
        writer.addInt(r.ywlb);
        writer.addInt(r.jdfx);
        writer.addText(r.km);
        writer.addText(r.mc);
        writer.endRow();
    }
    return writer.finish();
}

std::string RecordSample::suffix() const
{
    // Counts other than these two share "_n", so two such samples of one shape would get the same
    // benchmark names.
    const char* size = count == 100000 ? "_100k" : count == 1000000 ? "_1M" : "_n";
    return std::string(size) + (shape == RecordShape::Hierarchical ? "/hierarchical" : "/distinct");
}

const std::vector<FilterRecord>& RecordSample::records() const
{
    // A std::map keeps its elements in place, so references handed out stay good as other samples
    // are added. Nothing locks the map: calls belong on one thread.
    static std::map<std::pair<int, RecordShape>, std::vector<FilterRecord>> made;
    auto [at, added] = made.try_emplace({ count, shape });
    if (added)
        at->second = makeFilterRecords(count, shape);
    return at->second;
}

const std::vector<RecordSample>& recordSamples()
{
    static const std::vector<RecordSample> samples { { 100000, RecordShape::Hierarchical },
        { 1000000, RecordShape::Hierarchical }, { 100000, RecordShape::Distinct },
        { 1000000, RecordShape::Distinct } };
    return samples;
}

// The lambdas run after this call has returned, so they hold the sample, the peer and the case's
// name by value.
void registerCase(const char* name, SampledBenchmark measure, std::initializer_list<SampledPeer> peers)
{
    for (const RecordSample& sample : recordSamples()) {
        const std::string suffix = sample.suffix();
        benchmark::RegisterBenchmark((name + suffix).c_str(), [measure, sample](benchmark::State& state) {
            measure(state, sample);
        })->Unit(benchmark::kMillisecond);
        for (const SampledPeer& peer : peers) {
            benchmark::RegisterBenchmark((peer.name + suffix).c_str(),
                [peer, sample, caseName = std::string(name)](benchmark::State& state) {
                    peer.measure(state, sample);
                    // Set after the measurement, so this label replaces one the measurement may
                    // have set.
                    labelPeerOf(state, caseName.c_str());
                })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void registerPair(const char* name, SampledBenchmark measure, const char* peerName, SampledBenchmark peer)
{
    registerCase(name, measure, { { peerName, peer } });
}

void labelPeerOf(benchmark::State& state, const char* caseName)
{
    state.SetLabel(std::string("peer of ") + caseName);
}

void measurePugixmlParse(benchmark::State& state, const QByteArray& utf8)
{
    for (auto _ : state) {
        // The tree is built and freed inside the loop, so the time covers both, and load_buffer's
        // copy of the constant input too.
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_buffer(
            utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
}
