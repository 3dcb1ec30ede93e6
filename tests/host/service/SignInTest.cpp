// Signing in to an SQLite database: passwords kept as Argon2id hashes, users
// without one signing in by name, and the database settings that go to
// PostgreSQL instead.
#include "ServiceTestSupport.h"

#include "host/service/SignIn.h"
#include "host/service/sqlite/ServiceSchema.h"
#include "host/service/sqlite/SqliteDatabase.h"

namespace {

using Outcome = SignInResult::Outcome;

// Gives clerk a password before each test, while viewer and admin start without one. The tests set
// passwords through m_service, sign in through signIn() on the same database file, and look at the
// stored column with storedHash(), so what was written is judged apart from how it is used.
class SignInTest : public ServiceTest
{
protected:
    // The base set-up goes first: setPassword() throws for a user the table does not have, so
    // clerk's row must be there by then.
    void SetUp() override
    {
        ServiceTest::SetUp();
        m_service->setPassword(QStringLiteral("clerk"), kClerkPassword);
    }

    // Reads over a connection of its own, so it sees what the service has committed. An unknown
    // user and a NULL column both give a null string.
    QString storedHash(const char* user)
    {
        SqliteDatabase db(path());
        SqliteStatement query(db, "SELECT vc_mmhash FROM yh WHERE vc_yhdm = ?1");
        query.bind(1, QString::fromUtf8(user));
        return query.step() && !query.columnIsNull(0) ? query.columnText(0) : QString();
    }

    // The quote and the SQL after it would break a statement that had the password pasted into its
    // text, and the Chinese characters would show a lossy conversion.
    const QString kClerkPassword = QStringLiteral("李华的密码 '); DROP TABLE yh; --");
};

TEST_F(SignInTest, PasswordIsStoredOnlyAsAnArgon2idHash)
{
    const QString hash = storedHash("clerk");
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << hash.toStdString();
    EXPECT_FALSE(hash.contains(kClerkPassword));
    // Looks for the first two characters too, since a password stored in part would pass the check
    // for the whole text.
    EXPECT_FALSE(hash.contains("李华"));
    // Each hash has its own salt: one password gives two different hashes.
    m_service->setPassword(QStringLiteral("viewer"), kClerkPassword);
    EXPECT_NE(storedHash("viewer"), hash);
    EXPECT_EQ(storedHash("admin"), QString());
}

TEST_F(SignInTest, RightPairSignsInWrongPairSaysNotWhichWasWrong)
{
    struct Case
    {
        const char* name;
        QString user;
        QString password;
        Outcome outcome;
        // The code as the table has it, not as it was typed: "CLERK" must come back as "clerk". It
        // stays empty when nobody is signed in.
        QString userCode;
    };
    // The wrong password is the beginning of the right one, so a comparison that stops early would
    // be caught. The unknown user comes with clerk's valid password.
    const Case cases[] = {
        { "right password", "clerk", kClerkPassword, Outcome::SignedIn, "clerk" },
        { "name in other case", "CLERK", kClerkPassword, Outcome::SignedIn, "clerk" },
        { "wrong password", "clerk", "李华的密码", Outcome::WrongCredentials, {} },
        { "no password for a user who has one", "clerk", {}, Outcome::WrongCredentials, {} },
        { "unknown user", "nobody", kClerkPassword, Outcome::WrongCredentials, {} },
        { "no user", {}, {}, Outcome::WrongCredentials, {} },
        { "user without a password, by name", "viewer", {}, Outcome::SignedIn, "viewer" },
        // A password typed for a user without one was meant for someone else.
        { "user without a password, a password typed", "admin", "lihua", Outcome::NoPassword, {} },
        { "user without a password, other case, typed", "ADMIN", "x", Outcome::NoPassword, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignInResult r = signIn({ path(), c.user, c.password });
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(r.userCode, c.userCode);
        EXPECT_EQ(r.service != nullptr, c.outcome == Outcome::SignedIn);
        // The text follows from the outcome alone, so an unknown user and a wrong password must
        // read the same.
        const QString message = c.outcome == Outcome::SignedIn ? QString()
            : c.outcome == Outcome::NoPassword ? QStringLiteral("此用户未设置密码，请留空")
                                               : QStringLiteral("用户名或密码错误");
        EXPECT_EQ(r.message, message);
    }
}

TEST_F(SignInTest, SignedInServiceWorksAsThatUser)
{
    const SignInResult clerk = signIn({ path(), "CLERK", kClerkPassword });
    ASSERT_EQ(clerk.outcome, Outcome::SignedIn);
    // Grant 1 covers adding and editing but not deleting, which is why the delete below is
    // answered with NoRight.
    EXPECT_EQ(clerk.service->formGrant(SqliteBusinessService::kKmsxwhWindow), 1);
    QString result;
    QString error;
    EXPECT_EQ(clerk.service->call("KMSXWH_Del_cg",
                  paramDoc("param", { { "ywlb", "1" }, { "jdfx", "0" }, { "km", "1001" } }), result, error),
        SqliteBusinessService::NoRight);
}

TEST_F(SignInTest, SettingAPasswordRefusesAnEmptyOneAndAnUnknownUser)
{
    const QString before = storedHash("clerk");
    EXPECT_THROW(m_service->setPassword(QStringLiteral("clerk"), {}), EDatabaseError);
    // Caught by hand rather than with EXPECT_THROW, because the message must also name the user.
    try {
        m_service->setPassword(QStringLiteral("nobody"), QStringLiteral("x"));
        FAIL() << "a password was set for an unknown user";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains("nobody")) << error.message().toStdString();
    }
    EXPECT_EQ(storedHash("clerk"), before);
    // A new password replaces the old one.
    m_service->setPassword(QStringLiteral("CLERK"), QStringLiteral("新密码"));
    EXPECT_EQ(signIn({ path(), "clerk", kClerkPassword }).outcome, Outcome::WrongCredentials);
    EXPECT_EQ(signIn({ path(), "clerk", "新密码" }).outcome, Outcome::SignedIn);
}

TEST_F(SignInTest, AHashThatIsNotOneLetsNobodyIn)
{
    // A value written by another program, not a hash of ours.
    SqliteDatabase db(path());
    db.exec("UPDATE yh SET vc_mmhash = 'plain-text' WHERE vc_yhdm = 'viewer'");
    // Typing the stored text itself must fail, and so must the empty password below: a column that
    // is not NULL means the user has a password.
    EXPECT_EQ(signIn({ path(), "viewer", "plain-text" }).outcome, Outcome::WrongCredentials);
    EXPECT_EQ(signIn({ path(), "viewer", {} }).outcome, Outcome::WrongCredentials);
}

TEST(SignIn, FailuresOtherThanAWrongPairSayWhat)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    const SignInResult r = signIn({ missing, "admin", {} });
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(r.message.contains(missing)) << r.message.toStdString();
    // SQLite by default creates a database file it is told to open and does not find; a failed
    // sign-in must leave none behind.
    EXPECT_FALSE(QFile::exists(missing));

