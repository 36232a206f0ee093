#pragma once
// A list page as the edit dialogs see it: an accepted dialog hands over its record, and the
// page stores it in the kind's list and brings the visible rows in step (row k always shows
// record k). The dialogs change nothing themselves.

#include "editing/EditedRecord.h"

namespace sonavell {

class PlanEditTarget {
public:
    virtual ~PlanEditTarget() = default;
    // A new record: appended at the tail of the kind's list, its row added and scrolled to.
    virtual void appendRecord(const EditedRecord& record) = 0;
    // A changed record: it replaces record `index`, whose row is rewritten.
    virtual void replaceRecord(int index, const EditedRecord& record) = 0;
};

} // namespace sonavell
