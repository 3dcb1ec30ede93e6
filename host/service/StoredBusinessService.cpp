/*
 * Answers business calls by method name over the storage it is given. A call passes from `call`
 * through `callUtf8` and `guarded` to `dispatch`, which picks the handler and parses the parameter
 * document where one is needed; storage exceptions come back as negative codes with a text.
 * `callGroup` sends write calls down the same path inside one outer transaction, while
 * `callInBatches` opens a record list itself and leaves its pages to RecordListBatches. These
 * paths share the remembered call whose commit answer was lost: `storageFailed` sets it and the
 * next `callUtf8` takes it.
 */
#include "host/service/StoredBusinessService.h"

#include "host/service/ParamDocument.h"
#include "host/service/RecordListBatches.h"
#include "host/service/ServiceStorage.h"

#include "platform/core/Variant.h"
#include "platform/core/data/RecordsetXml.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtGlobal>

const QString StoredBusinessService::kKmsxwhWindow = QStringLiteral("FrmKMSXWH_Container");
const QString StoredBusinessService::kDefaultUser = QStringLiteral("admin");

namespace {

// A group of calls ends at either bound, whichever comes first, so that the
// other writers of the database never wait long for their turn.
constexpr qsizetype kGroupCalls = 300;
constexpr qint64 kGroupMilliseconds = 50;

// Decides which methods `callGroup` may join in one transaction, which ones `dispatch` knows as
// writes, and which refusal text `noRight` picks. The comparison is case-sensitive.
bool isWrite(const QString& method)
{
    return method == QLatin1String("KMSXWH_Add_cg") || method == QLatin1String("KMSXWH_Edit_cg")
        || method == QLatin1String("KMSXWH_Del_cg");
}

QString noRight(const QString& method)
{
    // Deleting is tested first because `isWrite` holds for it too and would give the text about
    // creating and editing.
    if (method == QLatin1String("KMSXWH_Del_cg"))
        return QStringLiteral("您没有删除科目筛选记录的权限");
    if (isWrite(method))
        return QStringLiteral("您没有新建和编辑科目筛选记录的权限");
    return QStringLiteral("您没有查看科目筛选记录的权限");
}

} // namespace

// Only an empty code falls back to the default user here; `setCurrentUser` takes its argument as
// it is.
StoredBusinessService::StoredBusinessService(std::unique_ptr<ServiceStorage> storage, const QString& userCode)
    : m_storage(std::move(storage)), m_user(userCode.isEmpty() ? kDefaultUser : userCode)
{
}

// Defined here because the header only forward-declares ServiceStorage, and destroying the
// unique_ptr needs the complete type.
StoredBusinessService::~StoredBusinessService() = default;

qint64 StoredBusinessService::call(
    const QString& method, const QString& params, QString& result, QString& error)
{
    QByteArray utf8;
    const qint64 outcome = callUtf8(method, params, utf8, error);
    result = QString::fromUtf8(utf8);
    return outcome;
}

qint64 StoredBusinessService::callUtf8(
    const QString& method, const QString& params, QByteArray& result, QString& error)
{
    result.clear();
    error.clear();
    // The remembered call is taken and forgotten before any work, so it serves just the next call,
    // and a commit lost during this one can be remembered afresh.
    const QString uncertainMethod = std::exchange(m_uncertainMethod, QString());
    const QString uncertainParams = std::exchange(m_uncertainParams, QString());
    const qint64 outcome = guarded(method, params, error, [&]() -> qint64 {
        // Only an exact repeat of method and parameters is looked up in the data. Running it again
        // could, for an add that was kept, meet its own record as a duplicate.
        if (method == uncertainMethod && params == uncertainParams) {
            ParamDocument document;
            if (document.parse(params, error)) {
                if (const std::optional<qint64> done = settledEarlier(method, document))
                    return *done;
            }
            // Not settled, or not parseable: drop any text left by the attempt, and let `dispatch`
            // run the call in full and report its own error.
            error.clear();
        }
        return dispatch(method, params, result, error);
    });
    // A handler may have failed after writing part of its answer; callers get either a whole
    // answer or none.
    if (outcome < 0)
        result.clear();
    return outcome;
}

