#pragma once
// The now-playing pane as the play queue sees it: row i is request i.

#include <string>

namespace sonavell {

class NowPlayingView {
public:
    virtual ~NowPlayingView() = default;
    // A row after the last: plan name, "正在初始化…", content path, order text; scrolled into view.
    virtual void appendRow(const std::u16string& planName, const std::u16string& contentPath, bool randomOrder) = 0;
    virtual void setProgress(int row, const std::u16string& text) = 0;
    virtual void removeRow(int row) = 0;
};

} // namespace sonavell
