/*
 * Keeps a push button in step with a broadcast whose state is held elsewhere. toggle() asks the
 * handlers to start or end it, and refresh() then reads isOn and updates m_on, the label and
 * stateChanged together. A one-second timer, started by setHandlers(), repeats refresh(), so that
 * a change made elsewhere shows up as well.
 */
#include "app/EmergencyButton.h"

#include "system/Settings.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

#include <QFileDialog>
#include <QKeySequence>
#include <QTimer>

namespace sonavell {

EmergencyButton::EmergencyButton(QWidget* parent)
    : QPushButton(parent)
    , m_poll(new QTimer(this))
{
    setObjectName(QStringLiteral("emergencyButton"));
    setText(texts::emergencyStart());
    setToolTip(texts::emergencyHint());
    setShortcut(QKeySequence(Qt::Key_F12));
    // Red whatever the style, so that it is found at a glance.
    setStyleSheet(QStringLiteral("QPushButton#emergencyButton { background: #c00000; color: white; font-weight: bold;"
                                 " border: 1px solid #800000; padding: 1px 8px; }"
                                 "QPushButton#emergencyButton:focus { border: 2px solid black; }"));
    m_choose = [this] {
        return QFileDialog::getOpenFileName(window(), texts::emergencyChooseFile(), QString(), texts::mp3FileFilter());
    };
    connect(this, &QPushButton::clicked, this, &EmergencyButton::toggle);
    m_poll->setInterval(1000);
    connect(m_poll, &QTimer::timeout, this, &EmergencyButton::refresh);
}

void EmergencyButton::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
    m_poll->start();
    refresh();
}

void EmergencyButton::toggle()
{
    if (!m_handlers.start)
        return;
    // Goes by the state last read, which may be up to a second old.
    if (m_on) {
        m_handlers.end();
        refresh();
        return;
    }
    QString content = settings::emergencyContent();
    if (content.isEmpty() && m_choose)
        content = m_choose();
    if (content.isEmpty())
        return;
    const QString error = m_handlers.start(content);
    if (!error.isEmpty()) {
        MessageBox::error(window(), texts::emergencyFailed().arg(error));
        return;
    }
    // Set before refresh(), which hands it on with stateChanged.
    m_content = content;
    refresh();
}

void EmergencyButton::refresh()
{
    const bool on = m_handlers.isOn && m_handlers.isOn();
    // Without this the timer would emit stateChanged every second, not just on a change.
    if (on == m_on)
        return;
    m_on = on;
    setText(on ? texts::emergencyEnd() : texts::emergencyStart());
    emit stateChanged(on, m_content);
}

} // namespace sonavell
