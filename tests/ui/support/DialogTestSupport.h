#pragma once
// Helpers for driving the edit dialogs in tests: a list page that records the row calls,
// control lookup by objectName, and a driver that acts on a modal dialog from inside its
// event loop, with a bound.

#include "ui/PlanPageRows.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace sonavell::test {

class FakePlanPageRows final : public PlanPageRows {
public:
    void appendRow() override { calls.append(QStringLiteral("append")); }
    void updateRow(int index) override { calls.append(QStringLiteral("update %1").arg(index)); }
    QStringList calls;
};

// The control named `name` below `root`, or null.
template <class T>
T* control(QWidget* root, const char* name)
{
    return root->findChild<T*>(QLatin1String(name));
}

// Every text shown by labels, buttons, group boxes and the window title below `root`.
QStringList visibleTexts(QWidget* root);

// Waits for the next modal dialog of type T to become the active modal widget, then runs
// `action` on it once. When none turns up within `timeoutMs`, every modal dialog is
// rejected so that no exec() hangs, and acted() stays false.
class ModalAction : public QObject {
public:
    ModalAction(std::function<bool(QWidget*)> matches, std::function<void(QDialog*)> action, int timeoutMs = 5000);
    bool acted() const { return m_acted; }

    template <class T>
    static std::unique_ptr<ModalAction> on(std::function<void(T*)> action, int timeoutMs = 5000)
    {
        return std::make_unique<ModalAction>(
            [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
            [action](QDialog* d) { action(qobject_cast<T*>(d)); }, timeoutMs);
    }

private:
    void poll();

    std::function<bool(QWidget*)> m_matches;
    std::function<void(QDialog*)> m_action;
    QTimer m_timer;
    int m_remainingPolls;
    bool m_acted = false;
};

} // namespace sonavell::test
