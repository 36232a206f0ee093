#pragma once
// The log pane as the play log sees it; the log decides when the oldest row goes.

#include <string>

namespace sonavell {

class LogView {
public:
    virtual ~LogView() = default;
    // A row at the end: time text, category text, message; scrolled into view.
    virtual void appendRow(const std::u16string& time, const std::u16string& category, const std::u16string& message) = 0;
    virtual void removeFirstRow() = 0;
};

} // namespace sonavell
