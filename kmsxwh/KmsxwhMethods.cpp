/*
 * Sends the business methods' calls to the host's gateway and turns the answers into record sets,
 * counts and message boxes. The table specs, indexed by the enum, gives each call its name, its
 * parameter names and its way of reporting. Calls whose failure the user should see report it
 * through reportFailure, while lookups that may fail unseen ask the gateway directly and answer
 * false or nothing. Deletes and quiet adds go out as groups of documents, with one outcome read
 * per row. The one state that changes between calls is the chart kept in KeptAccounts.
 */
#include "kmsxwh/KmsxwhMethods.h"

#include "kmsxwh/AccountChart.h"
#include "kmsxwh/RecordVersions.h"
#include "module/host/Dllinterface.h"
#include "module/host/Psadodb.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qlwaitform.h"
#include "module/host/Qlwinutils.h"
#include "module/host/Qlxmloperate.h"
#include "platform/core/Gbk.h"
#include "platform/core/Variant.h"
#include "platform/core/data/Recordset.h"

namespace KmsxwhMethods {

namespace {

constexpr int kExclamation = 48;
constexpr int kStop = 16;
constexpr int kInformation = 64;

// The rows handed to the service at once in a batch: the service commits
// them in groups of its own bounds and answers how many it ran.
constexpr qsizetype kRowsPerGroup = 300;

// Values are matched to these names by position, so the order must be that of keyTexts. The three
// lists stand above specs because statics of one file are initialised in order, and specs copies
// them.
const QStringList keyNames { QStringLiteral("ywlb"), QStringLiteral("jdfx"), QStringLiteral("km") };
const QStringList saveNames { QStringLiteral("ywlb"), QStringLiteral("jdfx"), QStringLiteral("km"),
    QStringLiteral("old_jdfx"), QStringLiteral("old_km") };

const QStringList recordFields { QStringLiteral("l_ywlb"), QStringLiteral("l_jdfx"),
    QStringLiteral("vc_km") };

// The methods in the order of enum Method.
const MethodSpec specs[] = {
    { "KMSXWH_ywlbList", Overload::ByteStrings, nullptr, {},
        { QStringLiteral("l_bh"), QStringLiteral("vc_mc") }, "获取业务类别", kExclamation, true },
    { "KMSXWH_List", Overload::WideStrings, "<param/>", { QStringLiteral("ywlb"), QStringLiteral("ywlbmc") },
        recordFields + QStringList { QStringLiteral("vc_mc") }, "获取数据错误", kStop, true },
    { "KMSXWH_Item", Overload::WideStrings, "<Params/>", keyNames, recordFields, "获取单条记录", kExclamation,
        false },
    { "KMSXWH_Add_cg", Overload::WideStrings, "<param/>", saveNames, {}, "添加数据", kExclamation, false },
    { "KMSXWH_Edit_cg", Overload::WideStrings, "<param/>", saveNames, {}, "修改数据", kExclamation, false },
    { "KMSXWH_Del_cg", Overload::WideStrings, "<Params/>", keyNames, {}, "删除数据", kExclamation, false },
    { "KMSXWH_kmList", Overload::WideStrings, nullptr, {},
        { QStringLiteral("vc_km"), QStringLiteral("vc_kmmc") }, nullptr, 0, false },
};

// Stays silent in two cases: a method without a title, and an empty error where the method's row
// does not ask for a box. A delete that fails without a text shows nothing, while the list shows
// its box even then.
void reportFailure(const MethodSpec& method, const QString& error)
{
    if (!method.failureTitle || (error.isEmpty() && !method.reportEmptyError))
        return;
    qlMsgBox(error, QString::fromUtf8(method.failureTitle), method.failureStyle);
}

// One call through the gateway, unreported: `result` is cleared on failure.
qint64 invoke(const MethodSpec& m, const QString& params, Variant& result, QString& error)
{
    result = Variant();
    error.clear();
    // ByteStrings takes the parameters as GBK bytes, WideStrings as they are. Both answer through
    // the same result and error, so the callers need not know which one ran.
    const qint64 outcome = m.overload == Overload::ByteStrings
        ? BussinessMethod(QByteArray(m.name), Gbk::fromUnicode(params), result, error)
        : BussinessMethod(QString::fromUtf8(m.name), params, result, error);
    if (outcome < 0)
        result = Variant();
    return outcome;
}

} // namespace

// The enum value is the index, so specs needs one row per enumerator in the same order:
// Method::Del is 5, and specs[5] is KMSXWH_Del_cg.
const MethodSpec& spec(Method method)
{
    return specs[static_cast<int>(method)];
}

// A method without a starting document gets an empty text, and `values` and `start` are then
// ignored.
QString buildParams(Method method, const QStringList& values, const QString& start)
{
    const MethodSpec& m = spec(method);
    if (!m.document)
        return QString();
    TXMLOperator xml(start.isEmpty() ? QString::fromUtf8(m.document) : start);
    xml.SetElement(QString(), m.names, values, QString(), 0);
    return xml.DOMDocument().xml();
}

QStringList keyTexts(const Variant& nodeId)
{
    QStringList texts;
    for (qsizetype i = 0; i < 3; ++i)
        texts << (i < nodeId.count() ? nodeId.at(i).toString() : QString());
    return texts;
}

qint64 call(Method method, const QString& params, Variant& result, QString& error)
{
    const MethodSpec& m = spec(method);
    const qint64 outcome = invoke(m, params, result, error);
    if (outcome < 0)
        reportFailure(m, error);
    else
        // A notice that came with the result, such as rows left out.
        ShowNotice(method, error);
    return outcome;
}

void ShowNotice(Method method, const QString& notice)
{
    const MethodSpec& m = spec(method);
    // The style is the exclamation for every method, so a notice about the list does not look like
    // its failure, which uses kStop. A method without a title drops its notice.
    if (!notice.isEmpty() && m.failureTitle)
        qlMsgBox(notice, QString::fromUtf8(m.failureTitle), kExclamation);
}

bool callForRecords(Method method, const QString& params, RecordsetPtr& recordset, QString* notice)
{
    const MethodSpec& m = spec(method);
    QByteArray result;
    QString error;
    if (BussinessMethodUtf8(QString::fromUtf8(m.name), params, result, error) < 0) {
        reportFailure(m, error);
        return false;
    }
    UTF8XmlToRecordSet(result, recordset);
    if (notice)
        *notice = error;
    else
        ShowNotice(method, error);
    return true;
}

RecordsetPtr records(const Variant& result)
{
    RecordsetPtr recordset;
    UTF8XmlToRecordSet(result.toString().toUtf8(), recordset);
    return recordset;
}

const QStringList& directionNames()
{
    static const QStringList names { QStringLiteral("对应科目"), QStringLiteral("借方科目"),
        QStringLiteral("贷方科目"), QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"),
        QStringLiteral("减值损失科目") };
    return names;
}

QString describeRecord(
    const QString& category, int direction, const QString& code, const QString& accountName)
{
    // A code outside the list shows as its number, so 7 gives "股票买入 / 7 / 1002" instead of reading
    // past the names.
    const QString directionName = direction >= 0 && direction < directionNames().size()
        ? directionNames().at(direction)
        : QString::number(direction);
    const QString account = accountName.isEmpty() ? code : code + QLatin1Char(' ') + accountName;
    return category + QStringLiteral(" / ") + directionName + QStringLiteral(" / ") + account;
}

void LoadCategories(TqlComboBoxValue* box, CategoryListing listing)
{
    box->Clear();
    const MethodSpec& m = spec(Method::YwlbList);
    Variant result;
    QString error;
    // Uses invoke and not call, since call would show the notice in the WithoutZero case too.
    const qint64 outcome = invoke(m, QString(), result, error);
    if (outcome < 0)
        reportFailure(m, error);
    else if (listing == CategoryListing::All)
        ShowNotice(Method::YwlbList, error);
    if (outcome >= 0) {
        const RecordsetPtr categories = records(result);
        if (categories && categories->recordCount() > 0) {
            const QString& number = spec(Method::YwlbList).resultFields.at(0);
            const QString& name = spec(Method::YwlbList).resultFields.at(1);
            for (categories->moveFirst(); !categories->eof(); categories->moveNext()) {
                const QString value = categories->value(number).toString();
                if (listing == CategoryListing::WithoutZero && value == QStringLiteral("0"))
                    continue;
                box->AddItemValue(categories->value(name).toString(), value);
            }
        }
    }
    box->SetItemIndex(0);
}

bool LoadList(const QString& params, RecordsetPtr& recordset, QString* notice)
{
    return callForRecords(Method::List, params, recordset, notice);
}

std::unique_ptr<BusinessBatches> OpenList(const QString& params, qsizetype batchRows)
{
    const MethodSpec& m = spec(Method::List);
    QString error;
    std::unique_ptr<BusinessBatches> batches
        = BussinessMethodBatches(QString::fromUtf8(m.name), params, batchRows, error);
    // Covers only a failure to open the list; one that comes while its batches are read goes
    // through ReportListFailure.
    if (!batches)
        reportFailure(m, error);
    return batches;
}

void ReportListFailure(const QString& error)
{
    reportFailure(spec(Method::List), error);
}

bool LoadItem(const QStringList& key, RecordsetPtr& recordset)
{
    return callForRecords(Method::Item, buildParams(Method::Item, key), recordset);
}

bool RecordExists(const QStringList& key)
{
    QByteArray result;
    QString error;
    // The gateway is asked directly and not through LoadItem, because callForRecords would put up
    // a box for a failure or a notice.
    if (BussinessMethodUtf8(
            QString::fromUtf8(spec(Method::Item).name), buildParams(Method::Item, key), result, error)
        < 0)
        return false;
    RecordsetPtr record;
    UTF8XmlToRecordSet(result, record);
    return record && record->recordCount() > 0;
}

qint64 Save(Method method, const QString& params)
{
    Variant result;
    QString error;
    return call(method, params, result, error);
}

std::shared_ptr<const AccountChart> KeptAccounts()
{
    // The answer's text is the chart's whole content, so the same text is the
    // same chart, whoever changed the accounts meanwhile (another window,
    // another program, another user on the server); comparing it costs far
    // less than reading and indexing it again.
    static QByteArray keptAnswer;
    // Goes with keptAnswer: while a chart is kept between calls, keptAnswer is the text it was
    // read from. A chart that a caller still holds stays alive after a newer one replaces it here.
    static std::shared_ptr<const AccountChart> kept;
    const MethodSpec& m = spec(Method::AccountList);
    QByteArray answer;
    QString error;
    // A failed call leaves the kept chart in place, so a later answer with the same text still
    // finds it.
    if (BussinessMethodUtf8(QString::fromUtf8(m.name), QString(), answer, error) < 0)
        return nullptr;
    if (kept && answer == keptAnswer)
        return kept;
    // Dropped before the new text is read: if that lacks a needed field, the function returns with
    // nothing kept, and the next call reads its answer afresh.
    kept.reset();
    keptAnswer.clear();
    RecordsetPtr accounts;
    UTF8XmlToRecordSet(answer, accounts);
    const QStringList& fields = m.resultFields;
    if (!accounts || accounts->fieldIndex(fields.at(0)) < 0 || accounts->fieldIndex(fields.at(1)) < 0)
        return nullptr;
    std::vector<AccountChart::Account> chart;
    chart.reserve(size_t(accounts->recordCount()));
    for (accounts->moveFirst(); !accounts->eof(); accounts->moveNext())
        chart.push_back(
            { accounts->value(fields.at(0)).toString(), accounts->value(fields.at(1)).toString() });
    kept = std::make_shared<const AccountChart>(std::move(chart));
    keptAnswer = std::move(answer);
    return kept;
}

std::optional<AccountChart> LoadAccounts()
{
    const std::shared_ptr<const AccountChart> chart = KeptAccounts();
    if (!chart)
        return std::nullopt;
    return *chart;
}

std::optional<UsedAccounts> LoadUsedAccounts(const QString& category)
{
    QByteArray result;
    QString error;
    if (BussinessMethodUtf8(QString::fromUtf8(spec(Method::List).name),
            buildParams(Method::List, { category, QString() }), result, error)
        < 0)
        return std::nullopt;
    RecordsetPtr records;
    UTF8XmlToRecordSet(result, records);
    // No record set counts as not known, while a set without rows goes on to Read.
    if (!records)
        return std::nullopt;
    return UsedAccounts::Read(*records, category);
}

qint64 DeleteRows(const Variant& selects, const std::function<QString(const Variant&)>& versionOf,
    bool* stopped, bool* stale)
{
    const MethodSpec& m = spec(Method::Del);
    // The count in element 0 is held to the keys that follow it: with 4 elements in all, a count
    // of 5 becomes 3. An empty selection gives 0, and the loop below does not run.
    const qint64 rows
        = selects.count() > 0 ? qBound<qint64>(0, selects.at(0).toInt(), selects.count() - 1) : 0;
    // One document for all rows: each row overwrites the three names.
    TXMLOperator xml(QString::fromUtf8(m.document));
    WaitJob job(QStringLiteral("正在删除所选的记录..."), rows);
    qint64 deleted = 0;
    bool failed = false;
    QString error;
    // The version becomes a fourth name, and the values below get a fourth text in the same case,
    // so that both lists stay equally long.
    const QStringList names = versionOf ? m.names + QStringList { RecordVersions::name() } : m.names;
    qint64 outcome = 0;
    // The rows go to the service a group at a time, which it commits in few
    // transactions; cancel is seen between groups, each a fraction of a
    // second, and only rows the service committed count as deleted.
    while (!failed && deleted < rows && job.step(deleted)) {
        QStringList documents;
        // `deleted` is also the index of the next row, as rows are counted in order and the first
        // failure ends the loop. Of 700 rows the groups start at 0, 300 and 600 when each runs in
        // full; if the first runs only 120, the next starts at 120, whose key is element 121.
        for (qint64 row = deleted; row < rows && documents.size() < kRowsPerGroup; ++row) {
            const Variant& key = selects.at(row + 1);
            xml.SetElement(QString(), names,
                versionOf ? keyTexts(key) + QStringList { versionOf(key) } : keyTexts(key), QString(), 0);
            documents.append(xml.DOMDocument().xml());
        }
        QList<qint64> outcomes;
        QStringList errors;
        BussinessMethodGroup(QString::fromUtf8(m.name), documents, true, outcomes, errors);
        for (qsizetype i = 0; i < outcomes.size() && !failed; ++i) {
            if (outcomes.at(i) < 0) {
                failed = true;
                outcome = outcomes.at(i);
                error = errors.at(i);
            } else {
                ++deleted;
            }
        }
    }
    // The outcome is that of the failed row, -5 or -7 for a record gone or changed. A batch the
    // user cancelled has not failed and so is never stale.
    if (stale)
        *stale = failed && RecordVersions::isStale(outcome);
    // The window goes first, so that no box hides behind it.
    job.finish();
    const QString done = job.summary(QStringLiteral("已删除"), deleted);
    // The count goes to the caller's status bar; the box only carries what
    // the service said.
    if (failed)
        reportFailure(m, rows > 1 && !error.isEmpty() ? error + u'\n' + done : error);
    else if (job.shown())
        qlMsgBox(done, QStringLiteral("批量删除"), kInformation);
    // A cancel is no failure: `stopped` is false then, and only a return value below the number of
    // rows tells of it.
    if (stopped)
        *stopped = failed;
    return deleted;
}

QStringList AddQuietly(const QList<QStringList>& keys)
{
    const MethodSpec& m = spec(Method::Add);
    QStringList documents;
    // The two empty texts fill old_jdfx and old_km, since the add method takes the same five names
    // as the edit.
    for (const QStringList& key : keys)
        documents.append(buildParams(Method::Add, key + QStringList { QString(), QString() }));
    QList<qint64> outcomes;
    QStringList errors;
    BussinessMethodGroup(QString::fromUtf8(m.name), documents, false, outcomes, errors);
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        // To the caller an empty text means added, so a notice on an added row is cleared, and a
        // refusal without a reason gets a general text.
        if (outcomes.at(i) >= 0)
            errors[i].clear();
        else if (errors.at(i).isEmpty())
            errors[i] = QStringLiteral("业务服务拒绝了这条记录，未说明原因");
    }
    return errors;
}

} // namespace KmsxwhMethods
