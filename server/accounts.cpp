/*
 * Wraps libsodium for the server's secrets: Argon2id password hashes in libsodium's string form,
 * random tokens and access codes, SHA-256 and HMAC-SHA256 digests, a comparison whose time depends
 * only on length, and the file that holds the server's signing secret. init has to succeed before
 * any other function here is called, because every libsodium call relies on it. The secret file is
 * created whole under a temporary name and then linked into place, so two processes starting
 * together end up reading the same bytes.
 */
#include "accounts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Accounts {

namespace {
// No 0/O, 1/I/L, 2/Z, 5/S, 8/B: a printed code is typed without doubt.
const char kCodeAlphabet[] = "ACDEFGHJKMNPQRTUVWXY34679";
constexpr int kCodeLength = 8;
constexpr int kSecretBytes = 32;
} // namespace

// sodium_init returns 1 when libsodium is already started, so the test is >= 0 and not == 0; a
// second call still succeeds.
bool init()
{
    return sodium_init() >= 0;
}

QString hashPassword(const QString &password)
{
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // libsodium writes a NUL-terminated ASCII string into out, and fromLatin1 stops at that NUL.
    // The salt and both limits are kept inside the string, so verifyPassword needs nothing else.
    if (crypto_pwhash_str(out, p.constData(), size_t(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    // An empty hash is refused before libsodium sees it, so an account without a stored hash never
    // signs in. A malformed hash also gives a non-zero result.
    return !h.isEmpty() && crypto_pwhash_str_verify(h.constData(), p.constData(), size_t(p.size())) == 0;
}

void verifyDummy(const QString &password)
{
    // The static is built once, on the first call. Its password is 16 random bytes that nobody
    // knows, so no typed password matches it, and only the time the check takes matters.
    static const QString dummy = hashPassword(randomToken(16));
    verifyPassword(dummy, password);
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes, '\0');
    randombytes_buf(raw.data(), size_t(raw.size()));
    // Base64 of n bytes without padding has ceil(4n/3) characters: 32 bytes give 43, 16 bytes give
    // 22.
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isUserName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._@-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

QString sha256Hex(const QString &text)
{
    const QByteArray in = text.toUtf8();
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char *>(in.constData()), quint64(in.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    unsigned char out[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()));
    crypto_auth_hmacsha256_final(&state, out);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString newAccessCode()
{
    QString code;
    for (int i = 0; i < kCodeLength; ++i)
        code += QLatin1Char(kCodeAlphabet[randombytes_uniform(sizeof kCodeAlphabet - 1)]);
    return code;
}

QString normaliseAccessCode(const QString &typed)
{
    QString code;
    for (QChar c : typed) {
        // A browser's form writes a blank as "+".
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('+'))
            continue;
        const QChar u = c.toUpper();
        // Anything at or above 0x80 is refused before the cast to char, so a wide character cannot
        // be truncated into one of the alphabet's bytes. A ninth valid character also refuses the
        // input: "acde-fghj" gives "ACDEFGHJ", but "ACDEFGHJK" gives empty.
        if (u.unicode() >= 0x80 || !std::strchr(kCodeAlphabet, char(u.unicode())) || code.size() >= kCodeLength)
            return {};
        code += u;
    }
    return code.size() == kCodeLength ? code : QString();
}

QByteArray loadOrCreateSecret(const QString &folder, QString *error)
{
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("server-secret"));
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the path is a symbolic link, so the secret is never read
    // through one.
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        // Made whole under another name, then moved in place: a second
        // process starting at the same moment keeps the first one's.
        QByteArray secret(kSecretBytes, '\0');
        randombytes_buf(secret.data(), size_t(secret.size()));
        const QByteArray temp = name + ".new." + QByteArray::number(::getpid());
        // O_EXCL together with the process id in the name keeps each process on a temporary file
        // of its own. The fchmod sets 0600 explicitly, whatever the umask did.
        const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = out >= 0 && ::fchmod(out, 0600) == 0 && ::write(out, secret.constData(), size_t(secret.size())) == secret.size() &&
                       ::fsync(out) == 0;
        if (out >= 0)
            written = ::close(out) == 0 && written;
        // link, unlike rename, fails with EEXIST when the name already exists. The process that
        // loses the race therefore drops its own secret and reads the winner's. errno is saved
        // first because unlink may overwrite it.
        if (!written || ::link(temp.constData(), name.constData()) != 0) {
            const int why = errno;
            ::unlink(temp.constData());
            if (why != EEXIST) {
                *error = QStringLiteral("Der Serverschlüssel %1 lässt sich nicht anlegen: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
                return {};
            }
        } else {
            ::unlink(temp.constData());
        }
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        *error = QStringLiteral("Der Serverschlüssel %1 lässt sich nicht lesen: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat st;
    // The buffer has one byte more than a secret needs, so a file that is too long shows as a read
    // of 33 bytes. A 40-byte file then gives n = 33 and is reported as damaged, just like a short
    // file.
    QByteArray secret(kSecretBytes + 1, '\0');
    const bool statted = ::fstat(fd, &st) == 0;
    const ssize_t n = ::read(fd, secret.data(), size_t(secret.size()));
    ::close(fd);
    // The mode comes from fstat on the descriptor that was read, not from the path, and any group
    // or other permission bit refuses the file.
    if (!statted || (st.st_mode & 077)) {
        *error = QStringLiteral("Der Serverschlüssel %1 darf nur für den Benutzer des Servers lesbar sein (chmod 600 %1).").arg(path);
        return {};
    }
    if (n != kSecretBytes) {
        *error = QStringLiteral("Der Serverschlüssel %1 ist beschädigt (er muss genau %2 Bytes haben).").arg(path).arg(kSecretBytes);
        return {};
    }
    secret.truncate(kSecretBytes);
    return secret;
}

} // namespace Accounts
