/*
 * Builds the same small set of categories, accounts and filter records in SQLite or PostgreSQL,
 * and gives tests short ways to call the service and read its XML answers. A backend comes first
 * and prepares the database; the fixture then opens a service on it, and fillFixture needs both.
 * Calls go out as documents from paramDoc and come back as an Answer, whose record-set XML rowsOf
 * flattens into lines that compare directly with kFixtureRecords. The shell route bypasses the
 * service and runs SQL in a separate process.
 */
#include "ServiceTestSupport.h"

#include "PgTestServer.h"

#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgStorage.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "host/service/sqlite/SqliteStorage.h"
#include "platform/core/data/RecordsetXml.h"

#include <QProcess>

#include <pugixml.hpp>
#include <sqlite3.h>

#include <sstream>

// Must agree with the records fillFixture adds, in the order the list returns them. The fourth
// value is the category's name, so "2|0|100201" ends in the name given to category 2.
const QStringList kFixtureRecords = {
    QStringLiteral("1|1|1101|股票买入"),
    QStringLiteral("1|2|1002|股票买入"),
    QStringLiteral("2|0|100201|债券买入"),
};

// Building the document through pugixml escapes quotes, ampersands and angle brackets in the
// values, so a test may pass any such text.
QString paramDoc(const char* root, std::initializer_list<std::pair<const char*, QString>> values)
{
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child(root);
    for (const auto& [name, value] : values)
        node.append_attribute(name).set_value(value.toUtf8().constData());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

QStringList rowsOf(const QString& xml, int fieldCount)
{
    const RecordsetPtr records = RecordsetXml::read(QStringView(xml));
    // A negative count means all fields, and a count above the real one is cut down, so valueAt is
    // not asked for a field past the last.
    const int fields = fieldCount < 0 ? records->fieldCount() : std::min(fieldCount, records->fieldCount());
    QStringList rows;
    for (qsizetype row = 0; row < records->recordCount(); ++row) {
        QStringList values;
        for (int field = 0; field < fields; ++field)
            values.append(records->valueAt(row, field).toString());
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

QStringList fieldsOf(const QString& xml)
{
    const RecordsetPtr records = RecordsetXml::read(QStringView(xml));
    QStringList names;
    for (const FieldDef& field : records->fields())
        names.append(field.name);
    return names;
}

Answer callService(StoredBusinessService& service, const QString& method, const QString& params)
{
    Answer answer;
    answer.code = service.call(method, params, answer.result, answer.error);
    return answer;
}

QStringList allRecordsOf(StoredBusinessService& service)
{
    const Answer list = callService(
        service, QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "0" }, { "ywlbmc", "全部" } }));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failed call therefore goes on to the next statement, which must not parse
    // its result.
    EXPECT_EQ(list.code, 0) << qPrintable(list.error);
    // The record and its category's name; the account's name is the chart's.
    return list.code < 0 ? QStringList() : rowsOf(list.result, 4);
}

namespace {

// Feeds the input to the program and returns its exit code, or -1 when it did not start, crashed
// or ran out of time.
int runProgram(const QString& program, const QStringList& arguments, const QByteArray& input, QString& output)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(program, arguments);
    shell.write(input);
    // Signals end of input once the written data is sent; a shell reading standard input would
    // otherwise wait for more until the timeout.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(30000)) {
        shell.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        shell.waitForFinished();
        output = QStringLiteral("%1 did not finish").arg(program);
        return -1;
    }
    output = QString::fromUtf8(shell.readAll());
    // The exit code means something only after a normal exit.
    return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
}

class SqliteBackend final : public ServiceBackend
{
public:
    // The service that sets up the users lives only for this constructor. The backend keeps just
    // the path, and later calls open the file anew.
    explicit SqliteBackend(const QString& path) : m_path(path)
    {
        // The administrator comes with the schema.
        SqliteBusinessService s(m_path, QStringLiteral("admin"));
        s.addUser(QStringLiteral("clerk"), QStringLiteral("李华"));
        s.addUser(QStringLiteral("viewer"), QStringLiteral("王芳"));
        s.setFormGrant(QStringLiteral("admin"), SqliteBusinessService::kKmsxwhWindow, 3);
        s.setFormGrant(QStringLiteral("clerk"), SqliteBusinessService::kKmsxwhWindow, 1);
        s.setFormGrant(QStringLiteral("viewer"), SqliteBusinessService::kKmsxwhWindow, 0);
    }
    std::unique_ptr<StoredBusinessService> open(const QString& user) override
    {
        return std::make_unique<SqliteBusinessService>(m_path, user);
    }
    std::unique_ptr<ServiceStorage> openStorage(const QString&) override
    {
        return std::make_unique<SqliteStorage>(std::make_unique<SqliteDatabase>(m_path));
    }
    void addCategory(qint64 number, const QString& name) override
    {
        SqliteBusinessService(m_path, QString()).addCategory(number, name);
    }
    void addAccount(const QString& code, const QString& name, int level) override
    {
        SqliteBusinessService(m_path, QString()).addAccount(code, name, level);
    }
    int runInShell(const QByteArray& sql, QString& output) override
    {
        // Without -bail the shell would carry on with the statements after a failed one.
        return runProgram(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), m_path }, sql, output);
    }

private:
    QString m_path;
};

