#pragma once
// Helpers for driving the edit dialogs in tests: a list page that records what the dialogs
// hand it and stores it as the real page does, and control lookup by objectName.

#include "ui/PlanEditTarget.h"

#include <QStringList>
#include <QWidget>

namespace sonavell::test {

class FakePlanPage final : public PlanEditTarget {
public:
    void appendRecord(const EditedRecord& record) override
    {
        calls.append(QStringLiteral("append"));
        if (plans)
            storeNewRecord(*plans, record);
    }
    void replaceRecord(int index, const EditedRecord& record) override
    {
        calls.append(QStringLiteral("update %1").arg(index));
        if (plans)
            storeChangedRecord(*plans, std::size_t(index), record);
    }
    // Where accepted records go; none when null.
    PlanStore* plans = nullptr;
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
