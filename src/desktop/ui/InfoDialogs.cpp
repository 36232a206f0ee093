/*
 * Builds three modal dialogs, each made on the stack by its run function, which waits in exec and
 * ignores the result. The backup note shows the plan folder and the list from planFileListText;
 * with an AppContext it also offers export and restore, whose handlers leave the note open. The
 * about box fills in its icon and links. The autostart dialog keeps no record of the entry: after
 * each enable or disable it asks for the state again and sets its text and buttons from the
 * answer.
 */
#include "ui/InfoDialogs.h"

#include "ui/Texts.h"
#include "context/AppContext.h"
#include "system/Settings.h"
#include "plans/PlanKind.h"
#include "app/Autostart.h"
#include "ui/DesktopLinks.h"
#include "ui/MessageBox.h"
#include "ui/PlanBackupDialogs.h"
#include "ui/ProgramIcon.h"
#include "ui/WebPageLink.h"
#include "ui_AboutDialog.h"
#include "ui_AutostartDialog.h"
#include "ui_BackupNoteDialog.h"

#include <QDialog>
#include <QFile>
#include <QFontDatabase>

namespace sonavell {
namespace {

// A minimum width, as leftJustified does not cut here: a name of 10 characters gets 5 blanks, and
// one of 15 or more would run straight into the data file's name.
constexpr int kCountNameWidth = 15;
constexpr const char* kLicenceAddress = "https://www.gnu.org/licenses/gpl-3.0.html";

// Escape and Enter end the note with the number of its only button, "取消" (2).
class BackupNoteDialog final : public QDialog {
public:
    // A null app gives the form that only shows the folder. A given app must outlive the dialog,
    // since the button handlers keep the bare pointer.
    BackupNoteDialog(const std::filesystem::path& planFolder, QWidget* owner, AppContext* app = nullptr,
                     std::function<void(PlanKind)> restored = {})
        : QDialog(owner)
    {
        m_ui.setupUi(this);
        setObjectName(QStringLiteral("backupNoteDialog"));
        QString shown = planFileListText();
        // The list comes with CR LF line ends; the display gets plain LF, and dropping the final
        // one avoids an empty last line.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (shown.endsWith(u'\n'))
            shown.chop(1);
        m_ui.fileList->setText(shown);
        // A fixed-pitch font, so that the second column lines up as the blanks intend.
        m_ui.fileList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // The folder is shown as computed; it is neither created nor tested.
        m_ui.planFolderEdit->setText(QFile::decodeName(planFolder.c_str()));
        // encodeName undoes the decodeName above, so the folder opened is the one the field shows
        // at the click.
        connect(m_ui.browseButton, &QPushButton::clicked, this,
                [this] { openLocalPath(std::filesystem::path(QFile::encodeName(m_ui.planFolderEdit->text()).toStdString())); });
        connect(m_ui.cancelButton, &QPushButton::clicked, this, [this] { done(2); });
        // Without the program's lists (a look at the folder only) there is nothing to export.
        m_ui.exportButton->setVisible(app != nullptr);
        m_ui.restoreButton->setVisible(app != nullptr);
        m_ui.archiveHint->setVisible(app != nullptr);
        if (app) {
            connect(m_ui.exportButton, &QPushButton::clicked, this, [this, app] { exportPlanBackup(*app, this); });
            // The callback is moved into the handler, which then owns it and can pass it on for
            // each restore made while the note is open.
            connect(m_ui.restoreButton, &QPushButton::clicked, this,
                    [this, app, restored = std::move(restored)] { restorePlanBackup(*app, this, restored); });
        }
    }

