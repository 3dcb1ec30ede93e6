#include "support/FilterRecords.h"

#include "platform/core/data/RecordsetXml.h"

#include <algorithm>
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

std::vector<FilterRecord> makeFilterRecords(int count, unsigned seed)
{
    std::mt19937 random(seed);
    // Account codes: first level, second level (two more digits) and third
    // level (two more), about 7,000 in all.
    std::vector<QString> codes;
    for (int top : topAccounts) {
        codes.push_back(QString::number(top));
        const int subs = 1 + int(random() % 12);
        for (int s = 1; s <= subs; ++s) {
            const QString second
                = QString::number(top) + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
            codes.push_back(second);
            const int thirds = int(random() % 9);
            for (int t = 1; t <= thirds; ++t)
                codes.push_back(second + QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0')));
        }
    }
    std::sort(codes.begin(), codes.end());
    const int perKey = std::max(1, std::min(int(codes.size()), 400));
    std::vector<FilterRecord> records;
    records.reserve(size_t(count));
    for (int ywlb = 1; int(records.size()) < count; ++ywlb) {
        const QString mc = QString::fromUtf8(categoryWords[(ywlb - 1) % std::size(categoryWords)])
            + QString::fromUtf8(actionWords[(ywlb * 7) % std::size(actionWords)])
            + (ywlb > 90 ? QString::number(ywlb) : QString());
        for (int jdfx = 0; jdfx <= 5 && int(records.size()) < count; ++jdfx) {
            std::vector<QString> chosen;
            std::sample(codes.begin(), codes.end(), std::back_inserter(chosen), size_t(perKey), random);
            for (const QString& km : chosen) {
                if (int(records.size()) == count)
                    break;
                records.push_back({ ywlb, jdfx, km, mc });
            }
        }
    }
    return records;
}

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
