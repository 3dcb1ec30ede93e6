/*
 * Makes and checks password hashes through libsodium. Both paths initialise the library first and
 * pass the password as UTF-8 bytes in a SecretBytes, which wipes them on every way out, exceptions
 * included.
 */
#include "host/service/PasswordHash.h"

#include "platform/core/Errors.h"

#include <QByteArray>

#include <sodium.h>

namespace {

// Cheap to call before each use: sodium_init answers 1 when the library is already initialised,
// and only a negative value is a failure.
void startSodium()
{
    if (sodium_init() < 0)
        throw QlError(QStringLiteral("无法初始化密码库 libsodium。"));
}

// The password's UTF-8 bytes, wiped when they go.
class SecretBytes
{
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) { }
    // Copying is deleted so that this object stays the sole owner; with a shared buffer, data()
    // would detach and the wipe would hit a fresh copy.
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

namespace PasswordHash {

QString make(const QString& password)
{
    startSodium();
    const SecretBytes secret(password);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw QlError(QStringLiteral("内存不足，无法计算密码的摘要。"));
    return QString::fromLatin1(hash);
}

bool verify(const QString& hash, const QString& password)
{
    startSodium();
    const QByteArray stored = hash.toLatin1();
    // Admits only argon2id strings that fit libsodium's buffer with their closing NUL.
    if (!hash.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
        || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

void verifyDecoy(const QString& password)
{
    // A hash of random bytes, made once: no password verifies against it.
    static const QString decoy = [] {
        startSodium();
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        return make(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex()));
    }();
    // The result is dropped; only the time spent counts.
    verify(decoy, password);
}

} // namespace PasswordHash
