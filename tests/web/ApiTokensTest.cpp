// The API's tokens: what a presented token is at a given moment (valid, malformed, unknown,
// expired, its user gone or given a new password), and the file that keeps only their hashes.

#include "ApiTokens.h"

#include "TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sonavell::web {
namespace {

// Makes tokens with makeToken, which yields the text to hand out and the record to keep, and
// judges presented texts with checkToken against lists of records and users. The moment is passed
// in as a number, so expiry is tested without waiting or reading a clock. The second test sends a
// record through writeTokens and readTokens in a temporary folder, then checks the same token
// against what came back. Both tests share one password hash.
constexpr qint64 kNow = 1'800'000'000;

// The local static runs hashPassword on the first call; later calls hand back that same hash
// instead of a newly salted one.
const std::string& someHash()
{
    static const std::string value = hashPassword("correct horse");
    return value;
}

TEST(ApiTokensTest, APresentedTokenIsWhatItsRecordAndItsUserSay)
{
    const WebUser alice {QStringLiteral("alice"), Role::duty, someHash()};
    // The third argument is a lifetime in days, and 0 means no end: this token still holds three
    // years on, while the next one ends at kNow + 86400.
    const MadeToken lasting = makeToken(alice, QStringLiteral("bells board"), 0, kNow);
    const MadeToken shortLived = makeToken(alice, {}, 1, kNow);
    const QList<ApiToken> tokens {lasting.record, shortLived.record};
    const QList<WebUser> users {alice};
    // The same name added again after a removal has a new salted hash.
    const QList<WebUser> addedAgain {{QStringLiteral("alice"), Role::duty, hashPassword("correct horse")}};

    // The last digit is swapped for another digit, so the text keeps its form and only the
    // comparison of the secret can refuse it.
    QByteArray wrongSecret = lasting.text;
    wrongSecret[wrongSecret.size() - 1] = wrongSecret.back() == '0' ? '1' : '0';
    // Index 3 is the first character after "sv_" and belongs to the id, so this text is well
    // formed but matches no record.
    QByteArray otherId = lasting.text;
    otherId[3] = otherId[3] == '0' ? '1' : '0';
    const struct {
        const char* what;
        QByteArray presented;
        QList<WebUser> users;
        qint64 at;
        TokenCheck expected;
    } cases[] = {
        {"as made", lasting.text, users, kNow, TokenCheck::valid},
        {"years later", lasting.text, users, kNow + 3LL * 365 * 86400, TokenCheck::valid},
        {"within its day", shortLived.text, users, kNow + 86399, TokenCheck::valid},
        {"after its day", shortLived.text, users, kNow + 86400, TokenCheck::expired},
        {"one digit of the secret wrong", wrongSecret, users, kNow, TokenCheck::unknown},
        {"an id not on file", otherId, users, kNow, TokenCheck::unknown},
        {"upper case", lasting.text.toUpper(), users, kNow, TokenCheck::malformed},
        {"cut short", lasting.text.chopped(1), users, kNow, TokenCheck::malformed},
        {"a byte more", lasting.text + "0", users, kNow, TokenCheck::malformed},
        {"empty", QByteArray(), users, kNow, TokenCheck::malformed},
        {"a NUL inside", lasting.text.left(10) + QByteArray(1, '\0') + lasting.text.mid(11), users, kNow,
         TokenCheck::malformed},
        {"its user removed", lasting.text, {}, kNow, TokenCheck::userGone},
        {"its user removed and added again", lasting.text, addedAgain, kNow, TokenCheck::userGone},
    };
    for (const auto& c : cases) {
        const CheckedToken checked = checkToken(c.presented, tokens, c.users, c.at);
        EXPECT_EQ(checked.result, c.expected) << c.what;
        // A user comes back with a valid answer only; for each refusal in the table the pointer
        // must be null.
        EXPECT_EQ(checked.user != nullptr, c.expected == TokenCheck::valid) << c.what;
    }
    EXPECT_EQ(checkToken(lasting.text, tokens, users, kNow).token->id, lasting.record.id);
    EXPECT_TRUE(lasting.text.startsWith("sv_"));
    EXPECT_NE(lasting.record.id, shortLived.record.id);
}

TEST(ApiTokensTest, TheFileKeepsHashesOnlyOwnerOnlyAndAStrangeFileIsRefusedAsItIs)
{
    test::TempHome home;
    const QString users = QString::fromStdString((home.root() / "web-users.txt").string());
    const QString file = tokensFileBeside(users);
    EXPECT_EQ(file, QString::fromStdString((home.root() / "web-tokens.txt").string()));
    QString why;
    // A file that does not exist yet reads as an empty list, which differs from the empty optional
    // that a refused file gives.
    ASSERT_TRUE(readTokens(file, &why));
    EXPECT_TRUE(readTokens(file, &why)->isEmpty());

    const WebUser alice {QStringLiteral("张老师"), Role::view, someHash()};
    const MadeToken made = makeToken(alice, QStringLiteral("走廊屏幕"), 30, kNow);
    ASSERT_TRUE(writeTokens(file, {made.record}, &why)) << why.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = test::readFile(file.toStdString());
    // Skips the 3 characters of "sv_" and the 16 of the id; the rest is the secret, which must not
    // appear in the file.
    EXPECT_EQ(text.find(made.text.mid(3 + 16).toStdString()), std::string::npos) << "the secret is never stored";

    const std::optional<QList<ApiToken>> read = readTokens(file, &why);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->front().user, alice.name);
    EXPECT_EQ(read->front().label, QStringLiteral("走廊屏幕"));
    EXPECT_EQ(read->front().expiresAt, kNow + 30LL * 86400);
    EXPECT_EQ(checkToken(made.text, *read, {alice}, kNow).result, TokenCheck::valid);

    for (const std::string& strange : {text + "just some words\n", text + text.substr(text.find('\n') + 1)}) {
        test::writeFile(file.toStdString(), strange);
        EXPECT_FALSE(readTokens(file, &why));
        EXPECT_NE(why.indexOf(QStringLiteral("line 3")), -1) << why.toStdString();
        // A refused file must keep its bytes, so that nothing in it is lost by reading it.
        EXPECT_EQ(test::readFile(file.toStdString()), strange);
    }
    EXPECT_FALSE(isValidTokenLabel(QStringLiteral("tab\there")));
    EXPECT_FALSE(isValidTokenLabel(QString(kMaxTokenLabel + 1, QLatin1Char('x'))));
    EXPECT_TRUE(isValidTokenLabel(QStringLiteral("门卫室 平板")));
}

} // namespace
} // namespace sonavell::web
