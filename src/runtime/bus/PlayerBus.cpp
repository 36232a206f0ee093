/*
 * Carries the player's remote control over the D-Bus session bus, from both ends. The service end
 * exports the player, passes calls on to PlayerControls, records commands in the audit log and
 * sends log entries and notices as signals. The client end makes those calls and turns the signals
 * back into program types. Both ends depend on the same names, the same field order and the same
 * date formats, so a change on one side needs its counterpart on the other.
 */
#include "bus/PlayerBus.h"

#include "audit/AuditLog.h"
#include "system/ProgramLanguage.h"

#include "calendar/Calendar.h"
#include "qt/QtCalendar.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDateTime>

#include <optional>

namespace sonavell {
namespace {

QString text(const std::u16string& value)
{
    return QString::fromStdU16String(value);
}

// Used by both ends: the sender leaves the occurrence empty for other categories, and the receiver
// insists on a readable one for these. A new category tied to a planned time has to be added here.
bool hasOccurrence(NoticeCategory category)
{
    return category == NoticeCategory::preflightWarning || category == NoticeCategory::preflightCleared
        || category == NoticeCategory::missedPlay;
}

std::optional<SystemTime> timeOf(const QString& text, const QString& format)
{
    const QDateTime at = QDateTime::fromString(text, format);
    if (!at.isValid())
        return std::nullopt;
    return fromQDateTime(at);
}

} // namespace

// The order of the fields is the format on the bus. The reading operator below has to take them in
// the same order, or values would end up in the wrong fields without an error.
QDBusArgument& operator<<(QDBusArgument& argument, const NowPlayingRow& row)
{
    argument.beginStructure();
    argument << row.planName << row.progress << row.contentPath << row.order;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NowPlayingRow& row)
{
    argument.beginStructure();
    argument >> row.planName >> row.progress >> row.contentPath >> row.order;
    argument.endStructure();
    return argument;
}

// Has to run before a list of rows is sent or read, so the constructors of both ends call it. The
// list type builds on the operators of the row type.
void registerBusTypes()
{
    qDBusRegisterMetaType<NowPlayingRow>();
    qDBusRegisterMetaType<NowPlayingRows>();
}

// The progress column starts with a text saying that the row is being initialised, and keeps it
// until setProgress is called for that row.
void NowPlayingTexts::appendRow(const std::u16string& planName, const std::u16string& contentPath, bool randomOrder)
{
    m_rows.append({text(planName), QStringLiteral("正在初始化…"), text(contentPath),
                   randomOrder ? QStringLiteral("随机播放") : QStringLiteral("顺次循环")});
}

// A row number outside the list is ignored, here and in removeRow.
void NowPlayingTexts::setProgress(int row, const std::u16string& progress)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].progress = text(progress);
}

// The rows behind the removed one move up: after row 1 goes, the former row 2 is row 1. A number
// remembered from earlier can therefore mean another item, which is why StopRow compares names
// too.
void NowPlayingTexts::removeRow(int row)
{
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
}

void LogRelay::appendRow(const std::u16string& time, const std::u16string& category, const std::u16string& message)
{
    if (m_listener)
        m_listener(text(time), text(category), text(message));
}

// Does not go on the bus yet. Until registerOnSessionBus has succeeded, the announce methods send
// nothing.
PlayerBusService::PlayerBusService(PlayerControls& controls, QObject* parent)
    : QObject(parent)
    , m_controls(controls)
{
    registerBusTypes();
}

PlayerBusService::~PlayerBusService()
{
    // A service that did not get the name has nothing to take back, as registerOnSessionBus has
    // already removed its object by then.
    if (!m_registered)
        return;
    QDBusConnection connection = QDBusConnection::sessionBus();
    connection.unregisterObject(QString::fromLatin1(bus::kObjectPath));
    connection.unregisterService(QString::fromLatin1(bus::kServiceName));
}