class PgBackend final : public ServiceBackend
{
public:
    std::unique_ptr<StoredBusinessService> open(const QString& user) override
    {
        try {
            // A QlError from the connection becomes a null service, which callers must check;
            // openStorage below lets the same error through.
            return std::make_unique<PgBusinessService>(m_database.connect(user));
        } catch (const QlError&) {
            return nullptr;
        }
    }
    std::unique_ptr<ServiceStorage> openStorage(const QString& user) override
    {
        return std::make_unique<PgStorage>(m_database.connect(user));
    }
    void addCategory(qint64 number, const QString& name) override
    {
        PgAdministration(m_database.admin()).addCategory(number, name);
    }
    void addAccount(const QString& code, const QString& name, int level) override
    {
        PgAdministration(m_database.admin()).addAccount(code, name, level);
    }
    int runInShell(const QByteArray& sql, QString& output) override
    {
        // -X skips the user's own psql start-up file, which could change the behaviour.
        // ON_ERROR_STOP makes a failed statement end the run with a non-zero exit code; by default
        // psql goes on and can still exit with 0.
        return runProgram(QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), m_database.name() },
            sql, output);
    }

private:
    PgTestDatabase m_database;
};

} // namespace

std::unique_ptr<ServiceBackend> makeSqliteBackend(const QString& path)
{
    return std::make_unique<SqliteBackend>(path);
}

std::unique_ptr<ServiceBackend> makePgBackend()
{
    return std::make_unique<PgBackend>();
}

// For an edit, jdfx and km are the new values and the old ones name the record: ("1", "2", "1002",
// "1", "1101") turns 1|1|1101 into 1|2|1002.
QString saveDoc(
    const QString& ywlb, const QString& jdfx, const QString& km, const QString& oldJdfx, const QString& oldKm)
{
    return paramDoc("param",
        { { "ywlb", ywlb }, { "jdfx", jdfx }, { "km", km }, { "old_jdfx", oldJdfx }, { "old_km", oldKm } });
}

QString keyDoc(const QString& ywlb, const QString& jdfx, const QString& km)
{
    return paramDoc("Params", { { "ywlb", ywlb }, { "jdfx", jdfx }, { "km", km } });
}

void fillFixture(ServiceBackend& backend, StoredBusinessService& admin)
{
    backend.addCategory(1, QStringLiteral("股票买入"));
    backend.addCategory(2, QStringLiteral("债券买入"));
    backend.addAccount(QStringLiteral("1001"), QStringLiteral("库存现金"), 1);
    backend.addAccount(QStringLiteral("1002"), QStringLiteral("银行存款"), 1);
    backend.addAccount(QStringLiteral("100201"), QStringLiteral("工商银行存款"), 2);
    backend.addAccount(QStringLiteral("1101"), QStringLiteral("交易性金融资产"), 1);
    // 15 bytes in code page 936 (7 two-byte characters and a digit), 22 in UTF-8.
    backend.addAccount(QStringLiteral("交易性金融资产1"), QStringLiteral("长代码"), 1);
    struct Record
    {
        const char* ywlb;
        const char* jdfx;
        const char* km;
    };
    for (const auto& [ywlb, jdfx, km] :
        { Record { "1", "1", "1101" }, Record { "1", "2", "1002" }, Record { "2", "0", "100201" } }) {
        const Answer added = callService(admin, QStringLiteral("KMSXWH_Add_cg"),
            paramDoc("param",
                { { "ywlb", ywlb }, { "jdfx", jdfx }, { "km", km }, { "old_jdfx", "" }, { "old_km", "" } }));
        // A successful add answers a number above zero, so 0 fails here too. The assertion leaves
        // only this function, but the fatal failure in SetUp keeps the test body from running.
        ASSERT_GT(added.code, 0) << qPrintable(added.error);
    }
}

void ServiceTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Made before the service is opened, since its constructor adds the users and grants. It may
    // go at the end of SetUp because it holds only the path.
    const std::unique_ptr<ServiceBackend> backend = makeSqliteBackend(path());
    m_service = open();
    fillFixture(*backend, *m_service);
}

std::unique_ptr<SqliteBusinessService> ServiceTest::open(const QString& user)
{
    return std::make_unique<SqliteBusinessService>(path(), user);
}

void EveryServiceTest::SetUp()
{
    if (GetParam() == Backend::Postgres) {
        QL_REQUIRE_PG_SERVER();
        m_backend = makePgBackend();
    } else {
        ASSERT_TRUE(m_dir.isValid());
        m_backend = makeSqliteBackend(m_dir.filePath(QStringLiteral("business.db")));
    }
    m_service = open();
    // The PostgreSQL backend can return null, and the next line dereferences the service.
    ASSERT_TRUE(m_service);
    fillFixture(*m_backend, *m_service);
}

std::unique_ptr<StoredBusinessService> EveryServiceTest::open(const QString& user)
{
    return m_backend->open(user);
}

// Becomes part of the test's name, where googletest accepts only letters, digits and underscores.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "sqlite" : "postgres";
}

// Returns the first row of the check, or an empty string when the file cannot be opened or the
// check cannot run.
QString integrityCheck(const QString& path)
{
    sqlite3* raw = nullptr;
    QString answer;
    // Opening creates a missing file, so a wrong path can also give "ok", for an empty database.
    if (sqlite3_open(path.toUtf8().constData(), &raw) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        // The text belongs to the statement and is copied before this. Finalizing must precede the
        // close, which refuses while a statement is open; a null statement is harmless.
        sqlite3_finalize(check);
    }
    // Also runs after a failed open, as SQLite usually hands out a handle then too.
    sqlite3_close(raw);
    return answer;
}
