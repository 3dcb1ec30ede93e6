// One keystroke in the record dialog's account code over a chart of 50,000
// accounts: the search by code prefix, name part and pinyin initials and the
// reading of the matches the drop-down shows, beside the same search as
// LIKE over an in-memory SQLite table of the same accounts, with a column of
// the names' initials (one reading per character) made beforehand.
//   BM_AccountLookupKeystroke50k vs BM_SqliteAccountLike50k
// Opening the chart as a tree (科目参照): the tree model made from the chart,
// set on a tree view and laid out, beside building a QStandardItemModel tree
// of the same accounts (code, name, leaf mark; parents found the same way),
// with no view at all.
//   BM_AccountReferenceOpen50k vs BM_StandardItemTree50k
// The chart is hierarchical: codes share their parents' prefixes and names
// their parents' words. The "Distinct" variants search a chart whose codes
// and names share nothing.

#include "kmsxwh/AccountChart.h"
#include "kmsxwh/AccountCompleter.h"
#include "kmsxwh/AccountTreeModel.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

namespace {

// Both charts aim at this size. The hierarchical one shares it out in whole numbers over 27 top
// accounts, 1,851 each, and so ends with 49,977.
constexpr int AccountCount = 50000;

// What a user types, one keystroke at a time: codes, initials and names (an
// input method commits Chinese one word at a time).
const QStringList& Keystrokes()
{
    // Made on the first call and kept, so the timed loops only read it. The seven words give an
    // entry for each of their prefixes, 26 in all ("1002" gives 1, 10, 100, 1002), and the five
    // Chinese entries bring the list to 31.
    static const QStringList keystrokes = [] {
        QStringList typed;
        for (const char* word : { "1002", "6021", "yhck", "gsyh", "yszk", "ZQ", "2202" }) {
            const QString text = QString::fromUtf8(word);
            for (qsizetype n = 1; n <= text.size(); ++n)
                typed << text.left(n);
        }
        typed << QStringLiteral("银行") << QStringLiteral("银行存款") << QStringLiteral("应收")
              << QStringLiteral("应收账款") << QStringLiteral("手续费");
        return typed;
    }();
    return keystrokes;
}

// Writes each parent before its children, with codes of 4, 6 and 9 digits: 1002, then 100201, then
// 100201001. The list therefore comes out in ascending code order without a sort.
std::vector<AccountChart::Account> HierarchicalChart()
{
    static const char* const top[][2] = { { "1001", "库存现金" }, { "1002", "银行存款" },
        { "1012", "其他货币资金" }, { "1021", "结算备付金" }, { "1101", "交易性金融资产" },
        { "1121", "应收票据" }, { "1122", "应收账款" }, { "1131", "应收股利" }, { "1132", "应收利息" },
        { "1221", "其他应收款" }, { "1501", "持有至到期投资" }, { "1503", "可供出售金融资产" },
        { "1511", "长期股权投资" }, { "2001", "短期借款" }, { "2202", "应付账款" },
        { "2211", "应付职工薪酬" }, { "2221", "应交税费" }, { "2241", "其他应付款" },
        { "3001", "清算资金往来" }, { "4001", "实收资本" }, { "6011", "利息收入" },
        { "6021", "手续费及佣金收入" }, { "6101", "公允价值变动损益" }, { "6111", "投资收益" },
        { "6411", "利息支出" }, { "6421", "手续费及佣金支出" }, { "6602", "管理费用" } };
    static const char* const second[]
        = { "工商银行", "建设银行", "招商银行", "农业银行", "中国银行", "交通银行", "上海", "深圳", "北京",
              "广州", "股票", "债券", "基金", "权证", "期货", "回购", "本金", "利息", "成本", "估值增值" };
    static const char* const third[] = { "人民币", "美元", "港币", "一级", "二级", "三级", "活期", "定期",
        "证券", "自营", "资管", "经纪", "华东", "华南", "华北", "西部", "东北", "中部", "网点", "营业部" };
    std::vector<AccountChart::Account> chart;
    // The share counts the top account itself, and made stops both inner loops at it. Eighteen
    // second-level accounts get all their hundred children (1 + 18 * 101 = 1,819), and the
    // nineteenth fills the remaining 32 places with itself and 31 children.
    const int perTop = AccountCount / int(std::size(top));
    for (const auto& [code, name] : top) {
        const QString topCode = QString::fromLatin1(code);
        const QString topName = QString::fromUtf8(name);
        chart.push_back({ topCode, topName });
        int made = 1;
        for (int i = 0; i < int(std::size(second)) && made < perTop; ++i) {
            // The zero padding keeps the codes of a level equally long and in numeric order;
            // unpadded, 10 would sort before 2.
            const QString code2 = topCode + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            const QString name2 = QString::fromUtf8(second[i]) + topName;
            chart.push_back({ code2, name2 });
            ++made;
            for (int j = 0; j < 100 && made < perTop; ++j) {
                // For i = 0 and j = 0 under 1002 this makes 100201001, 人民币工商银行银行存款. Both word
                // lists have 20 entries, so the names repeat after every 20 children of the same
                // parent.
                chart.push_back({ code2 + QStringLiteral("%1").arg(j + 1, 3, 10, QLatin1Char('0')),
                    QString::fromUtf8(third[j % std::size(third)])
                        + QString::fromUtf8(second[(i + j) % std::size(second)]) + QString::fromUtf8(name) });
                ++made;
            }
        }
    }
    return chart;
}

// Codes that share no prefix beyond chance and names of random common
// characters.
std::vector<AccountChart::Account> DistinctChart()
{
    const QString characters = QStringLiteral(
        "库存现金银行款工商建设招结算备付交易性融资产股票投成本公允价值变动债券基权证应收利息账据其他预买入返"
        "售持有至到期"
        "可供出长股减准固定无形短借职薪酬税费印花所得增卖回购清往来实盈余积年润未分配佣手续支管理损失");
    // The fixed seed gives the same chart in every run, so timings of different runs compare the
    // same work.
    std::mt19937 random(20240101);
    std::vector<AccountChart::Account> chart;
    for (int i = 0; i < AccountCount; ++i) {
        QString name;
        for (int n = 0; n < 4 + int(random() % 5); ++n)
            name += characters.at(int(random() % characters.size()));
        // Every code has eight digits, from 10000000 to 99999998, so none can be the proper prefix
        // of another and no account has a parent.
        chart.push_back({ QString::number(10000000 + random() % 89999999), name });
    }
    std::sort(chart.begin(), chart.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return chart;
}

// The chart is built before the loop, so its cost stays out of the timing. An iteration is one
// keystroke, and the list is walked round and round, which makes the reported time a mean over
// short and long inputs.
void MeasureLookup(benchmark::State& state, const std::vector<AccountChart::Account>& accounts)
{
    const AccountChart chart(accounts);
    const QStringList& keystrokes = Keystrokes();
    qsizetype next = 0;
    size_t shown = 0;
    for (auto _ : state) {
        const std::vector<int> matches = chart.search(keystrokes.at(next), AccountCompleter::kMaxShown);
        // The rows the drop-down shows: code and name of each match.
        for (int index : matches) {
            const AccountChart::Account& account = chart.at(index);
            benchmark::DoNotOptimize(account.code.constData());
            benchmark::DoNotOptimize(account.name.constData());
        }
        shown += matches.size();
        next = (next + 1) % keystrokes.size();
    }
    // Divided by the number of iterations, this gives the mean number of matches per keystroke.
    // Compare it with the peer's counter to see whether the two searches return similar amounts.
    state.counters["shown/keystroke"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}

// The initials of the first reading of each character, as a column to LIKE.
QString FirstInitials(const QString& name)
{
    QString initials;
    for (QChar c : name) {
        const Pinyin::LetterSet set = Pinyin::initials(c.unicode());
        int bit = 0;
        // The lowest set bit wins, bit 0 standing for a. A set holding c (bit 2) and z (bit 25)
        // gives c, so a search by z misses that character here.
        while (bit < 26 && !(set & (1u << bit)))
            ++bit;
        // A character with no letter in its set keeps its place in lower case, so the column has
        // one character for each of the name's.
        initials += bit < 26 ? QChar(u'a' + bit) : c.toLower();
    }
    return initials;
}

void MeasureSqliteLike(benchmark::State& state, const std::vector<AccountChart::Account>& accounts)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(
        db, "CREATE TABLE kmdm(vc_km TEXT PRIMARY KEY, vc_kmmc TEXT, vc_py TEXT)", nullptr, nullptr, nullptr);
    // One transaction around all inserts saves a commit per row while the table is filled.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kmdm VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    for (const AccountChart::Account& account : accounts) {
        const QByteArray code = account.code.toUtf8();
        const QByteArray name = account.name.toUtf8();
        const QByteArray initials = FirstInitials(account.name).toUtf8();
        // SQLITE_TRANSIENT has SQLite copy the text, as the byte arrays end with this turn of the
        // loop while the bindings outlast it.
        sqlite3_bind_text(insert, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, initials.constData(), int(initials.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // The two patterns that begin with % cannot be narrowed by an index, so names and initials are
    // tested row by row. LIKE ignores the case of ASCII letters by default, which lets the typed
    // ZQ match the lower-case initials. The limit is the same as for the chart search.
    sqlite3_prepare_v2(db,
        "SELECT vc_km, vc_kmmc FROM kmdm WHERE vc_km LIKE ?1 || '%' OR vc_kmmc LIKE '%' || ?1 || '%' "
        "OR vc_py LIKE '%' || ?1 || '%' ORDER BY vc_km LIMIT ?2",
        -1, &query, nullptr);
    // Converted before the loop, so the encoding is not timed. The vector must stay unchanged and
    // outlive the query, which is bound to its bytes without a copy.
    std::vector<QByteArray> typed;
    for (const QString& keystroke : Keystrokes())
        typed.push_back(keystroke.toUtf8());
    size_t next = 0;
    size_t shown = 0;
    for (auto _ : state) {
        sqlite3_bind_text(query, 1, typed[next].constData(), int(typed[next].size()), SQLITE_STATIC);
        sqlite3_bind_int(query, 2, AccountCompleter::kMaxShown);
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
            ++shown;
        }
        // A statement that has been stepped must be reset before it takes new bindings; without
        // this the next keystroke could not be bound.
        sqlite3_reset(query);
        next = (next + 1) % typed.size();
    }
    state.counters["shown/keystroke"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(query);
    sqlite3_close(db);
}

// Built once and shared by the benchmarks, since the library may call a benchmark function several
// times while it settles the number of iterations.
const std::vector<AccountChart::Account>& Hierarchical()
{
    static const std::vector<AccountChart::Account> chart = HierarchicalChart();
    return chart;
}

const std::vector<AccountChart::Account>& Distinct()
{
    static const std::vector<AccountChart::Account> chart = DistinctChart();
    return chart;
}

void BM_AccountLookupKeystroke50k(benchmark::State& state)
{
    MeasureLookup(state, Hierarchical());
}
void BM_SqliteAccountLike50k(benchmark::State& state)
{
    MeasureSqliteLike(state, Hierarchical());
}
void BM_AccountLookupKeystroke50kDistinct(benchmark::State& state)
{
    MeasureLookup(state, Distinct());
}
void BM_SqliteAccountLike50kDistinct(benchmark::State& state)
{
    MeasureSqliteLike(state, Distinct());
}

void MeasureReferenceOpen(benchmark::State& state, const std::vector<AccountChart::Account>& accounts)
{
    const AccountChart chart(accounts);
    QTreeView view;
    // With uniform heights the view can take one row's height for all instead of measuring every
    // row.
    view.setUniformRowHeights(true);
    view.resize(536, 325);
    for (auto _ : state) {
        // Made anew in each iteration, so building and destroying the model are both part of the
        // measured opening.
        AccountTreeModel model(chart);
        view.setModel(&model);
        // Lays the rows out at once; otherwise the view would put this off until events are
        // processed, and none are here.
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.indexAt(QPoint(10, 10)));
        // Takes the model off the view before it is destroyed at the end of the iteration.
        view.setModel(nullptr);
    }
}

// The plain way: one item per cell, each account appended under the open
// account whose code begins its code.
void MeasureStandardItemTree(benchmark::State& state, const std::vector<AccountChart::Account>& accounts)
{
    std::vector<const AccountChart::Account*> sorted;
    for (const AccountChart::Account& account : accounts)
        sorted.push_back(&account);
    // A prefix sorts before the longer codes that begin with it, so every parent comes before its
    // children, as the stack below requires. The pointers lead into accounts, which must not
    // change meanwhile.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->code < b->code; });
    for (auto _ : state) {
        QStandardItemModel model;
        model.setHorizontalHeaderLabels(
            { QStringLiteral("科目代码"), QStringLiteral("科目名称"), QStringLiteral("末级科目") });
        // The path of accounts that can still take children, outermost first.
        std::vector<std::pair<const QString*, QStandardItem*>> open;
        for (const AccountChart::Account* account : sorted) {
            // Drops what is not a proper prefix of the new code. After 1002, 100201 and 100201001,
            // the code 100202 removes the last two and lands under 1002. The length test keeps an
            // equal code from becoming a parent.
            while (!open.empty()
                && !(open.back().first->size() < account->code.size()
                    && account->code.startsWith(*open.back().first)))
                open.pop_back();
            // Every account starts out marked as a leaf and loses the mark when a child arrives.
            // The model owns the items once the row is appended.
            QList<QStandardItem*> row { new QStandardItem(account->code), new QStandardItem(account->name),
                new QStandardItem(QStringLiteral("√")) };
            if (open.empty()) {
                model.appendRow(row);
            } else {
                QStandardItem* parent = open.back().second;
                // A top-level item has no parent item, so its mark has to be fetched from the
                // model itself.
                parent->parent() ? parent->parent()->child(parent->row(), 2)->setText(QString())
                                 : model.item(parent->row(), 2)->setText(QString());
                parent->appendRow(row);
            }
            open.emplace_back(&account->code, row.first());
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_AccountReferenceOpen50k(benchmark::State& state)
{
    MeasureReferenceOpen(state, Hierarchical());
}
void BM_StandardItemTree50k(benchmark::State& state)
{
    MeasureStandardItemTree(state, Hierarchical());
}
// With codes of equal length the tree is flat: all 50,000 accounts are top-level rows.
void BM_AccountReferenceOpen50kDistinct(benchmark::State& state)
{
    MeasureReferenceOpen(state, Distinct());
}
void BM_StandardItemTree50kDistinct(benchmark::State& state)
{
    MeasureStandardItemTree(state, Distinct());
}

} // namespace

BENCHMARK(BM_AccountReferenceOpen50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemTree50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountReferenceOpen50kDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemTree50kDistinct)->Unit(benchmark::kMillisecond);
// Keystrokes are reported in microseconds, openings in milliseconds.
BENCHMARK(BM_AccountLookupKeystroke50k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteAccountLike50k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AccountLookupKeystroke50kDistinct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteAccountLike50kDistinct)->Unit(benchmark::kMicrosecond);
