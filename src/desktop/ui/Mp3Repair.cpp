#include "ui/Mp3Repair.h"

#include "ui/Texts.h"
#include "system/Settings.h"
#include "ui/BusySpinner.h"
#include "ui_RepairDialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

namespace sonavell {
namespace {

class RepairDialog final : public QDialog {
public:
    RepairDialog(QWidget* owner, const QString& toolPath, const QStringList& arguments)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        m_ui.setupUi(this);
        setObjectName(QStringLiteral("repairDialog"));
        setWindowTitle(texts::repairingMp3());
        m_ui.repairText->setText(texts::repairingMp3());

        // The tool's output is not read; it goes nowhere, so that a full pipe can never
        // stall it.
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setProgram(toolPath);
        m_process.setArguments(arguments);
        connect(&m_process, &QProcess::finished, this, &RepairDialog::finish);
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // A crash is followed by finished; only a failed start has nothing to wait for.
            if (error == QProcess::FailedToStart)
                finish();
        });
        // Started from the dialog's own event loop, so that an answer that comes at once
        // still finds the dialog open to end it.
        QTimer::singleShot(0, this, [this] {
            if (m_process.program().isEmpty())
                finish();
            else
                m_process.start();
        });
    }

    // The dialog cannot be cancelled: it waits for the tool however long it runs.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_ui.spinner->stop();
        done(QDialog::Accepted);
    }

    Ui::RepairDialog m_ui;
    QProcess m_process;
    bool m_finished = false;
};

} // namespace

QStringList Mp3Repair::arguments(const QString& mp3Path)
{
    return {QStringLiteral("-f"), QFileInfo(mp3Path).absoluteFilePath()};
}

void Mp3Repair::run(const QString& mp3Path, QWidget* owner)
{
    const std::filesystem::path tool = settings::mp3valPath();
    run(mp3Path, owner, tool.empty() ? QString() : QFile::decodeName(tool.c_str()));
}

void Mp3Repair::run(const QString& mp3Path, QWidget* owner, const QString& toolPath)
{
    RepairDialog dialog(owner, toolPath, arguments(mp3Path));
    dialog.exec();
}

} // namespace sonavell