// Returns false with a reason in error when there is no bus, the path is in use or the name cannot
// be had. The last case also sets m_nameTaken, so that a player already running can be told from a
// missing bus.
bool PlayerBusService::registerOnSessionBus(QString& error)
{
    QDBusConnection connection = QDBusConnection::sessionBus();
    if (!connection.isConnected()) {
        error = connection.lastError().message();
        if (error.isEmpty())
            error = QStringLiteral("no session bus");
        return false;
    }
    // The object goes up before the name, so a client that sees the name already finds the object
    // behind it. Only members marked scriptable are exported; other slots and signals stay inside
    // the program.
    if (!connection.registerObject(QString::fromLatin1(bus::kObjectPath), this,
                                   QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        error = QStringLiteral("the object path %1 is taken").arg(QString::fromLatin1(bus::kObjectPath));
        return false;
    }
    if (!connection.registerService(QString::fromLatin1(bus::kServiceName))) {
        // Undoes the first step, so a failed attempt leaves nothing exported and can be repeated.
        connection.unregisterObject(QString::fromLatin1(bus::kObjectPath));
        error = QStringLiteral("the name %1 is taken").arg(QString::fromLatin1(bus::kServiceName));
        m_nameTaken = true;
        if (QDBusConnectionInterface* daemon = connection.interface()) {
            // The owner may leave the bus between the failed request and this question; the reply
            // is then invalid and m_ownerPid stays as it was.
            const QDBusReply<uint> pid = daemon->servicePid(QString::fromLatin1(bus::kServiceName));
            if (pid.isValid())
                m_ownerPid = pid.value();
        }
        return false;
    }
    m_registered = true;
    return true;
}

void PlayerBusService::announceLogEntry(const QString& time, const QString& category, const QString& message)
{
    if (m_registered)
        emit LogEntry(time, category, message);
}

void PlayerBusService::announceNotice(const sonavell::Notice& notice)
{
    if (!m_registered)
        return;
    // Times travel as text. PlayerBusClient::onNotice reads them back with fixed patterns, to the
    // second for the time and to the minute for the occurrence, and drops a notice whose text does
    // not fit.
    emit Notice(text(formatTimestamp(notice.time)), text(std::u16string(noticeCategoryText(notice.category))),
                text(notice.planName), hasOccurrence(notice.category) ? text(formatDateTime(notice.occurrence)) : QString(),
                text(notice.contentPath), text(notice.reason));
}

// Names the origin for the audit log. For a call from the bus the sender's connection name is
// added, such as ":1.42"; a call from inside the program has no message to take it from.
QString PlayerBusService::callerActor() const
{
    const QString bus = QString::fromStdU16String(std::u16string(auditActor::bus));
    return calledFromDBus() ? bus + QLatin1Char(' ') + message().service() : bus;
}

NowPlayingRows PlayerBusService::NowPlaying() const
{
    return m_controls.nowPlaying();
}

void PlayerBusService::Stop(int row)
{
    if (row < 0 || row >= m_controls.rowCount()) {
        // Only a call from the bus has someone waiting for an error reply; a direct call with a
        // bad row just returns.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no row %1").arg(row));
        return;
    }
    // Read before stopping, because afterwards the row may be gone or its number may belong to
    // another item, and the audit entry would name the wrong one.
    const NowPlayingRow stopped = m_controls.nowPlaying().value(row);
    m_controls.stopRow(row);
    m_controls.audit(callerActor(), QStringLiteral("停止"),
                     QStringLiteral("第 %1 行 ◆ 名称：%2 ◆ %3").arg(row).arg(stopped.planName, stopped.contentPath));
}

// Stops the row only if it still holds the item the caller saw. If a client picks row 2 and row 0
// ends meanwhile, row 2 is now another item or none; the comparison fails, nothing is stopped and
// false goes back. A refusal leaves no audit entry.
bool PlayerBusService::StopRow(int row, const QString& planName, const QString& contentPath)
{
    const NowPlayingRows rows = m_controls.nowPlaying();
    if (row < 0 || row >= rows.size() || row >= m_controls.rowCount() || rows[row].planName != planName
        || rows[row].contentPath != contentPath)
        return false;
    m_controls.stopRow(row);
    m_controls.audit(callerActor(), QStringLiteral("停止"), QStringLiteral("名称：%1 ◆ %2").arg(planName, contentPath));
    return true;
}

void PlayerBusService::StopAll()
{
    // Counted first, as the audit entry tells how many items were playing when the command came.
    const int rows = m_controls.rowCount();
    m_controls.stopAll();
    m_controls.audit(callerActor(), QStringLiteral("全部停止"), QStringLiteral("%1 项").arg(rows));
}

// Failed attempts are audited as well, with the reason added to the content. The method has no
// return value, so a caller on the bus learns of a failure through an error reply, which
// startEmergencyNow turns into its message.
void PlayerBusService::Emergency(const QString& content)
{
    const QString error = m_controls.startEmergency(content, callerActor());
    m_controls.audit(callerActor(), QStringLiteral("紧急广播"), error.isEmpty() ? content : content + QStringLiteral(" ◆ ") + error);
    if (!error.isEmpty() && calledFromDBus())
        sendErrorReply(QDBusError::Failed, error);
}

// That no broadcast was on is an ordinary false and not a bus error, so endEmergencyNow can tell
// it from a player it could not reach.
bool PlayerBusService::EndEmergency()
{
    const bool ended = m_controls.endEmergency(callerActor());
    m_controls.audit(callerActor(), QStringLiteral("结束紧急广播"), ended ? QString() : QStringLiteral("没有进行中的紧急广播"));
    return ended;
}

QStringList PlayerBusService::Standby() const
{
    return m_controls.standbyStatus();
}

void PlayerBusService::Reload()
{
    m_controls.reload();
    m_controls.audit(callerActor(), QStringLiteral("重新载入"), {});
}

PlayerBusClient::PlayerBusClient(QObject* parent)
    : QObject(parent)
{
    registerBusTypes();
    QDBusConnection connection = QDBusConnection::sessionBus();
    // Settled once here; without a bus at this moment the subscriptions below are skipped and the
    // calls of this object do nothing.
    m_connected = connection.isConnected();
    if (m_connected)
        connection.connect(QString::fromLatin1(bus::kServiceName), QString::fromLatin1(bus::kObjectPath),
                           QString::fromLatin1(bus::kInterface), QStringLiteral("LogEntry"), this,
                           SLOT(onLogEntry(QString, QString, QString)));
    // The slot is found by its text at run time, so its parameter list has to match onNotice
    // exactly. A mismatch would not stop the build, but the signals would not arrive.
    if (m_connected)
        connection.connect(QString::fromLatin1(bus::kServiceName), QString::fromLatin1(bus::kObjectPath),
                           QString::fromLatin1(bus::kInterface), QStringLiteral("Notice"), this,
                           SLOT(onNotice(QString, QString, QString, QString, QString, QString)));
}

// Asks the bus daemon, not the player, so a player that is busy still counts as present. A failed
// question yields the default value, false.
bool PlayerBusClient::isPlayerOnBus() const
{
    if (!m_connected)
        return false;
    QDBusConnectionInterface* daemon = QDBusConnection::sessionBus().interface();
    return daemon && daemon->isServiceRegistered(QString::fromLatin1(bus::kServiceName)).value();
}

void PlayerBusClient::requestNowPlaying()
{
    // One question at a time: a player that is slow to answer is not asked again meanwhile.
    if (!m_connected || m_asking)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(bus::kServiceName),
                                                          QString::fromLatin1(bus::kObjectPath),
                                                          QString::fromLatin1(bus::kInterface), QStringLiteral("NowPlaying"));
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // Cleared for every outcome, also an error or the timeout after 5000 ms, or one lost
        // answer would block all later requests.
        m_asking = false;
        QDBusPendingReply<NowPlayingRows> reply = *call;
        call->deleteLater();
        // An error is not passed on: no signal is sent, so a receiver keeps the rows it had.
        if (reply.isValid())
            emit nowPlayingReceived(reply.value());
    });
}

