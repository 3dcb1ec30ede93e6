#include "host/service/SqliteBusinessService.h"

#include "host/service/ParamDocument.h"
#include "host/service/ServiceDatabaseFile.h"
#include "host/service/ServiceUpkeep.h"
#include "host/service/SqliteDatabase.h"

#include "platform/core/Variant.h"

#include <QDateTime>
#include <QtGlobal>

#include <sqlite3.h>

const QString SqliteBusinessService::kKmsxwhWindow = QStringLiteral("FrmKMSXWH_Container");
const QString SqliteBusinessService::kDefaultUser = QStringLiteral("admin");

SqliteBusinessService::SqliteBusinessService(
    const QString& path, const QString& userCode, NewDatabase contents)
    : m_user(userCode.isEmpty() ? kDefaultUser : userCode)
{
    m_db = ServiceDatabaseFile::open(
        path,
        [contents](SqliteDatabase& db) {
            if (contents == NewDatabase::DemoData)
                writeDemoData(db);
        },
        m_createdDatabase);
}

void SqliteBusinessService::saveLastGoodCopy()
{
    ServiceDatabaseFile::saveLastGoodCopy(*m_db);
}

bool SqliteBusinessService::findUser(const QString& code, QString& storedCode, QString& name)
{
    SqliteStatement query(*m_db, "SELECT vc_yhdm, vc_yhmc FROM yh WHERE vc_yhdm = ?1");
    if (!query.bind(1, code).step())
        return false;
    storedCode = query.columnText(0);
    name = query.columnText(1);
    return true;
}

SqliteBusinessService::~SqliteBusinessService() = default;

int SqliteBusinessService::call(const QString& method, const QString& params, QString& result, QString& error)
{
    result.clear();
    error.clear();
    try {
        if (method == QLatin1String("KMSXWH_ywlbList"))
            return listCategories(result, error);
        ParamDocument document;
        const bool known = method == QLatin1String("KMSXWH_List") || method == QLatin1String("KMSXWH_Item")
            || method == QLatin1String("KMSXWH_Add_cg") || method == QLatin1String("KMSXWH_Edit_cg")
            || method == QLatin1String("KMSXWH_Del_cg");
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
        return deleteRecord(document, error);
    } catch (const SqliteError& failure) {
        result.clear();
        const int code = failure.resultCode();
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            error = QStringLiteral("数据库正忙（其他用户正在写入），请稍后重试");
        else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            error = ServiceDatabaseFile::damagedMessage(m_db->path(), failure.message());
        else
            error = QStringLiteral("数据库错误：%1").arg(failure.message());
        return DatabaseFailed;
    } catch (const QlError& failure) {
        result.clear();
        error = failure.message();
        return DatabaseFailed;
    }
}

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

int SqliteBusinessService::dictionary(const QString& name, QStringList& codes, QStringList& captions)
{
    codes.clear();
    captions.clear();
    try {
        const bool users = name == QStringLiteral("用户列表");
        SqliteStatement query(*m_db,
            users ? "SELECT vc_yhdm, vc_yhmc FROM yh ORDER BY vc_yhdm"
                  : "SELECT vc_dm, vc_mc FROM zd WHERE vc_zdmc = ?1 ORDER BY l_xh, vc_dm");
        if (!users)
            query.bind(1, name);
        while (query.step()) {
            codes.append(query.columnText(0));
            captions.append(query.columnText(1));
        }
    } catch (const QlError& failure) {
        qWarning("dictionary: %s", qUtf8Printable(failure.message()));
        codes.clear();
        captions.clear();
    }
    return int(codes.size());
}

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
    return Variant::oleDateFromDateTime(QDateTime::currentDateTime());
}

void SqliteBusinessService::addCategory(qint64 number, const QString& name)
{
    ServiceUpkeep::addCategory(*m_db, number, name);
}

void SqliteBusinessService::addAccount(const QString& code, const QString& name, int level)
{
    ServiceUpkeep::addAccount(*m_db, code, name, level);
}

void SqliteBusinessService::addUser(const QString& code, const QString& name)
{
    ServiceUpkeep::addUser(*m_db, code, name);
}

void SqliteBusinessService::setFormGrant(const QString& userCode, const QString& windowName, int grant)
{
    ServiceUpkeep::setFormGrant(*m_db, userCode, windowName, grant);
}

void SqliteBusinessService::addDictionaryItem(
    const QString& dictionary, const QString& code, const QString& caption, int order)
{
    ServiceUpkeep::addDictionaryItem(*m_db, dictionary, code, caption, order);
}
