#pragma once
// A list page as the edit dialogs see it: after a dialog has changed the kind's list, it
// brings the visible rows in step through these calls. Row k always shows record k.

namespace sonavell {

class PlanPageRows {
public:
    virtual ~PlanPageRows() = default;
    // A record was just appended at the tail of the kind's list: add its row and scroll to it.
    virtual void appendRow() = 0;
    // Record `index` was changed in place: rewrite its row.
    virtual void updateRow(int index) = 0;
};

} // namespace sonavell
