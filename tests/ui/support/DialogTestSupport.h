#pragma once
// Helpers for driving the edit dialogs in tests: a list page that records the row calls,
// and control lookup by objectName.

#include "ui/PlanPageRows.h"

#include <QStringList>
#include <QWidget>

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

} // namespace sonavell::test
