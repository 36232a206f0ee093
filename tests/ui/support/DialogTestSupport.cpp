#include "DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>

namespace sonavell::test {

QStringList visibleTexts(QWidget* root)
{
    QStringList texts { root->windowTitle() };
    for (QLabel* label : root->findChildren<QLabel*>())
        texts.append(label->text());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts.append(button->text());
    for (QGroupBox* group : root->findChildren<QGroupBox*>())
        texts.append(group->title());
    return texts;
}

namespace {
constexpr int kPollMs = 10;
}

ModalAction::ModalAction(std::function<bool(QWidget*)> matches, std::function<void(QDialog*)> action, int timeoutMs)
    : m_matches(std::move(matches))
    , m_action(std::move(action))
    , m_remainingPolls(timeoutMs / kPollMs)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &ModalAction::poll);
    m_timer.start();
}

void ModalAction::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && m_matches(modal)) {
        m_timer.stop();
        m_acted = true;
        m_action(qobject_cast<QDialog*>(modal));
        return;
    }
    if (--m_remainingPolls > 0)
        return;
    m_timer.stop();
    // Give up without hanging the test: close whatever modal dialog is waiting.
    while (QWidget* open = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(open);
        if (!dialog)
            break;
        dialog->reject();
        QCoreApplication::processEvents();
        if (QApplication::activeModalWidget() == open)
            break;
    }
}

} // namespace sonavell::test
