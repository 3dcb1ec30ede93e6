#pragma once

#include <QString>

// Users' passwords kept as Argon2id hashes in libsodium's string form
// ("$argon2id$v=19$m=…,t=…,p=…$salt$hash"): the salt and the cost travel with
// the hash, so a hash made with other limits still verifies. The password is
// never stored; the bytes of it made here are wiped after use.
namespace PasswordHash {

// A new hash of `password` with libsodium's limits for interactive log-ins
// and a random salt. Raises QlError when libsodium cannot start or the
// memory for the hash cannot be had.
QString make(const QString& password);

// Whether `password` is the one `hash` was made from. False for a value that
// is no hash of this kind.
bool verify(const QString& hash, const QString& password);

// Takes as long as verifying a real hash: for a user that does not exist,
// so that the time a wrong log-in takes does not tell an unknown user from a
// wrong password.
void verifyDecoy(const QString& password);

} // namespace PasswordHash
