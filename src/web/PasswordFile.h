#pragma once
// The console's password, kept only as a salted Argon2id hash (libsodium's crypto_pwhash_str)
// in a file of its own that only its owner can read.

#include <QString>

#include <string>

namespace sonavell::web {

// The hash stored in the file; empty when there is none or it is not one.
std::string readPasswordHash(const QString& file);
bool passwordMatches(const std::string& hash, const QByteArray& password);
// Hashes the password and writes the file all or nothing, mode 0600; false (and `why`) on failure.
bool storePassword(const QString& file, const QByteArray& password, QString* why);
// Reads the password (twice from a terminal, without echo; else one line of standard input)
// and stores it; the exit status.
int setPasswordInteractively(const QString& file);

} // namespace sonavell::web