// Sends the name and path along with the number, so that the player can refuse if its list has
// changed. The answer is not read here; a refusal goes unnoticed by the caller.
void PlayerBusClient::stop(int row, const QString& planName, const QString& contentPath)
{
    call("StopRow", {row, planName, contentPath});
}

void PlayerBusClient::stopAll()
{
    call("StopAll");
}

namespace {

QDBusMessage playerCall(const char* method, const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(bus::kServiceName),
                                                          QString::fromLatin1(bus::kObjectPath),
                                                          QString::fromLatin1(bus::kInterface), QString::fromLatin1(method));
    message.setArguments(arguments);
    return message;
}

// In milliseconds, the longest a blocking emergency call waits for its reply.
constexpr int kEmergencyCallMs = 10'000;

// Why a call reached no player, or the player's own error text.
QString callError(const QDBusMessage& reply)
{
    const bool english = programLanguage() == ProgramLanguage::english;
    // This error comes from the bus itself when nobody owns the player's name. Other errors keep
    // their own text, including the reason that Emergency sends in its error reply.
    if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
        return english ? QStringLiteral("no player is running on this session bus") : QStringLiteral("没有正在运行的播放程序");
    return reply.errorMessage();
}

QString noBusText()
{
    return programLanguage() == ProgramLanguage::english ? QStringLiteral("no session bus: no running player to tell")
                                                         : QStringLiteral("没有会话总线：找不到正在运行的播放程序");
}

} // namespace

