// The six account filter methods of the business service.
#include "host/service/SqliteBusinessService.h"

#include "host/service/ParamDocument.h"
#include "host/service/RecordSetResult.h"
#include "host/service/SqliteDatabase.h"

#include "platform/core/Gbk.h"

namespace {

constexpr int kMaxAccountBytes = 15;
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
    return SqliteBusinessService::BadDocument;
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

// The fields of a filter record; the item result has the first three, the
// list the account's name besides.
const QList<FieldDef>& recordFields()
{
    static const QList<FieldDef> fields = {
        field("l_ywlb", DataType::Integer),
        field("l_jdfx", DataType::Integer),
        field("vc_km", DataType::VarWChar, kMaxAccountBytes),
        field("vc_mc", DataType::VarWChar),
        field("vc_kmmc", DataType::VarWChar),
    };
    return fields;
}

} // namespace

struct SqliteBusinessService::Key
{
    qint64 ywlb = 0;
    qint64 jdfx = 0;
    QString km;
};

int SqliteBusinessService::listCategories(QString& result)
{
    static const QList<FieldDef> fields
        = { field("l_bh", DataType::Integer), field("vc_mc", DataType::VarWChar) };
    SqliteStatement query(*m_db, "SELECT l_bh, vc_mc FROM ywlb ORDER BY l_bh");
    result = recordSetXml(query, fields);
    return 0;
}

int SqliteBusinessService::listAccounts(QString& result)
{
    static const QList<FieldDef> fields
        = { field("vc_km", DataType::VarWChar, kMaxAccountBytes), field("vc_kmmc", DataType::VarWChar) };
    SqliteStatement query(*m_db, "SELECT vc_km, vc_kmmc FROM kmdm ORDER BY vc_km");
    result = recordSetXml(query, fields);
    return 0;
}

int SqliteBusinessService::listRecords(const ParamDocument& params, QString& result, QString& error)
{
    if (!params.has(QStringLiteral("ywlb")))
        return missing(error, "ywlb");
    const QString text = params.value(QStringLiteral("ywlb"));
    // No category chosen (the category list could not be loaded): nothing to
    // show, which the empty list says without a second error message.
    if (text.isEmpty()) {
        SqliteStatement none(*m_db, "SELECT l_ywlb, l_jdfx, vc_km, '', '' FROM kmsx WHERE 0");
        result = recordSetXml(none, recordFields());
        return 0;
    }
    qint64 ywlb = 0;
    if (!parseInteger(text, ywlb)) {
        error = QStringLiteral("业务类别编号「%1」无效").arg(text);
        return BadValue;
    }
    if (!categoryExists(ywlb)) {
        error = QStringLiteral("业务类别「%1」不存在，请刷新业务类别后重试").arg(text);
        return BadValue;
    }
    // Category 0 stands for every category. Every record's account is in
    // the chart (a foreign key), so the inner join loses none.
    SqliteStatement query(*m_db,
        ywlb == 0 ? "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc FROM kmsx k "
                    "JOIN ywlb y ON y.l_bh = k.l_ywlb JOIN kmdm a ON a.vc_km = k.vc_km "
                    "ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km"
                  : "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc FROM kmsx k "
                    "JOIN ywlb y ON y.l_bh = k.l_ywlb JOIN kmdm a ON a.vc_km = k.vc_km "
                    "WHERE k.l_ywlb = ?1 ORDER BY k.l_jdfx, k.vc_km");
    if (ywlb != 0)
        query.bind(1, ywlb);
    result = recordSetXml(query, recordFields());
    return 0;
}

