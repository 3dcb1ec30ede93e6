/*
 * Answers one user's business calls, rights, dictionary and date queries from an SQLite file. The
 * constructor checks the schema version and upgrades the schema, so the other methods can rely on
 * the tables. Business calls are routed by method name, and exceptions there become a code with a
 * text; the rights, dictionary and date queries log a failure and fall back to a default. The
 * upkeep methods at the end let exceptions through to their caller.
 */
#include "host/service/SqliteBusinessService.h"

#include "host/service/ParamDocument.h"
#include "host/service/ServiceSchema.h"
#include "host/service/SqliteDatabase.h"

#include "platform/core/Variant.h"

#include <QDateTime>
#include <QtGlobal>

#include <sqlite3.h>

const QString SqliteBusinessService::kKmsxwhWindow = QStringLiteral("FrmKMSXWH_Container");
const QString SqliteBusinessService::kDefaultUser = QStringLiteral("admin");

SqliteBusinessService::SqliteBusinessService(const QString& path, const QString& userCode)
    : m_db(std::make_unique<SqliteDatabase>(path)), m_user(userCode.isEmpty() ? kDefaultUser : userCode)
{
    // A database of a newer program is refused before anything of it
    // changes, the journal mode included.
    ServiceSchema::checkSupported(*m_db);
    m_db->enableSharing();
    // A result of 0 from the upgrade stands for a file that had no schema yet, which tells the
    // host to fill in demo data.
    m_createdSchema = ServiceSchema::upgrade(*m_db) == 0;
}

// Defined here because the header only forward-declares SqliteDatabase, and unique_ptr needs the
// complete type to delete it.
SqliteBusinessService::~SqliteBusinessService() = default;

// Returns the handler's own code, or a negative Code with the reason in error. The two plain lists
// are served before any parsing, so params is ignored for them, even when malformed. An exception
// clears result, so a half-built answer does not reach the caller.
int SqliteBusinessService::call(const QString& method, const QString& params, QString& result, QString& error)
{
    result.clear();
    error.clear();
    try {
        if (method == QLatin1String("KMSXWH_ywlbList"))
            return listCategories(result);
        if (method == QLatin1String("KMSXWH_kmList"))
            return listAccounts(result);
        ParamDocument document;
        const bool known = method == QLatin1String("KMSXWH_List") || method == QLatin1String("KMSXWH_Item")
            || method == QLatin1String("KMSXWH_Add_cg") || method == QLatin1String("KMSXWH_Edit_cg")
            || method == QLatin1String("KMSXWH_Del_cg");
        // Tested before the document is parsed, so that an unknown method is reported as such and
        // not as a parse error.
        if (!known) {
            error = QStringLiteral("未知的业务方法「%1」").arg(method);
            return BadDocument;
        }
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
        // Only KMSXWH_Del_cg gets this far. A method added to the known names without a branch of
        // its own above would end up deleting.
        return deleteRecord(document, error);
    } catch (const SqliteError& failure) {
        result.clear();
        // Busy and locked are passing lock conflicts, so the text asks for a retry. The code is
        // DatabaseFailed either way; only the text tells the two cases apart.
        error = failure.resultCode() == SQLITE_BUSY || failure.resultCode() == SQLITE_LOCKED
            ? QStringLiteral("数据库正忙（其他用户正在写入），请稍后重试")
            : QStringLiteral("数据库错误：%1").arg(failure.message());
        return DatabaseFailed;
    } catch (const QlError& failure) {
        result.clear();
        error = failure.message();
        return DatabaseFailed;
    }
}

// A user with no row for the window gets 0, the same as when the rights cannot be read.
int SqliteBusinessService::formGrant(const QString& windowName)
{
    try {
        SqliteStatement query(*m_db, "SELECT l_qx FROM yhqx WHERE vc_yhdm = ?1 AND vc_ckmc = ?2");
        query.bind(1, m_user).bind(2, windowName);
        return query.step() ? int(query.columnInt(0)) : 0;
    } catch (const QlError& failure) {
        // No rights is the safe answer when they cannot be read.
        qWarning("formGrant: %s", qUtf8Printable(failure.message()));
        return 0;
    }
}

