#pragma once
// Panes that keep their rows in memory, so tests read what the user would see. A call for a
// row that does not exist fails the test: the panes must stay in step with the queue.

#include "playback/LogView.h"
#include "playback/NowPlayingView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonavell::test {

struct NowPlayingRow {
    std::u16string planName;
    std::u16string progress;
    std::u16string contentPath;
    bool randomOrder = false;
};

class RecordingNowPlayingView final : public NowPlayingView {
public:
    void appendRow(const std::u16string& planName, const std::u16string& contentPath, bool randomOrder) override
    {
        rows.push_back({planName, u"正在初始化…", contentPath, randomOrder});
    }
    void setProgress(int row, const std::u16string& text) override
    {
        if (row < 0 || row >= int(rows.size())) {
            ADD_FAILURE() << "setProgress on missing row " << row;
            return;
        }
        rows[std::size_t(row)].progress = text;
        progressLog.push_back(text);
    }
    void removeRow(int row) override
    {
        if (row < 0 || row >= int(rows.size())) {
            ADD_FAILURE() << "removeRow on missing row " << row;
            return;
        }
        rows.erase(rows.begin() + row);
        removed.push_back(row);
    }

    std::vector<NowPlayingRow> rows;
    std::vector<std::u16string> progressLog; // every progress text, in order
    std::vector<int> removed;                // every removed row index, in order
};

struct LogRow {
    std::u16string time;
    std::u16string category;
    std::u16string message;
};

class RecordingLogView final : public LogView {
public:
    void appendRow(const std::u16string& time, const std::u16string& category, const std::u16string& message) override
    {
        rows.push_back({time, category, message});
        appended.push_back(rows.back());
    }
    void removeFirstRow() override
    {
        if (rows.empty()) {
            ADD_FAILURE() << "removeFirstRow on an empty pane";
            return;
        }
        rows.erase(rows.begin());
        ++firstRowsRemoved;
    }

    std::vector<LogRow> rows;     // what the pane shows now
    std::vector<LogRow> appended; // every row ever added, in order
    int firstRowsRemoved = 0;
};

} // namespace sonavell::test
