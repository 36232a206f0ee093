/*
 * Holds the console's wording in Chinese and English and picks the language a browser prefers.
 * languageFor() turns an Accept-Language header into one of the two languages, text() then finds a
 * wording by its id and that language, and languageTag() gives the language's standard tag. The
 * table is indexed directly by the enumeration, and a check at compile time keeps the two in step.
 * Everything here is constant, so the functions share no changing state.
 */
#include "WebTexts.h"

#include <QList>

#include <array>

namespace sonavell::web {
namespace {

// The id is there for tableInOrder() alone, as text() finds a row by position. `english` may be
// null, in which case the Chinese wording serves both languages; `chinese` must always be set.
struct TextRow {
    Text id;
    const char16_t* chinese;
    const char16_t* english;
};

// The size comes from the enumeration, so one row too many does not compile. To add a text, add
// its id before count_ and its row at the same place here. A %1 is left for the caller to fill in,
// and both languages need it.
constexpr std::array<TextRow, std::size_t(Text::count_)> kTexts {{
    {Text::title, u"Sonavell 控制台", u"Sonavell console"},
    {Text::navStatus, u"状态", u"Status"},
    {Text::navRing, u"立即播放", u"Play now"},
    {Text::navSheet, u"播放日程", u"Run sheet"},
    {Text::logout, u"退出登录", u"Log out"},
    {Text::loginHeading, u"登录", u"Log in"},
    {Text::password, u"密码", u"Password"},
    {Text::login, u"登录", u"Log in"},
    {Text::wrongPassword, u"用户名或密码错误。", u"Wrong user name or password."},
    {Text::tooManyAttempts, u"尝试次数过多，请稍后再试。", u"Too many attempts; try again later."},
    {Text::noPasswordSet, u"尚未设置密码：请在播放机上运行 sonavelld --set-web-password。",
     u"No password is set: run sonavelld --set-web-password on the player."},
    {Text::loggedOut, u"已退出登录。", u"You are logged out."},
    {Text::nowPlaying, u"正在播放", u"Now playing"},
    {Text::name, u"名称", u"Name"},
    {Text::progress, u"进度", u"Progress"},
    {Text::content, u"播放内容", u"Content"},
    {Text::order, u"播放顺序", u"Order"},
    {Text::stop, u"停止", u"Stop"},
    {Text::stopAll, u"全部停止", u"Stop all"},
    {Text::nothingPlaying, u"没有正在播放的计划。", u"Nothing is playing."},
    {Text::upcoming, u"即将播放", u"Coming up"},
    {Text::time, u"时间", u"Time"},
    {Text::kind, u"类型", u"Kind"},
    {Text::limit, u"播放限制", u"Limit"},
    {Text::status, u"状态", u"Status"},
    {Text::nothingUpcoming, u"7 天内没有要播放的计划。", u"Nothing plays within 7 days."},
    {Text::notices, u"最新提示", u"Latest notices"},
    {Text::playLog, u"运行日志", u"Play log"},
    {Text::category, u"类别", u"Category"},
    {Text::message, u"内容", u"Message"},
    {Text::noLines, u"暂无记录。", u"Nothing recorded yet."},
    {Text::ringHeading, u"立即播放", u"Play now"},
    {Text::ringNow, u"立即播放", u"Play now"},
    {Text::noPlans, u"没有计划。", u"There are no plans."},
    {Text::sheetHeading, u"播放日程", u"Run sheet"},
    {Text::days, u"天数", u"Days"},
    {Text::show, u"显示", u"Show"},
    {Text::downloadCsv, u"下载 CSV", u"Download CSV"},
    {Text::downloadIcs, u"下载 iCalendar", u"Download iCalendar"},
    {Text::sheetCut, u"只显示前 %1 项；完整的日程请下载。", u"Only the first %1 are shown; download the whole sheet."},
    {Text::stopped, u"已停止。", u"Stopped."},
    {Text::stoppedAll, u"已全部停止。", u"All stopped."},
    {Text::gone, u"该行已不存在：它已播放完毕或已被停止。", u"That row no longer exists: it has ended or was stopped."},
    {Text::rung, u"已加入播放队列。", u"Queued to play."},
    {Text::planGone, u"该计划已不存在或已被修改。", u"That plan no longer exists or has changed."},
    {Text::forbidden, u"请求被拒绝：登录已失效或表单已过期，请重新打开页面。",
     u"Refused: the login has ended or the form is out of date; open the page again."},
    {Text::badRequest, u"请求无效。", u"Bad request."},
    {Text::notFound, u"找不到该页面。", u"No such page."},
    {Text::methodNotAllowed, u"不支持该请求方法。", u"Method not allowed."},
    {Text::unsupportedType, u"不支持该表单编码。", u"Unsupported form encoding."},
    {Text::userName, u"用户名", u"User name"},
    {Text::navUsers, u"用户", u"Users"},
    {Text::navAudit, u"操作日志", u"Audit log"},
    {Text::signedInAs, u"当前用户：", u"Logged in as "},
    {Text::noRight, u"请求被拒绝：您的角色没有这项权限。", u"Refused: your role does not allow this."},
    {Text::usersHeading, u"用户与角色", u"Users and roles"},
    {Text::role, u"角色", u"Role"},
    {Text::addUser, u"添加用户", u"Add user"},
    {Text::changeRole, u"修改角色", u"Change role"},
    {Text::resetPassword, u"重设密码", u"Reset password"},
    {Text::removeUser, u"删除用户", u"Remove user"},
    {Text::newPassword, u"新密码", u"New password"},
    {Text::userAdded, u"已添加用户。", u"The user is added."},
    {Text::roleChanged, u"已修改角色。", u"The role is changed."},
    {Text::passwordReset, u"已重设密码。", u"The password is reset."},
    {Text::userRemoved, u"已删除用户。", u"The user is removed."},
    {Text::lastAdmin, u"不能删除或降级最后一个管理用户。", u"The last admin user cannot be removed or lose the role."},
    {Text::userExists, u"已有同名用户。", u"There is a user of that name already."},
    {Text::noSuchUser, u"没有该用户。", u"There is no such user."},
    {Text::badUserName, u"用户名须为 1 到 32 个字符，不含空格、# 和 @。",
     u"A user name is 1 to 32 characters without spaces, # or @."},
    {Text::weakPassword, u"密码须为 8 到 1024 个字节。", u"A password is 8 to 1024 bytes."},
    {Text::usersFileBad, u"用户文件无法读取，未做任何修改：请在播放机上检查 web-users.txt。",
     u"The users file cannot be read; nothing was changed: check web-users.txt on the player."},
    {Text::auditHeading, u"操作日志", u"Audit log"},
    {Text::actor, u"操作者", u"Who"},
    {Text::action, u"操作", u"What"},
    {Text::detail, u"详情", u"Detail"},
    {Text::olderEntries, u"更早", u"Older"},
    {Text::newerEntries, u"更新", u"Newer"},
    {Text::emergencyStart, u"紧急广播", u"Emergency broadcast"},
    {Text::emergencyEnd, u"结束紧急广播", u"End the emergency broadcast"},
    {Text::emergencyOn, u"紧急广播进行中：其他声音全部静音，静音和音量对它无效。",
     u"Emergency broadcast on: every other sound is silent; muting and the volume do not hold it."},
    {Text::emergencyStarted, u"紧急广播已开始。", u"The emergency broadcast has started."},
    {Text::emergencyEnded, u"紧急广播已结束。", u"The emergency broadcast has ended."},
    {Text::emergencyAlreadyOn, u"紧急广播已在进行中。", u"An emergency broadcast is on already."},
    {Text::emergencyNotSet, u"紧急广播没有开始：sonavell.conf 的 [emergency] content 没有设置声音文件。",
     u"No emergency broadcast: [emergency] content in sonavell.conf names no sound file."},
    {Text::emergencyFailed, u"紧急广播没有开始：找不到 sonavell.conf 的 [emergency] content 所设置的声音文件。",
     u"No emergency broadcast: the sound file that [emergency] content in sonavell.conf names is not there."},
    {Text::emergencyNotOn, u"没有进行中的紧急广播。", u"No emergency broadcast is on."},
    {Text::standbyHeading, u"主备播放机", u"Standby players"},
    {Text::standbyLeader, u"正在值守的播放机", u"Leading player"},
    {Text::standbySince, u"值守开始于（UTC）", u"Leading since (UTC)"},
    {Text::standbySelf, u"本机", u"This player"},
    {Text::standbyLeading, u"本机值守，负责打铃", u"leads and rings the bells"},
    {Text::standbyWaiting, u"本机待命，不打铃", u"stands by and rings nothing"},
    {Text::standbyNoLeader, u"暂无", u"none"},
    {Text::navTokens, u"API 令牌", u"API tokens"},
    {Text::tokensHeading, u"API 令牌", u"API tokens"},
    {Text::tokenLabel, u"用途", u"Used for"},
    {Text::tokenDays, u"有效天数", u"Valid for days"},
    {Text::tokenDaysHint, u"0 为永不过期", u"0: never expires"},
    {Text::createToken, u"创建令牌", u"Create token"},
    {Text::revokeToken, u"撤销", u"Revoke"},
    {Text::tokenCreatedAt, u"创建时间", u"Created"},
    {Text::tokenExpires, u"到期时间", u"Expires"},
    {Text::tokenNever, u"永不过期", u"Never"},
    {Text::tokenExpired, u"（已过期）", u" (expired)"},
    {Text::noTokens, u"还没有令牌。", u"There are no tokens yet."},
    {Text::tokenShownOnce, u"新令牌如下。请立即复制：它只显示这一次，播放机只保存它的散列值。",
     u"Here is the new token. Copy it now: it is shown only this once, and the player keeps only its hash."},
    {Text::tokenRevoked, u"已撤销令牌。", u"The token is revoked."},
    {Text::tooManyTokens, u"每个用户最多 20 个令牌：请先撤销不用的令牌。",
     u"A user has at most 20 tokens: revoke one that is no longer used first."},
    {Text::tokensFileBad, u"令牌文件无法读取，未做任何修改：请在播放机上检查 web-tokens.txt。",
     u"The tokens file cannot be read; nothing was changed: check web-tokens.txt on the player."},
    {Text::badTokenLabel, u"用途最多 64 个字符，不含控制字符；有效天数为 0 到 3650。",
     u"The use is at most 64 characters without control characters; the days are 0 to 3650."},
    {Text::noSuchToken, u"没有该令牌。", u"There is no such token."},
}};

// Catches a missing row as well as a misplaced one. Rows left out are filled with zeros at the end
// of the array, so their id is 0 while their index is not; and a row dropped from the middle moves
// every later id one place away from its index.
constexpr bool tableInOrder()
{
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        if (std::size_t(kTexts[i].id) != i)
            return false;
    }
    return true;
}
// Stops the build on a mismatch; without it, a misplaced row would show the wrong words at run
// time with no error.
static_assert(tableInOrder(), "one row per text, in the order of the enumeration");

} // namespace