int SqliteBusinessService::readRecord(const ParamDocument& params, QString& result, QString& error)
{
    Key key;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (!recordExists(key)) {
        error = QStringLiteral("记录不存在，可能已被其他用户删除，请刷新后重试");
        return Gone;
    }
    SqliteStatement query(*m_db,
        "SELECT l_ywlb, l_jdfx, vc_km FROM kmsx "
        "WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
    query.bind(1, key.ywlb).bind(2, key.jdfx).bind(3, key.km);
    result = recordSetXml(query, recordFields().first(3));
    return 0;
}

int SqliteBusinessService::addRecord(const ParamDocument& params, QString& error)
{
    SqliteTransaction transaction(*m_db);
    if (const int code = checkRight(kRightAddEdit, error); code < 0)
        return code;
    Key key;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (const int code = checkWritable(key, error); code < 0)
        return code;
    if (recordExists(key)) {
        error = QStringLiteral("该业务类别下已有借贷方向为「%1」、科目代码为「%2」的记录")
                    .arg(directionName(key.jdfx), key.km);
        return Duplicate;
    }
    SqliteStatement(*m_db, "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (?1, ?2, ?3)")
        .bind(1, key.ywlb)
        .bind(2, key.jdfx)
        .bind(3, key.km)
        .run();
    const qint64 id = m_db->lastInsertRowId();
    transaction.commit();
    return int(id);
}

int SqliteBusinessService::editRecord(const ParamDocument& params, QString& error)
{
    SqliteTransaction transaction(*m_db);
    if (const int code = checkRight(kRightAddEdit, error); code < 0)
        return code;
    Key key;
    Key old;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (const int code = readKey(params, "old_jdfx", "old_km", old, error); code < 0)
        return code;
    if (const int code = checkWritable(key, error); code < 0)
        return code;
    if (!recordExists(old)) {
        error = QStringLiteral("要修改的记录已不存在，可能已被其他用户删除，请刷新后重试");
        return Gone;
    }
    if (key.jdfx == old.jdfx && key.km == old.km)
        return 0;
    if (recordExists(key)) {
        error = QStringLiteral("该业务类别下已有借贷方向为「%1」、科目代码为「%2」的记录")
                    .arg(directionName(key.jdfx), key.km);
        return Duplicate;
    }
    SqliteStatement(*m_db,
        "UPDATE kmsx SET l_jdfx = ?1, vc_km = ?2 "
        "WHERE l_ywlb = ?3 AND l_jdfx = ?4 AND vc_km = ?5")
        .bind(1, key.jdfx)
        .bind(2, key.km)
        .bind(3, old.ywlb)
        .bind(4, old.jdfx)
        .bind(5, old.km)
        .run();
    transaction.commit();
    return 0;
}

int SqliteBusinessService::deleteRecord(const ParamDocument& params, QString& error)
{
    SqliteTransaction transaction(*m_db);
    if (const int code = checkRight(kRightDelete, error); code < 0)
        return code;
    Key key;
    if (const int code = readKey(params, "jdfx", "km", key, error); code < 0)
        return code;
    if (const int code = checkCategory(key.ywlb, error); code < 0)
        return code;
    SqliteStatement(*m_db, "DELETE FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3")
        .bind(1, key.ywlb)
        .bind(2, key.jdfx)
        .bind(3, key.km)
        .run();
    if (m_db->changes() == 0) {
        error = QStringLiteral("要删除的记录已不存在，可能已被其他用户删除，请刷新后重试");
        return Gone;
    }
    transaction.commit();
    return 0;
}

int SqliteBusinessService::checkRight(int bit, QString& error)
{
    SqliteStatement user(*m_db, "SELECT 1 FROM yh WHERE vc_yhdm = ?1");
    if (!user.bind(1, m_user).step()) {
        error = QStringLiteral("当前用户「%1」不存在，不能修改数据").arg(m_user);
        return NoRight;
    }
    if ((formGrant(kKmsxwhWindow) & bit) != 0)
        return 0;
    error = bit == kRightDelete ? QStringLiteral("您没有删除科目筛选记录的权限")
                                : QStringLiteral("您没有新建和编辑科目筛选记录的权限");
    return NoRight;
}

// Reads the record key (ywlb and the named direction and account code) in
// the form the document must have; the rules of a write are checkWritable's.
int SqliteBusinessService::readKey(
    const ParamDocument& params, const char* directionName, const char* codeName, Key& key, QString& error)
{
    for (const char* name : { "ywlb", directionName, codeName }) {
        if (!params.has(QString::fromUtf8(name)))
            return missing(error, name);
    }
    const QString ywlb = params.value(QStringLiteral("ywlb"));
    if (!parseInteger(ywlb, key.ywlb)) {
        error = ywlb.isEmpty() ? QStringLiteral("请选择业务类别")
                               : QStringLiteral("业务类别编号「%1」无效").arg(ywlb);
        return BadValue;
    }
    const QString jdfx = params.value(QString::fromUtf8(directionName));
    if (!parseInteger(jdfx, key.jdfx) || key.jdfx < 0 || key.jdfx > 5) {
        error = jdfx.isEmpty() ? QStringLiteral("请选择借贷方向")
                               : QStringLiteral("借贷方向「%1」无效，应为 0 到 5").arg(jdfx);
        return BadValue;
    }
    key.km = params.value(QString::fromUtf8(codeName));
    return 0;
}

// A write names one real category: 0 "全部" holds no records of its own.
int SqliteBusinessService::checkCategory(qint64 ywlb, QString& error)
{
    if (ywlb == 0) {
        error = QStringLiteral("业务类别「全部」下不能保存或删除记录，请选择具体的业务类别");
        return BadValue;
    }
    if (!categoryExists(ywlb)) {
        error = QStringLiteral("业务类别「%1」不存在，请刷新业务类别后重试").arg(ywlb);
        return BadValue;
    }
    return 0;
}

int SqliteBusinessService::checkWritable(const Key& key, QString& error)
{
    if (const int code = checkCategory(key.ywlb, error); code < 0)
        return code;
    if (key.km.trimmed().isEmpty()) {
        error = QStringLiteral("科目代码不能为空");
        return BadValue;
    }
    // The module carries account codes in code page 936: a character it
    // cannot hold would come back as "?", and the record could then be
    // neither found, edited nor deleted.
    qsizetype unrepresentable = 0;
    Gbk::fromUnicode(key.km, &unrepresentable);
    if (unrepresentable > 0) {
        error = QStringLiteral("科目代码「%1」含有 GBK 字符集无法表示的字符").arg(key.km);
        return BadValue;
    }
    // The account code's limit counts bytes of code page 936, as the record
    // dialog's edit does.
    if (Gbk::byteLength(key.km) > kMaxAccountBytes) {
        error = QStringLiteral("科目代码「%1」超过 %2 个字节").arg(key.km).arg(kMaxAccountBytes);
        return BadValue;
    }
    SqliteStatement account(*m_db, "SELECT 1 FROM kmdm WHERE vc_km = ?1");
    if (!account.bind(1, key.km).step()) {
        error = QStringLiteral("科目代码「%1」不在会计科目表中").arg(key.km);
        return BadValue;
    }
    return 0;
}

bool SqliteBusinessService::categoryExists(qint64 number)
{
    SqliteStatement query(*m_db, "SELECT 1 FROM ywlb WHERE l_bh = ?1");
    return query.bind(1, number).step();
}

bool SqliteBusinessService::recordExists(const Key& key)
{
    SqliteStatement query(*m_db, "SELECT 1 FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
    return query.bind(1, key.ywlb).bind(2, key.jdfx).bind(3, key.km).step();
}
