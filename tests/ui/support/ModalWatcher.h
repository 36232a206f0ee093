#pragma once
// Drives modal dialogs from a test: waits for the next modal dialog with a given object
// name and acts on it. A dialog still open when the bound runs out is ended, so that a test
// fails instead of hanging.

#include <QDialog>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace sonavell::test {

class ModalWatcher : public QObject {
public:
    ModalWatcher(QString objectName, std::function<void(QDialog*)> action, int timeoutMs = 10000);
    ~ModalWatcher() override;

    bool triggered() const { return m_triggered; }
    // The bound ran out: no such dialog appeared, or it stayed open.
    bool timedOut() const { return m_timedOut; }

private:
    void poll();

    QString m_objectName;
    std::function<void(QDialog*)> m_action;
    QTimer m_poll;
    QTimer m_bound;
    bool m_triggered = false;
    bool m_timedOut = false;
};

// The visible modal dialog with that object name, or nullptr.
QDialog* findModalDialog(const QString& objectName);

} // namespace sonavell::test