    void reject() override { done(2); }

private:
    Ui::BackupNoteDialog m_ui;
};

class AboutDialog final : public QDialog {
public:
    explicit AboutDialog(QWidget* owner)
        : QDialog(owner)
    {
        m_ui.setupUi(this);
        setObjectName(QStringLiteral("aboutDialog"));
        m_ui.icon->setPixmap(programIcon().pixmap(32, 32));
        m_ui.licenceLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kLicenceAddress)));
        // The address is a setting and may be empty, which hides the link. It is escaped because
        // the label reads HTML, where an ampersand or a quote in it could break the link.
        const QString home = QString::fromStdString(settings::webPageUrl(WebPage::home));
        m_ui.homePage->setVisible(!home.isEmpty());
        m_ui.homePage->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(home.toHtmlEscaped()));
        m_ui.licenceLink->setAccessibleName(texts::licenceTextName());
        m_ui.homePage->setAccessibleName(texts::withoutMnemonic(texts::menuHomePage()));
        for (QLabel* link : {m_ui.licenceLink, m_ui.homePage})
            connect(link, &QLabel::linkActivated, this, [](const QString& address) { openExternal(QUrl(address)); });
        connect(m_ui.okButton, &QPushButton::clicked, this, [this] { done(1); });
    }

    // Escape and closing the window give 2, so only the OK button gives 1.
    void reject() override { done(2); }

private:
    Ui::AboutDialog m_ui;
};

class AutostartDialog final : public QDialog {
public:
    explicit AutostartDialog(QWidget* owner)
        : QDialog(owner)
        , m_program(QFile::decodeName(settings::programFile().c_str()))
    {
        m_ui.setupUi(this);
        setObjectName(QStringLiteral("autostartDialog"));
        m_ui.entryPath->setText(texts::autostartEntryFile().arg(QFile::decodeName(autostart::entryPath().c_str())));
        connect(m_ui.enableButton, &QPushButton::clicked, this, [this] { report(autostart::enable(m_program)); });
        connect(m_ui.disableButton, &QPushButton::clicked, this, [this] { report(autostart::disable()); });
        connect(m_ui.closeButton, &QPushButton::clicked, this, &QDialog::accept);
        showState();
    }

private:
    // An empty message means success. The state is read again after a failure as well, so the
    // dialog shows what the entry is now, not what the click asked for.
    void report(const QString& message)
    {
        if (!message.isEmpty())
            MessageBox::error(this, message);
        showState();
    }

    // With no entry only enable can be clicked; with this program's entry only disable; with
    // another program's entry both.
    void showState()
    {
        const autostart::State state = autostart::state(m_program);
        switch (state) {
        case autostart::State::notSet: m_ui.stateText->setText(texts::autostartNotSet()); break;
        case autostart::State::setForThisProgram: m_ui.stateText->setText(texts::autostartSet()); break;
        case autostart::State::setForAnotherProgram: m_ui.stateText->setText(texts::autostartSetElsewhere()); break;
        }
        // An entry for a program elsewhere (a moved build, an older install) can be renewed.
        m_ui.enableButton->setEnabled(state != autostart::State::setForThisProgram);
        m_ui.disableButton->setEnabled(state != autostart::State::notSet);
    }

    Ui::AutostartDialog m_ui;
    QString m_program;
};

} // namespace

QString planFileListText()
{
    QString text;
    for (const PlanKind kind : kAllPlanKinds) {
        // Data and size are passed together, so the names need no terminating NUL.
        const QString countName = QString::fromLatin1(countFileName(kind).data(), qsizetype(countFileName(kind).size()));
        const QString dataName = QString::fromLatin1(dataFileName(kind).data(), qsizetype(dataFileName(kind).size()));
        text += countName.leftJustified(kCountNameWidth, u' ') + dataName + QStringLiteral("\r\n");
    }
    return text;
}

void runBackupNoteDialog(AppContext& app, QWidget* owner, const std::function<void(PlanKind)>& restored)
{
    BackupNoteDialog dialog(app.plans.planFolder(), owner, &app, restored);
    dialog.exec();
}

void runBackupNoteDialog(const std::filesystem::path& planFolder, QWidget* owner)
{
    BackupNoteDialog dialog(planFolder, owner);
    dialog.exec();
}

void runAboutDialog(QWidget* owner)
{
    AboutDialog dialog(owner);
    dialog.exec();
}

void runAutostartDialog(QWidget* owner)
{
    AutostartDialog dialog(owner);
    dialog.exec();
}

} // namespace sonavell
