// The six account filter methods of the business service, and the chart of
// accounts the record dialog looks codes up in.
#include "host/service/StoredBusinessService.h"

#include "host/service/BusinessRules.h"
#include "host/service/ParamDocument.h"
#include "host/service/ServiceStorage.h"

#include "platform/core/data/RecordsetXml.h"

namespace {

using BusinessRules::kMaxAccountBytes;
constexpr int kRightAddEdit = 1;
constexpr int kRightDelete = 2;

QString directionName(qint64 code)
{
    static const char* const names[]
        = { "对应科目", "借方科目", "贷方科目", "利息所得税科目", "减值准备科目", "减值损失科目" };
    return code >= 0 && code < 6 ? QString::fromUtf8(names[code]) : QString::number(code);
}

// A whole decimal integer; no blanks, no fraction, no exponent.
bool parseInteger(const QString& text, qint64& value)
{
    if (text.isEmpty() || text.trimmed().size() != text.size())
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

int missing(QString& error, const char* name)
{
    error = QStringLiteral("参数文档缺少「%1」").arg(QString::fromUtf8(name));
    return StoredBusinessService::BadDocument;
}

FieldDef field(const char* name, DataType type, int size = 0)
{
    FieldDef def;
    def.name = QString::fromLatin1(name);
    def.type = type;
    def.definedSize = size;
    def.nullable = false;
    return def;
}

// The fields of a filter record in the list: its key, the category's and the
// account's names, and its version, which an edit or delete sends back.
const QList<FieldDef>& recordFields()
{
    static const QList<FieldDef> fields = {
        field("l_ywlb", DataType::Integer),
        field("l_jdfx", DataType::Integer),
        field("vc_km", DataType::VarWChar, kMaxAccountBytes),
        field("vc_mc", DataType::VarWChar),
        field("vc_kmmc", DataType::VarWChar),
        field("l_bb", DataType::Integer),
    };
    return fields;
}

// The item's fields: the key and the version.
const QList<FieldDef>& itemFields()
{
    static const QList<FieldDef> fields = recordFields().first(3) + QList<FieldDef> { recordFields().last() };
    return fields;
}

int duplicate(const FilterKey& key, QString& error)
{
    error = QStringLiteral("该业务类别下已有借贷方向为「%1」、科目代码为「%2」的记录")
                .arg(directionName(key.jdfx), key.km);
    return StoredBusinessService::Duplicate;
}

QString goneBeforeEdit()
{
    return QStringLiteral("要修改的记录已不存在，可能已被其他用户删除，请刷新后重试");
}

int unknownCategory(qint64 ywlb, QString& error)
{
    error = QStringLiteral("业务类别「%1」不存在，请刷新业务类别后重试").arg(ywlb);
    return StoredBusinessService::BadValue;
}

int unknownAccount(const QString& km, QString& error)
{
    error = QStringLiteral("科目代码「%1」不在会计科目表中").arg(km);
    return StoredBusinessService::BadValue;
}

// The version the record was shown with ("bb"), none when the document
// names none or an empty one: a caller that does not know versions (an
// older module, a script) overwrites as before.
int readVersion(const ParamDocument& params, std::optional<qint64>& version, QString& error)
{
    const QString text = params.value(QStringLiteral("bb"));
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    if (!parseInteger(text, value) || value < 0) {
        error = QStringLiteral("记录版本「%1」无效").arg(text);
        return StoredBusinessService::BadValue;
    }
    version = value;
    return 0;
}

// A rule of the schema that a write broke after our own checks passed (the
// chart or the categories changed in between, or the database holds a rule
// the checks do not know): the same text as the check would have given.
int brokenRule(const StorageError& failure, const FilterKey& key, QString& error)
{
    switch (failure.kind()) {
    case StorageError::Kind::Duplicate:
        return duplicate(key, error);
    case StorageError::Kind::UnknownCategory:
        return unknownCategory(key.ywlb, error);
    case StorageError::Kind::UnknownAccount:
        return unknownAccount(key.km, error);
    case StorageError::Kind::BadKey:
        error = QStringLiteral("记录的业务类别或借贷方向无效：%1").arg(failure.message());
        return StoredBusinessService::BadValue;
    default:
        throw;
    }
}

// Reads the record key (ywlb and the named direction and account code) in
// the form the document must have; the rules of a write are checkWritable's.
int readKey(const ParamDocument& params, const char* directionName, const char* codeName, FilterKey& key,
    QString& error)
{
    for (const char* name : { "ywlb", directionName, codeName }) {
        if (!params.has(QString::fromUtf8(name)))
            return missing(error, name);
    }
    const QString ywlb = params.value(QStringLiteral("ywlb"));
    if (!parseInteger(ywlb, key.ywlb)) {
        error = ywlb.isEmpty() ? QStringLiteral("请选择业务类别")
                               : QStringLiteral("业务类别编号「%1」无效").arg(ywlb);
        return StoredBusinessService::BadValue;
    }
    const QString jdfx = params.value(QString::fromUtf8(directionName));
    if (!parseInteger(jdfx, key.jdfx) || key.jdfx < 0 || key.jdfx > 5) {
        error = jdfx.isEmpty() ? QStringLiteral("请选择借贷方向")
                               : QStringLiteral("借贷方向「%1」无效，应为 0 到 5").arg(jdfx);
        return StoredBusinessService::BadValue;
    }
    key.km = params.value(QString::fromUtf8(codeName));
    return 0;
}

// The first few of many names, each once, for a notice.
QString namedFew(QStringList names)
{
    constexpr qsizetype kNamed = 20;
    names.removeDuplicates();
    const QString few = names.first(std::min(kNamed, names.size())).join(QStringLiteral("、"));
    return names.size() > kNamed ? few + QStringLiteral("等") : few;
}

QByteArray emptyRecords()
{
    RecordsetXmlWriter writer(recordFields());
    return writer.finish();
}

} // namespace

int StoredBusinessService::listCategories(QByteArray& result, QString& error)
{
    static const QList<FieldDef> fields
        = { field("l_bh", DataType::Integer), field("vc_mc", DataType::VarWChar) };
    RecordsetXmlWriter writer(fields);
    const QList<qint64> unreadable = m_storage->listCategories(writer);
    result = writer.finish();
    if (!unreadable.isEmpty()) {
        QStringList numbers;
        for (const qint64 number : unreadable)
            numbers.append(QString::number(number));
        error = QStringLiteral("业务类别（编号 %1）的名称含有无法识别的字符，可能是其他程序写入的，"
                               "这些类别暂不显示。请在业务类别维护中重新输入它们的名称。")
                    .arg(numbers.join(QStringLiteral("、")));
    }
    return 0;
}

int StoredBusinessService::listAccounts(QByteArray& result)
{
    static const QList<FieldDef> fields
        = { field("vc_km", DataType::VarWChar, kMaxAccountBytes), field("vc_kmmc", DataType::VarWChar) };
    RecordsetXmlWriter writer(fields);
    m_storage->listAccounts(writer);
    result = writer.finish();
    return 0;
}

int StoredBusinessService::openRecordList(
    const ParamDocument& params, qint64& ywlb, QByteArray& result, QString& error)
{
    if (!params.has(QStringLiteral("ywlb")))
        return missing(error, "ywlb");
    const QString text = params.value(QStringLiteral("ywlb"));
    // No category chosen (the category list could not be loaded): nothing to
    // show, which the empty list says without a second error message.
    if (text.isEmpty()) {
        result = emptyRecords();
        return 0;
    }
    if (!parseInteger(text, ywlb)) {
        error = QStringLiteral("业务类别编号「%1」无效").arg(text);
        return BadValue;
    }
    if (!m_storage->categoryExists(ywlb)) {
        error = QStringLiteral("业务类别「%1」不存在，请刷新业务类别后重试").arg(text);
        return BadValue;
    }
    return 1;
}

int StoredBusinessService::listRecords(const ParamDocument& params, QByteArray& result, QString& error)
{
    qint64 ywlb = 0;
    const int opened = openRecordList(params, ywlb, result, error);
    if (opened <= 0)
        return opened;
    RecordsetXmlWriter writer(recordFields());
    const QStringList repaired = m_storage->listRecords(ywlb, writer);
    result = writer.finish();
    error = recordListNotice(repaired);
    return 0;
}

qint64 StoredBusinessService::listRecordBatch(qint64 ywlb, std::optional<FilterKey>& after, qsizetype limit,
    QStringList& repaired, QByteArray& batch, QString& error)
{
    try {
        RecordsetXmlWriter writer(recordFields());
        FilterKey last;
        const qsizetype rows = m_storage->listRecordPage(ywlb, after, limit, writer, last, repaired);
        batch = writer.finish();
        if (rows > 0)
            after = last;
        return rows;
    } catch (const StorageError& failure) {
        return storageFailed(QStringLiteral("KMSXWH_List"), QString(), failure, error);
    } catch (const QlError& failure) {
        error = failure.message();
        return DatabaseFailed;
    }
}

QString StoredBusinessService::recordListNotice(const QStringList& repaired)
{
    QStringList notices;
    if (!repaired.isEmpty())
        notices.append(QStringLiteral(
            "%1 条记录的科目名称、业务类别名称或科目代码含有无法识别的字符，可能是其他程序写入的，"
            "已显示为“�”（科目代码 %2）。请在相应的维护功能中重新输入。")
                           .arg(repaired.size())
                           .arg(namedFew(repaired)));
    try {
        if (const QString violations = BusinessRules::violationNotice(m_storage->ruleViolations());
            !violations.isEmpty())
            notices.append(violations);
    } catch (const QlError& failure) {
        qWarning("ruleViolations: %s", qUtf8Printable(failure.message()));
    }
    // Paragraphs apart, so that a window can tell a notice it has shown.
    return notices.join(QStringLiteral("\n\n"));
}

int StoredBusinessService::readRecord(const ParamDocument& params, QByteArray& result, QString& error)
{
    FilterKey key;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (!m_storage->findRecord(key)) {
        error = QStringLiteral("记录不存在，可能已被其他用户删除，请刷新后重试");
        return Gone;
    }
    RecordsetXmlWriter writer(itemFields());
    m_storage->readRecord(key, writer);
    result = writer.finish();
    return 0;
}

qint64 StoredBusinessService::addRecord(const ParamDocument& params, QString& error)
{
    StorageTransaction transaction(*m_storage);
    if (const int code = checkRight(kRightAddEdit, error); code < 0)
        return code;
    FilterKey key;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (const int code = checkWritable(key, error); code < 0)
        return code;
    if (m_storage->findRecord(key))
        return duplicate(key, error);
    try {
        const qint64 id = m_storage->insertRecord(key);
        m_storage->logRecordChange(m_user, QStringLiteral("新增"), std::nullopt, key);
        transaction.commit();
        return id;
    } catch (const StorageError& failure) {
        return brokenRule(failure, key, error);
    }
}

int StoredBusinessService::editRecord(const ParamDocument& params, QString& error)
{
    StorageTransaction transaction(*m_storage);
    if (const int code = checkRight(kRightAddEdit, error); code < 0)
        return code;
    FilterKey key;
    FilterKey old;
    std::optional<qint64> version;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (const int code = readKey(params, "old_jdfx", "old_km", old, error); code < 0)
        return code;
    if (const int code = readVersion(params, version, error); code < 0)
        return code;
    if (const int code = checkWritable(key, error); code < 0)
        return code;
    const std::optional<qint64> found = m_storage->recordVersion(old);
    if (!found || (version && *found != *version))
        return refuseStale(old, goneBeforeEdit(), error);
    if (key.jdfx == old.jdfx && key.km == old.km)
        return 0;
    if (m_storage->findRecord(key))
        return duplicate(key, error);
    try {
        // Another user may have changed or deleted it since it was found.
        if (!m_storage->updateRecord(old, key, version))
            return refuseStale(old, goneBeforeEdit(), error);
        m_storage->logRecordChange(m_user, QStringLiteral("修改"), old, key);
        transaction.commit();
        return 0;
    } catch (const StorageError& failure) {
        return brokenRule(failure, key, error);
    }
}

int StoredBusinessService::deleteRecord(const ParamDocument& params, QString& error)
{
    StorageTransaction transaction(*m_storage);
    if (const int code = checkRight(kRightDelete, error); code < 0)
        return code;
    FilterKey key;
    std::optional<qint64> version;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (const int code = readVersion(params, version, error); code < 0)
        return code;
    if (const int code = checkCategory(key.ywlb, error); code < 0)
        return code;
    if (!m_storage->deleteRecord(key, version))
        return refuseStale(
            key, QStringLiteral("要删除的记录已不存在，可能已被其他用户删除，请刷新后重试"), error);
    m_storage->logRecordChange(m_user, QStringLiteral("删除"), key, std::nullopt);
    transaction.commit();
    return 0;
}

// An edit or delete of a record that is gone, or no longer of the version
// it was shown with: the log says who changed it and when. `gone` is the
// text for a record gone without a trace in the log.
int StoredBusinessService::refuseStale(const FilterKey& key, const QString& gone, QString& error)
{
    const bool exists = m_storage->findRecord(key).has_value();
    const std::optional<LoggedChange> change = m_storage->lastChange(key);
    if (change && !exists && change->action == QStringLiteral("删除")) {
        error = QStringLiteral("该记录已被 %1 于 %2 删除，请刷新后重试").arg(change->user, change->time);
        return Gone;
    }
    if (change && change->action != QStringLiteral("新增")) {
        error = QStringLiteral("该记录已被 %1 于 %2 修改，请刷新后再改").arg(change->user, change->time);
        return Changed;
    }
    if (exists) {
        error = QStringLiteral("该记录已被其他用户修改，请刷新后再改");
        return Changed;
    }
    error = gone;
    return Gone;
}

// Whether the call whose commit answer was lost, made again, is already
// done: the data tell. Answers its result then; none when it must run.
std::optional<qint64> StoredBusinessService::settledEarlier(
    const QString& method, const ParamDocument& params)
{
    FilterKey key;
    QString ignored;
    if (readKey(params, "jdfx", "km", key, ignored) < 0)
        return std::nullopt;
    if (method == QLatin1String("KMSXWH_Add_cg")) {
        if (const std::optional<qint64> id = m_storage->findRecord(key))
            return *id;
    } else if (method == QLatin1String("KMSXWH_Edit_cg")) {
        FilterKey old;
        if (readKey(params, "old_jdfx", "old_km", old, ignored) == 0 && m_storage->findRecord(key)
            && !m_storage->findRecord(old))
            return 0;
    } else if (method == QLatin1String("KMSXWH_Del_cg")) {
        if (!m_storage->findRecord(key))
            return 0;
    }
    return std::nullopt;
}

int StoredBusinessService::checkRight(int bit, QString& error)
{
    // A group's calls run in one transaction, which holds the file's write
    // lock: no one changes the rights meanwhile, so they are read once.
    const std::optional<int> grant
        = m_groupGrant ? m_groupGrant : m_storage->formGrant(m_user, kKmsxwhWindow);
    if (m_inGroup)
        m_groupGrant = grant;
    if (!grant) {
        error = QStringLiteral("当前用户「%1」不存在，不能修改数据").arg(m_user);
        return NoRight;
    }
    if ((*grant & bit) != 0)
        return 0;
    error = bit == kRightDelete ? QStringLiteral("您没有删除科目筛选记录的权限")
                                : QStringLiteral("您没有新建和编辑科目筛选记录的权限");
    return NoRight;
}

// A write names one real category: 0 "全部" holds no records of its own.
int StoredBusinessService::checkCategory(qint64 ywlb, QString& error)
{
    if (ywlb == 0) {
        error = QStringLiteral("业务类别「全部」下不能保存或删除记录，请选择具体的业务类别");
        return BadValue;
    }
    if (!m_storage->categoryExists(ywlb))
        return unknownCategory(ywlb, error);
    return 0;
}

int StoredBusinessService::checkWritable(const FilterKey& key, QString& error)
{
    if (const int code = checkCategory(key.ywlb, error); code < 0)
        return code;
    if (const std::optional<BusinessRules::Rule> broken = BusinessRules::checkAccountCode(key.km)) {
        error = BusinessRules::refusal(*broken, key.km);
        return BadValue;
    }
    if (!m_storage->accountExists(key.km))
        return unknownAccount(key.km, error);
    return 0;
}
