/*
 * Sends the version check and the usage report through a getter that is loaded only when the
 * product host gives valid addresses. The version answer is gathered piece by piece and classified
 * once, which may post newVersion() or versionObsolete(); the usage answer is discarded. A counter
 * of open requests posts finished() when it reaches zero. The signals are queued, so receivers run
 * from the event loop and not inside start() or a network handler.
 */
#include "online/OnlineChecks.h"

#include "ui/Texts.h"
#include "system/Settings.h"
#include "ui/ProgramIcon.h"
#include "ui/WebPageLink.h"
#include "ui_NewVersionDialog.h"

#include <QDialog>
#include <QMetaObject>
#include <QUrl>

#include <cstdio>

#include <sys/utsname.h>

namespace sonavell {
namespace {

constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)";
constexpr qint64 kAnswerBytesExamined = 63;

// http://<host[:port]><path>?<query>, or an invalid URL when the host setting is not a plain
// host with an optional port.
QUrl productUrl(const QString& host, const QString& path, const QString& query)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(host, QUrl::StrictMode);
    // User info is refused as well: a host setting of "name@host" gives an invalid URL, and
    // start() then makes no request.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    url.setPath(path);
    url.setQuery(query);
    return url;
}

// The accepted types, the added header and the agent, in the order the requests have always
// carried them.
HttpGetter::Headers productHeaders()
{
    return {{"Accept", "*/*"}, {"UA-CPU", "x86"}, {"User-Agent", kAgent}};
}

// Shows the text for a new or a withdrawn version and ends with 1 or 2, the values
// runNewVersionDialog() passes on.
class NewVersionDialog final : public QDialog {
public:
    NewVersionDialog(OnlineChecks::Answer answer, QWidget* owner)
        : QDialog(owner)
    {
        m_ui.setupUi(this);
        setObjectName(QStringLiteral("newVersionDialog"));
        setWindowTitle(texts::newVersionCaption());
        m_ui.title->setText(texts::newVersionCaption());
        m_ui.icon->setPixmap(programIcon().pixmap(32, 32));
        m_ui.versionText->setPlainText(answer == OnlineChecks::Answer::versionObsolete ? texts::versionObsolete() : texts::versionNew());
        connect(m_ui.downloadButton, &QPushButton::clicked, this, [this] {
            openWebPage(WebPage::download);
            done(1);
        });
        connect(m_ui.cancelButton, &QPushButton::clicked, this, [this] { done(2); });
    }

    // Escape and closing the window arrive here; without this they would end the dialog with 0, a
    // result callers are not told about.
    void reject() override { done(2); }

private:
    Ui::NewVersionDialog m_ui;
};

} // namespace

OnlineChecks::OnlineChecks(QObject* parent, GetterLoader loader)
    : QObject(parent)
    , m_loader(loader ? std::move(loader) : GetterLoader([] { return loadHttpGetter(networkModuleFolders()); }))
{
}

OnlineChecks::~OnlineChecks() = default;

QString OnlineChecks::kernelVersionText()
{
    utsname name {};
    int major = 0;
    int minor = 0;
    // Only the two leading numbers are read: a release of "6.8.0-45-generic" gives "6.8". A
    // release that does not begin with two numbers joined by a dot gives "0.0".
    if (uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) != 2)
        return QStringLiteral("0.0");
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

OnlineChecks::Answer OnlineChecks::classifyVersionAnswer(const QByteArray& body)
{
    // Text after the marker does not matter, but text before it does: "_tell 3" is a new version,
    // while " _tell" with a leading space is none.
    const QByteArray examined = body.left(kAnswerBytesExamined);
    if (examined.startsWith("_tell"))
        return Answer::newVersion;
    if (examined.startsWith("_must"))
        return Answer::versionObsolete;
    return Answer::none;
}

void OnlineChecks::start()
{
    // A second call does nothing, so the requests and the counter are set up at most once.
    if (m_started)
        return;
    m_started = true;
    const QString host = QString::fromStdString(settings::productHost());
    const QString version = QString::fromLatin1(kProgramVersion);
    const QUrl versionUrl = productUrl(host, QStringLiteral("/qorla/ver.php"), QStringLiteral("ver=") + version);
    const QUrl usageUrl = productUrl(host, QStringLiteral("/qorla/usageLog.php"),
                                     QStringLiteral("ver=%1&os=%2").arg(version, kernelVersionText()));
    // Both addresses are checked before the getter is loaded, so either both requests are made or
    // neither is. Queuing finished() lets start() return before receivers hear of it.
    if (host.isEmpty() || !versionUrl.isValid() || !usageUrl.isValid()) {
        QMetaObject::invokeMethod(this, &OnlineChecks::finished, Qt::QueuedConnection);
        return;
    }

    m_getter = m_loader();
    if (!m_getter) {
        QMetaObject::invokeMethod(this, &OnlineChecks::finished, Qt::QueuedConnection);
        return;
    }
    // Set before the first get(), so that one request ending early takes the count to 1 and cannot
    // report finished() while the other is still to come.
    m_pending = 2;

    m_getter->get(
        versionUrl, productHeaders(),
        [this](const QByteArray& piece) {
            // Once 63 bytes are there, the rest of the answer does not matter.
            m_versionAnswer += piece;
            // Pieces add up: 40 bytes and then 30 make 70, which is enough to decide. A shorter
            // answer is decided by the end handler below.
            if (m_versionAnswer.size() < kAnswerBytesExamined)
                return true;
            decideVersion(m_versionAnswer);
            return false;
        },
        [this] {
            // Does nothing if the pieces already decided. It comes before requestEnded(), so a
            // version signal is queued ahead of finished().
            decideVersion(m_versionAnswer);
            requestEnded();
        });
    m_getter->get(
        usageUrl, productHeaders(), [](const QByteArray&) { return true; }, [this] { requestEnded(); });
}

void OnlineChecks::decideVersion(const QByteArray& body)
{
    // Both the piece handler and the end handler can get here; the flag keeps the dialog signal
    // from being posted twice.
    if (m_versionDecided)
        return;
    m_versionDecided = true;
    // Posted, so that the dialog the main window opens runs outside the network's handlers.
    switch (classifyVersionAnswer(body)) {
    case Answer::newVersion:
        QMetaObject::invokeMethod(this, &OnlineChecks::newVersion, Qt::QueuedConnection);
        break;
    case Answer::versionObsolete:
        QMetaObject::invokeMethod(this, &OnlineChecks::versionObsolete, Qt::QueuedConnection);
        break;
    case Answer::none:
        break;
    }
}

void OnlineChecks::requestEnded()
{
    if (--m_pending == 0)
        QMetaObject::invokeMethod(this, &OnlineChecks::finished, Qt::QueuedConnection);
}

int runNewVersionDialog(OnlineChecks::Answer answer, QWidget* owner)
{
    NewVersionDialog dialog(answer, owner);
    return dialog.exec();
}

} // namespace sonavell