    // No server listens on port 1.
    const SignInResult pg = signIn({ "postgresql://127.0.0.1:1/ledger", "admin", {} });
    EXPECT_EQ(pg.outcome, Outcome::Failed);
    EXPECT_TRUE(pg.message.contains("PostgreSQL")) << pg.message.toStdString();
}

TEST(SignIn, PostgresSettingsAreToldFromFiles)
{
    // An equals sign alone does not make a PostgreSQL setting: "/tmp/a=b.db" and "./a=b.db" are
    // paths, while " dbname = ledger" counts despite its blanks.
    const std::pair<const char*, bool> cases[] = {
        { "postgresql://office/ledger", true },
        { "postgres://u@office:5433/ledger", true },
        { "POSTGRESQL://office/ledger", true },
        { "host=office dbname=ledger", true },
        { " dbname = ledger", true },
        { "/home/li/ledger.db", false },
        { "ledger.db", false },
        { "/tmp/a=b.db", false },
        { "./a=b.db", false },
        { "", false },
    };
    for (const auto& [setting, postgres] : cases)
        EXPECT_EQ(isPostgresSetting(QString::fromUtf8(setting)), postgres) << setting;
}

TEST(SignIn, UsersOfAnOlderDatabaseStillSignInByName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v2.db");
    {
        SqliteDatabase db(path);
        // Stops at schema 2, where yh has just the two columns that the INSERT below fills. The
        // block closes this connection before signIn() opens the file and brings it to the current
        // version.
        ServiceSchema::upgrade(db, 2);
        db.exec("INSERT INTO yh VALUES ('lihua', '李华')");
    }
    const SignInResult r = signIn({ path, "lihua", {} });
    EXPECT_EQ(r.outcome, Outcome::SignedIn) << r.message.toStdString();
    SqliteDatabase db(path);
    EXPECT_EQ(ServiceSchema::version(db), ServiceSchema::kCurrentVersion);
}

} // namespace
