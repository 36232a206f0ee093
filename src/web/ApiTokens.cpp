/*
 * Makes API tokens, keeps them as lines of a tab-separated file and checks presented ones against
 * that list. makeToken() gives the full token text along with a record that holds only a hash of
 * its secret; writeTokens() stores such records and readTokens() parses them back strictly.
 * checkToken() finds the record by the ID inside the token, compares the hash, then looks at
 * expiry and user. A stamp made from the user's password hash ties each token to that password, so
 * a new one ends the tokens made before.
 */
#include "ApiTokens.h"

#include "Sessions.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#include <algorithm>

namespace sonavell::web {
namespace {

// Starts with # so that readTokens() skips it. The order of the fields is the one that reading and
// writing both rely on.
constexpr char kTokensFileHeader[] = "# Sonavell API tokens: ID<tab>USER<tab>CREATED<tab>EXPIRES<tab>STAMP<tab>HASH<tab>LABEL";
constexpr std::size_t kMaxTokensFileBytes = 512 * 1024;
constexpr char kTokenPrefix[] = "sv_";
// Lengths in hex digits: the ID is 8 random bytes, the secret 32.
constexpr int kIdDigits = 16;
constexpr int kSecretDigits = 64;

bool isLowerHex(const QByteArray& text, qsizetype digits)
{
    return text.size() == digits
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A token's secret is random and long: a fast hash is enough, and it keeps a request cheap.
QByteArray hashOf(const QByteArray& bytes)
{
    unsigned char digest[32];
    // Unkeyed, with a 32-byte digest, which gives the 64 hex digits that readTokens() demands.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       std::size_t(bytes.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex();
}

// The first 32 hex digits of a hash of the password hash: enough to notice a change without
// copying the password hash into the tokens file.
QByteArray stampOf(const WebUser& user) { return hashOf(QByteArray::fromStdString(user.hash)).left(32); }

// digits must be even, as each byte gives two: 16 digits come from 8 bytes.
QByteArray randomHex(int digits)
{
    QByteArray bytes(digits / 2, '\0');
    randombytes_buf(bytes.data(), std::size_t(bytes.size()));
    return bytes.toHex();
}

// ASCII digits only, so no sign passes; twelve of them always fit a qint64.
std::optional<qint64> seconds(const QString& text)
{
    if (text.isEmpty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

QString tokensFileBeside(const QString& usersFile)
{
    return QFileInfo(usersFile).dir().filePath(QStringLiteral("web-tokens.txt"));
}

// Tabs and line breaks are control characters, so an accepted label cannot split its line in the
// file. An empty label is valid.
bool isValidTokenLabel(const QString& label)
{
    return label.size() <= kMaxTokenLabel
        && std::none_of(label.begin(), label.end(), [](QChar c) { return c.category() == QChar::Other_Control || c.isSurrogate(); });
}

std::optional<QList<ApiToken>> readTokens(const QString& file, QString* why)
{
    bool refused = false;
    const std::optional<std::string> bytes = readSmallFile(file, kMaxTokensFileBytes, &refused);
    QList<ApiToken> tokens;
    // No bytes without a refusal counts as no tokens yet and gives an empty list; a refused file
    // gives nullopt, so the caller can tell the two apart.
    if (!bytes) {
        if (refused) {
            *why = QStringLiteral("%1 cannot be read, or is not a plain file of at most %2 KiB")
                       .arg(file)
                       .arg(kMaxTokensFileBytes / 1024);
            return std::nullopt;
        }
        return tokens;
    }
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // One bad line refuses the whole file, with its number counted from 1, instead of dropping
        // a token unnoticed.
        const auto bad = [&](const char* what) {
            *why = QStringLiteral("%1, line %2: %3").arg(file).arg(k + 1).arg(QLatin1String(what));
            return std::nullopt;
        };
        if (fields.size() != 7)
            return bad("not ID<tab>USER<tab>CREATED<tab>EXPIRES<tab>STAMP<tab>HASH<tab>LABEL");
        ApiToken token;
        token.id = fields[0];
        token.user = fields[1];
        const std::optional<qint64> created = seconds(fields[2]);
        const std::optional<qint64> expires = seconds(fields[3]);
        token.userStamp = fields[4].toLatin1();
        token.hash = fields[5].toLatin1();
        token.label = fields[6];
        if (!isLowerHex(token.id.toLatin1(), kIdDigits) || !isValidUserName(token.user) || !created || !expires
            || !isLowerHex(token.userStamp, 32) || !isLowerHex(token.hash, 64) || !isValidTokenLabel(token.label))
            return bad("not a token this program wrote");
        // checkToken() takes the first record with a matching ID, so IDs must be unique.
        if (std::any_of(tokens.begin(), tokens.end(), [&](const ApiToken& other) { return other.id == token.id; }))
            return bad("a token named twice");
        token.createdAt = *created;
        token.expiresAt = *expires;
        tokens.append(token);
    }
    return tokens;
}

// Writes the complete list each time, so the caller must pass the tokens to keep as well as new
// ones.
bool writeTokens(const QString& file, const QList<ApiToken>& tokens, QString* why)
{
    std::string text = std::string(kTokensFileHeader) + "\n";
    for (const ApiToken& token : tokens) {
        text += QStringList {token.id, token.user, QString::number(token.createdAt), QString::number(token.expiresAt),
                             QString::fromLatin1(token.userStamp), QString::fromLatin1(token.hash), token.label}
                    .join(QLatin1Char('\t'))
                    .toStdString()
            + "\n";
    }
    return writePrivateFile(file, text, why);
}

MadeToken makeToken(const WebUser& user, const QString& label, int days, qint64 now)
{
    MadeToken made;
    const QByteArray id = randomHex(kIdDigits);
    const QByteArray secret = randomHex(kSecretDigits);
    // The token is prefix, ID and secret without separators, 3 + 16 + 64 = 83 characters. This
    // text is the only place that holds the secret; the record gets its hash.
    made.text = kTokenPrefix + id + secret;
    made.record.id = QString::fromLatin1(id);
    made.record.user = user.name;
    made.record.createdAt = now;
    // Zero or fewer days means no expiry, stored as 0. Seven days add 604800 seconds, computed in
    // 64 bits.
    made.record.expiresAt = days > 0 ? now + qint64(days) * 24 * 60 * 60 : 0;
    made.record.userStamp = stampOf(user);
    made.record.hash = hashOf(secret);
    made.record.label = label;
    return made;
}

CheckedToken checkToken(const QByteArray& presented, const QList<ApiToken>& tokens, const QList<WebUser>& users,
                        qint64 now)
{
    CheckedToken checked;
    // sizeof counts the closing null character, so 4 - 1 = 3.
    const qsizetype prefix = qsizetype(sizeof kTokenPrefix - 1);
    if (!presented.startsWith(kTokenPrefix) || !isLowerHex(presented.mid(prefix), kIdDigits + kSecretDigits))
        return checked;
    const QString id = QString::fromLatin1(presented.mid(prefix, kIdDigits));
    const auto it = std::find_if(tokens.begin(), tokens.end(), [&](const ApiToken& token) { return token.id == id; });
    checked.result = TokenCheck::unknown;
    // An unknown ID and a wrong secret give the same result, so the answer does not reveal which
    // IDs exist.
    if (it == tokens.end() || !sameToken(hashOf(presented.mid(prefix + kIdDigits)), it->hash))
        return checked;
    // Set before the remaining checks, so expired and userGone results carry the record too. It
    // points into the caller's list and lasts no longer than that.
    checked.token = &*it;
    // The second of expiry itself already counts as expired.
    if (it->expiresAt != 0 && now >= it->expiresAt) {
        checked.result = TokenCheck::expired;
        return checked;
    }
    const WebUser* user = findUser(users, it->user);
    // The stamp is made afresh from the user's present hash and compared with the one stored when
    // the token was made.
    if (!user || !sameToken(stampOf(*user), it->userStamp)) {
        checked.result = TokenCheck::userGone;
        return checked;
    }
    checked.user = user;
    checked.result = TokenCheck::valid;
    return checked;
}

} // namespace sonavell::web
