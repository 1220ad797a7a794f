#pragma once

#include <QByteArray>
#include <QString>

// The server's secrets, through libsodium: password hashes (Argon2id),
// random tokens and codes, hashes of tokens, and the HMAC of the signed
// field of a published quiz's page.
namespace Accounts {

// Starts libsodium; false when it cannot (no random source).
bool init();

// The shortest password a teacher may choose.
constexpr int minPasswordLength = 10;

// The Argon2id hash of password in libsodium's string form (with its salt
// and limits); empty when memory fails.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);
// Verifies against a hash made once per process, so that an unknown user
// takes as long as a known one.
void verifyDummy(const QString &password);

// bytes random bytes, URL-safe Base64 without padding.
QString randomToken(int bytes);
// A user name: 1 to 64 characters of letters, digits and ".-_@".
bool isUserName(const QString &name);

// The SHA-256 of text, in lower-case hex.
QString sha256Hex(const QString &text);
// HMAC-SHA256 with key, raw.
QByteArray hmac(const QByteArray &key, const QByteArray &message);
// Comparison that takes as long whatever differs.
bool sameBytes(const QByteArray &a, const QByteArray &b);

// An access code: 8 characters from an alphabet without look-alikes
// (no 0/O, 1/I/L, 2/Z, 5/S, 8/B).
QString newAccessCode();
// The code as typed, made comparable: upper case, blanks and dashes out;
// empty when it cannot be a code.
QString normaliseAccessCode(const QString &typed);

// The secret of the signed fields, 32 bytes in the file "server-secret" of
// folder: read, or made on first start with mode 0600. Empty with a German
// message when the file cannot be read or made, or others may read it.
QByteArray loadOrCreateSecret(const QString &folder, QString *error);

} // namespace Accounts