// Takes any id below count_; there is no range check, and count_ itself would read past the table.
QString text(Text id, Language language)
{
    const TextRow& row = kTexts[std::size_t(id)];
    // The && binds before the ?:, so English is used only when it is both asked for and present.
    const char16_t* value = language == Language::english && row.english ? row.english : row.chinese;
    return QString::fromUtf16(value);
}

// Always settles on one of the two languages. An empty header, or one naming only other languages
// such as "fr", leaves both ratings at -1 and so gives Chinese.
Language languageFor(const QByteArray& acceptLanguage)
{
    // "en-GB,en;q=0.9,zh;q=0.5": the best-rated of Chinese and English wins; Chinese on a tie.
    double chinese = -1;
    // Starts below every accepted quality, so that -1 means the language was not named at all.
    double english = -1;
    for (const QByteArray& part : acceptLanguage.split(',')) {
        const QList<QByteArray> fields = part.split(';');
        // split() returns at least one field even for an empty part, so front() is valid. Lower
        // case is needed because language tags ignore case: "zh-CN" and "ZH-cn" are the same.
        const QByteArray tag = fields.front().trimmed().toLower();
        // HTTP gives a language without a q value the full weight of 1.
        double quality = 1;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QByteArray field = fields[i].trimmed();
            if (field.startsWith("q=")) {
                bool ok = false;
                quality = field.mid(2).toDouble(&ok);
                // A q value that is not a number counts as 0, which drops this part and leaves the
                // rest of the header in use.
                if (!ok)
                    quality = 0;
            }
        }
        // In HTTP a quality of 0 means the language is not wanted, so such a part must not count
        // as a mention of it.
        if (quality <= 0)
            continue;
        // The hyphen keeps out other languages whose codes merely begin with the same letters. The
        // highest rating among several Chinese tags is kept, whatever their order:
        // "zh-TW;q=0.4,zh;q=0.8" gives 0.8.
        if ((tag == "zh" || tag.startsWith("zh-")) && quality > chinese)
            chinese = quality;
        if ((tag == "en" || tag.startsWith("en-")) && quality > english)
            english = quality;
    }
    // For "en-GB,en;q=0.9,zh;q=0.5" English stays at 1 from en-GB and Chinese gets 0.5, so English
    // wins. For "en,zh" both are 1, and the strict comparison gives Chinese.
    return english > chinese ? Language::english : Language::chinese;
}

// The Chinese wording is in simplified characters, hence zh-CN and not plain zh.
QString languageTag(Language language)
{
    return language == Language::english ? QStringLiteral("en") : QStringLiteral("zh-CN");
}

} // namespace sonavell::web