// Blocks until the player answers, fails or the time limit passes, which suits a command that
// prints one result and exits. An empty result means success; anything else is the text to show.
QString PlayerBusClient::startEmergencyNow(const QString& content)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return noBusText();
    const QDBusMessage reply = bus.call(playerCall("Emergency", {content}), QDBus::Block, kEmergencyCallMs);
    return reply.type() == QDBusMessage::ErrorMessage ? callError(reply) : QString();
}

// Has three outcomes: true when a broadcast was ended, false with an error text when the call
// failed, and false with error untouched when none was on. The caller has to hand in an empty
// error, or the last two cannot be told apart.
bool PlayerBusClient::endEmergencyNow(QString& error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        error = noBusText();
        return false;
    }
    const QDBusMessage reply = bus.call(playerCall("EndEmergency"), QDBus::Block, kEmergencyCallMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        error = callError(reply);
        return false;
    }
    // A reply without a value counts as false instead of being read out of range.
    return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
}

// Sends the call and does not wait: the pending reply is dropped, so neither success nor failure
// comes back to the caller.
void PlayerBusClient::call(const char* method, const QList<QVariant>& arguments)
{
    if (!m_connected)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(bus::kServiceName),
                                                          QString::fromLatin1(bus::kObjectPath),
                                                          QString::fromLatin1(bus::kInterface), QString::fromLatin1(method));
    message.setArguments(arguments);
    QDBusConnection::sessionBus().asyncCall(message, 5000);
}

void PlayerBusClient::onLogEntry(const QString& time, const QString& category, const QString& message)
{
    emit logEntryReceived(time, category, message);
}

} // namespace sonavell

namespace sonavell {

// Rebuilds a Notice from the texts sent by announceNotice. A notice is passed on whole or not at
// all: an unknown category, an unreadable time or a required occurrence that does not parse drops
// it without a signal.
void PlayerBusClient::onNotice(const QString& time, const QString& category, const QString& planName,
                               const QString& occurrence, const QString& contentPath, const QString& reason)
{
    // The category arrives as its display text and is found by comparing it with the text of each
    // entry. A category missing from this list would be dropped even if the player sends it.
    constexpr NoticeCategory kKnown[] = {NoticeCategory::preflightWarning, NoticeCategory::preflightCleared,
                                         NoticeCategory::missedPlay,       NoticeCategory::clockUnsynced,
                                         NoticeCategory::clockSynced,      NoticeCategory::recordWriteFailed};
    sonavell::Notice notice;
    bool known = false;
    for (NoticeCategory candidate : kKnown) {
        if (category.toStdU16String() == noticeCategoryText(candidate)) {
            notice.category = candidate;
            known = true;
        }
    }
    const std::optional<SystemTime> at = timeOf(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!known || !at)
        return;
    notice.time = *at;
    // For the other categories the sender leaves this text empty, so parsing it regardless would
    // reject each clock notice.
    if (hasOccurrence(notice.category)) {
        const std::optional<SystemTime> minute = timeOf(occurrence, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!minute)
            return;
        notice.occurrence = *minute;
    }
    notice.planName = planName.toStdU16String();
    notice.contentPath = contentPath.toStdU16String();
    notice.reason = reason.toStdU16String();
    emit noticeReceived(notice);
}

} // namespace sonavell