qsizetype StoredBusinessService::callGroup(const QString& method, const QStringList& params,
    bool stopAtFailure, QList<qint64>& outcomes, QStringList& errors)
{
    if (!m_storage->nestsTransactions() || !isWrite(method))
        return BusinessService::callGroup(method, params, stopAtFailure, outcomes, errors);
    outcomes.clear();
    errors.clear();
    if (params.isEmpty())
        return 0;
    // Each call's own transaction nests in the group's, so that a failed call
    // takes back only what it wrote (and its entries with it) and the group
    // commits the calls before and after it.
    QElapsedTimer clock;
    clock.start();
    QString groupError;
    m_inGroup = true;
    // Runs on every way out, exceptions included, so that rights read for this group are not
    // reused after it.
    const auto leaveGroup = qScopeGuard([this] {
        m_inGroup = false;
        m_groupGrant.reset();
    });
    // The inner calls turn their own storage errors into outcomes, so what is caught here comes
    // from beginning or committing the group. The first call's parameters then stand for the
    // group.
    const qint64 group = guarded(method, params.first(), groupError, [&]() -> qint64 {
        StorageTransaction transaction(*m_storage);
        // The first call runs regardless of the clock, so each group makes progress. Time is
        // checked between calls, never during one: with calls of 20 ms, the checks at 0, 20 and 40
        // ms pass and the one at 60 ms stops the group after three.
        while (outcomes.size() < params.size() && outcomes.size() < kGroupCalls
            && (outcomes.isEmpty() || clock.elapsed() < kGroupMilliseconds)) {
            QByteArray result;
            QString error;
            outcomes.append(callUtf8(method, params.at(outcomes.size()), result, error));
            errors.append(error);
            // A failure of the database itself may have ended the group's
            // transaction: none of the group is kept then.
            if (outcomes.last() == DatabaseFailed) {
                groupError = errors.last();
                return DatabaseFailed;
            }
            // The failed call stays in the lists and the earlier ones are still committed: if the
            // third of five fails, three outcomes are returned.
            if (stopAtFailure && outcomes.last() < 0)
                break;
        }
        transaction.commit();
        return 0;
    });
    if (group < 0) {
        // The group did not begin or commit: none of its calls was kept.
        outcomes = { group };
        // Outcomes gathered so far are dropped for this single failure. If 40 calls ran and the
        // commit then failed, the lists hold one entry and the return value is 1, not 40.
        errors = { groupError };
    }
    return outcomes.size();
}

qint64 StoredBusinessService::guarded(
    const QString& method, const QString& params, QString& error, const std::function<qint64()>& work)
{
    try {
        // StorageError is caught ahead of QlError so that its kind can choose the code and text;
        // any other QlError keeps its own message.
        return work();
    } catch (const StorageError& failure) {
        return storageFailed(method, params, failure, error);
    } catch (const QlError& failure) {
        error = failure.message();
        return DatabaseFailed;
    }
}

qint64 StoredBusinessService::storageFailed(
    const QString& method, const QString& params, const StorageError& failure, QString& error)
{
    switch (failure.kind()) {
    case StorageError::Kind::Busy:
        error = QStringLiteral("数据库正忙：%1。本次操作未完成，请稍后重试").arg(failure.message());
        break;
    case StorageError::Kind::Damaged:
        error = failure.message();
        break;
    // The one kind that returns its own code instead of DatabaseFailed, so in `callGroup` it
    // counts as a refused call and does not abandon the group.
    case StorageError::Kind::NoRight:
        error = noRight(method);
        return NoRight;
    case StorageError::Kind::ConnectionLost:
        error = QStringLiteral("与数据库服务器的连接已断开，本次操作未完成，下次操作时将重新连接（%1）")
                    .arg(failure.message());
        break;
    // Here the write may or may not have been kept. Remembering it lets `callUtf8` consult the
    // data if the same call comes next.
    case StorageError::Kind::CommitUnknown:
        m_uncertainMethod = method;
        m_uncertainParams = params;
        error = QStringLiteral("提交时与数据库服务器的连接断开，无法确定本次修改是否已保存，"
                               "请刷新后查看（%1）")
                    .arg(failure.message());
        break;
    default:
        error = QStringLiteral("数据库错误：%1").arg(failure.message());
        break;
    }
    return DatabaseFailed;
}

std::unique_ptr<BusinessBatches> StoredBusinessService::callInBatches(
    const QString& method, const QString& params, qsizetype batchRows, QString& error)
{
    if (method != QLatin1String("KMSXWH_List"))
        return BusinessService::callInBatches(method, params, batchRows, error);
    error.clear();
    // A list request counts as the next call, so a write remembered before it is no longer treated
    // as a repeat.
    m_uncertainMethod.clear();
    m_uncertainParams.clear();
    QByteArray whole;
    try {
        ParamDocument document;
        if (!document.parse(params, error))
            return nullptr;
        qint64 ywlb = 0;
        const int opened = openRecordList(document, ywlb, whole, error);
        if (opened < 0)
            return nullptr;
        // The batches hold a reference to this service; `m_alive` lets them notice that it is
        // gone. The total is counted now, before the first page is read.
        if (opened > 0)
            return std::make_unique<RecordListBatches>(
                *this, m_alive, ywlb, m_storage->countRecords(ywlb), batchRows);
    } catch (const StorageError& failure) {
        storageFailed(method, params, failure, error);
        return nullptr;
    } catch (const QlError& failure) {
        error = failure.message();
        return nullptr;
    }
    // Nothing to list: the empty answer as it is.
    return BusinessService::callInBatches(method, params, batchRows, error);
}

