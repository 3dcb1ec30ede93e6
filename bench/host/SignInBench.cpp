// Signing in to an SQLite database, beside libsodium's own verification of
// one Argon2id hash: a right password, a wrong one and an unknown user should
// each take about one verification, so that the time does not tell an
// unknown user from a wrong password.
#include "host/service/SignIn.h"
#include "host/service/sqlite/SqliteBusinessService.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sodium.h>

namespace {

const QString kPassword = QStringLiteral("李华-2024 的密码");

// Made once for all four benchmarks: a database in which "lihua" has kPassword, and a libsodium
// hash of the same password for the bare verification.
struct Fixture
{
    // Stands before path because members are initialised in declaration order and path is built
    // from dir.
    QTemporaryDir dir;
    QString path;
    QByteArray hash;

    Fixture() : path(dir.filePath(QStringLiteral("bench.db")))
    {
        SqliteBusinessService service(path, {}, SqliteBusinessService::NewDatabase::DemoData);
        service.setPassword(QStringLiteral("lihua"), kPassword);
        char made[crypto_pwhash_STRBYTES];
        // sodium_init returns 1 when the library is already set up, so only a negative value is a
        // failure; hash then stays empty.
        if (sodium_init() < 0)
            return;
        const QByteArray password = kPassword.toUtf8();
        // The string written holds the salt and the cost limits beside the hash, so verifying
        // needs only this text and the password.
        if (crypto_pwhash_str(made, password.constData(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                crypto_pwhash_MEMLIMIT_INTERACTIVE)
            == 0)
            hash = made;
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void signInAs(
    benchmark::State& state, const char* user, const QString& password, SignInResult::Outcome expected)
{
    // Fetched before the loop, so that making the database and the hash on first use is not timed.
    const Fixture& f = fixture();
    for (auto _ : state) {
        const SignInResult result = signIn({ f.path, QString::fromUtf8(user), password });
        if (result.outcome != expected)
            state.SkipWithError("unexpected sign-in outcome");
    }
}

void BM_SignInRightPassword(benchmark::State& state)
{
    signInAs(state, "lihua", kPassword, SignInResult::Outcome::SignedIn);
}

void BM_SignInWrongPassword(benchmark::State& state)
{
    signInAs(state, "lihua", QStringLiteral("猜的密码"), SignInResult::Outcome::WrongCredentials);
}

void BM_SignInUnknownUser(benchmark::State& state)
{
    // This is the right password of "lihua", so the name alone makes the sign-in fail, with the
    // same outcome as a wrong password.
    signInAs(state, "nobody", kPassword, SignInResult::Outcome::WrongCredentials);
}

void BM_Argon2idVerify(benchmark::State& state)
{
    const Fixture& f = fixture();
    const QByteArray password = kPassword.toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crypto_pwhash_str_verify(f.hash.constData(), password.constData(), password.size()));
}

} // namespace

BENCHMARK(BM_SignInRightPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInWrongPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInUnknownUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Argon2idVerify)->Unit(benchmark::kMillisecond);