// Fills two parallel lists, where entry i of codes belongs to entry i of captions, and returns
// their length. The name "用户列表" is answered from the user table yh, any other from zd, sorted by
// l_xh with the code settling ties. An unknown name and a failed query both give 0.
int SqliteBusinessService::dictionary(const QString& name, QStringList& codes, QStringList& captions)
{
    codes.clear();
    captions.clear();
    try {
        const bool users = name == QStringLiteral("用户列表");
        SqliteStatement query(*m_db,
            users ? "SELECT vc_yhdm, vc_yhmc FROM yh ORDER BY vc_yhdm"
                  : "SELECT vc_dm, vc_mc FROM zd WHERE vc_zdmc = ?1 ORDER BY l_xh, vc_dm");
        // The user query has no ?1, so there is nothing to bind for it.
        if (!users)
            query.bind(1, name);
        while (query.step()) {
            codes.append(query.columnText(0));
            captions.append(query.columnText(1));
        }
    } catch (const QlError& failure) {
        qWarning("dictionary: %s", qUtf8Printable(failure.message()));
        // Rows read before the failure are dropped, so that a partial list is not taken for the
        // whole one.
        codes.clear();
        captions.clear();
    }
    return int(codes.size());
}

// Days since day 0 with the time of day as the fraction, in local time: noon on 1 January 1900 is
// 2415021.0 - 2415018.5 = 2.5.
double SqliteBusinessService::databaseDate()
{
    // Julian day 2415018.5 is 30 December 1899, day 0 of an OLE date.
    try {
        SqliteStatement query(*m_db, "SELECT julianday('now', 'localtime') - 2415018.5");
        if (query.step())
            return query.columnDouble(0);
    } catch (const QlError& failure) {
        qWarning("databaseDate: %s", qUtf8Printable(failure.message()));
    }
    // Reached when the query fails or gives no row; this process's clock answers on the same
    // scale.
    return Variant::oleDateFromDateTime(QDateTime::currentDateTime());
}

void SqliteBusinessService::addCategory(qint64 number, const QString& name)
{
    // The temporary statement lives until the end of the whole expression, so the chained binds
    // and run() work on the same one.
    SqliteStatement(*m_db, "INSERT INTO ywlb (l_bh, vc_mc) VALUES (?1, ?2)")
        .bind(1, number)
        .bind(2, name)
        .run();
}

void SqliteBusinessService::addAccount(const QString& code, const QString& name, int level)
{
    SqliteStatement(*m_db, "INSERT INTO kmdm (vc_km, vc_kmmc, l_jb) VALUES (?1, ?2, ?3)")
        .bind(1, code)
        .bind(2, name)
        .bind(3, level)
        .run();
}

void SqliteBusinessService::addUser(const QString& code, const QString& name)
{
    SqliteStatement(*m_db, "INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES (?1, ?2)")
        .bind(1, code)
        .bind(2, name)
        .run();
}

// Replaces the stored grant as a whole and merges no bits: setting 1 over a stored 3 leaves 1. The
// ON CONFLICT clause needs a unique key on (vc_yhdm, vc_ckmc) in yhqx.
void SqliteBusinessService::setFormGrant(const QString& userCode, const QString& windowName, int grant)
{
    SqliteStatement(*m_db,
        "INSERT INTO yhqx (vc_yhdm, vc_ckmc, l_qx) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (vc_yhdm, vc_ckmc) DO UPDATE SET l_qx = excluded.l_qx")
        .bind(1, userCode)
        .bind(2, windowName)
        .bind(3, grant)
        .run();
}

// Items stored under "用户列表" would not be read back, since dictionary() answers that name from yh.
void SqliteBusinessService::addDictionaryItem(
    const QString& dictionary, const QString& code, const QString& caption, int order)
{
    SqliteStatement(*m_db, "INSERT INTO zd (vc_zdmc, vc_dm, vc_mc, l_xh) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, dictionary)
        .bind(2, code)
        .bind(3, caption)
        .bind(4, order)
        .run();
}