qint64 StoredBusinessService::dispatch(
    const QString& method, const QString& params, QByteArray& result, QString& error)
{
    // These two lists take no parameters, so they are answered before parsing and `params` is
    // ignored, even when malformed.
    if (method == QLatin1String("KMSXWH_ywlbList"))
        return listCategories(result, error);
    if (method == QLatin1String("KMSXWH_kmList"))
        return listAccounts(result);
    // An unknown method is refused before its document is parsed, so the error names the method
    // and not a fault in the parameters.
    const bool known
        = method == QLatin1String("KMSXWH_List") || method == QLatin1String("KMSXWH_Item") || isWrite(method);
    if (!known) {
        error = QStringLiteral("未知的业务方法「%1」").arg(method);
        return BadDocument;
    }
    ParamDocument document;
    if (!document.parse(params, error))
        return BadDocument;
    if (method == QLatin1String("KMSXWH_List"))
        return listRecords(document, result, error);
    if (method == QLatin1String("KMSXWH_Item"))
        return readRecord(document, result, error);
    if (method == QLatin1String("KMSXWH_Add_cg"))
        return addRecord(document, error);
    if (method == QLatin1String("KMSXWH_Edit_cg"))
        return editRecord(document, error);
    // Only "KMSXWH_Del_cg" can get this far, as `known` let no other name through. A method added
    // to `isWrite` needs its own branch above, or it would delete.
    return deleteRecord(document, error);
}

int StoredBusinessService::auditLog(const LogFilter& filter, QByteArray& result, QString& error)
{
    static const QList<FieldDef> fields = [] {
        QList<FieldDef> all;
        for (const char* name : { "l_id", "vc_sj", "vc_yh", "vc_jsj", "vc_dz", "vc_dx", "vc_jz", "vc_xz" }) {
            FieldDef def;
            def.name = QString::fromLatin1(name);
            // The column type follows the name's first letter: "l_id" becomes an Integer, "vc_sj"
            // and the rest wide text.
            def.type = name[0] == 'l' ? DataType::Integer : DataType::VarWChar;
            def.nullable = false;
            all.append(def);
        }
        return all;
    }();
    result.clear();
    error.clear();
    try {
        RecordsetXmlWriter writer(fields);
        m_storage->listLog(filter, writer);
        // Assigned only once the document is finished, so a failure while listing leaves `result`
        // empty.
        result = writer.finish();
        return 0;
    } catch (const StorageError& failure) {
        if (failure.kind() == StorageError::Kind::NoRight) {
            error = QStringLiteral("您没有查看操作日志的权限");
            return NoRight;
        }
        error = QStringLiteral("数据库错误：%1").arg(failure.message());
        return DatabaseFailed;
    }
}

int StoredBusinessService::formGrant(const QString& windowName)
{
    try {
        // A user without an entry for the window gets 0, the same as no rights.
        return m_storage->formGrant(m_user, windowName).value_or(0);
    } catch (const QlError& failure) {
        // No rights is the safe answer when they cannot be read.
        qWarning("formGrant: %s", qUtf8Printable(failure.message()));
        return 0;
    }
}

int StoredBusinessService::dictionary(const QString& name, QStringList& codes, QStringList& captions)
{
    codes.clear();
    captions.clear();
    try {
        m_storage->dictionary(name, codes, captions);
    } catch (const QlError& failure) {
        qWarning("dictionary: %s", qUtf8Printable(failure.message()));
        // The storage may have appended some entries before failing; clearing both keeps the lists
        // the same length. The caller sees 0, as for an empty dictionary.
        codes.clear();
        captions.clear();
    }
    return int(codes.size());
}

double StoredBusinessService::databaseDate()
{
    try {
        return m_storage->databaseDate();
    } catch (const QlError& failure) {
        qWarning("databaseDate: %s", qUtf8Printable(failure.message()));
    }
    // Without the database's clock, the host's local time stands in, so the caller still gets a
    // usable date.
    return Variant::oleDateFromDateTime(QDateTime::currentDateTime());
}
