/*
 * Looks for the dialog from timers, which also fire inside the nested event loop of a dialog's
 * exec(), so a test can create the watcher first and then make the blocking call. The action runs
 * at most once, and a second timer bounds the whole wait, counted from construction.
 */
#include "ModalWatcher.h"

#include <QApplication>

namespace sonavell::test {

QDialog* findModalDialog(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal() && dialog->objectName() == objectName)
            return dialog;
    }
    return nullptr;
}

ModalWatcher::ModalWatcher(QString objectName, std::function<void(QDialog*)> action, int timeoutMs)
    : m_objectName(std::move(objectName))
    , m_action(std::move(action))
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &ModalWatcher::poll);
    m_poll.start();
    m_bound.setSingleShot(true);
    m_bound.setInterval(timeoutMs);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_poll.stop();
        // Ending the dialog makes a blocked exec() return -1, so the test goes on.
        if (QDialog* dialog = findModalDialog(m_objectName))
            dialog->done(-1);
    });
    m_bound.start();
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::poll()
{
    if (m_triggered) {
        // The action has run; keep the bound so that a dialog it left open still ends.
        if (!findModalDialog(m_objectName)) {
            m_poll.stop();
            m_bound.stop();
        }
        return;
    }
    if (QDialog* dialog = findModalDialog(m_objectName)) {
        // Set before the action, which may run an event loop of its own: a poll fired in there
        // must not start the action again.
        m_triggered = true;
        m_action(dialog);
    }
}

} // namespace sonavell::test
