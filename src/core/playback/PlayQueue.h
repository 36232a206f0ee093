#pragma once
// The queue of fired plans. Every request plays through its own graph, side by side; a
// once-a-second tick starts waiting requests one per tick, measures progress, moves a
// request to its next file and ends it at its limit. Position i in the queue is row i of
// the now-playing pane. Every ending is logged.

#include "calendar/Clock.h"
#include "playback/AudioGraph.h"
#include "playback/NowPlayingView.h"
#include "playback/PlayLog.h"
#include "playback/PlayRequest.h"
#include "playback/RandomSource.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sonavell {

// The folder's ".mp3" files sorted by name (the user's collation, case ignored), as a folder
// request plays them in order; empty when there are none.
std::vector<PlayedFile> folderFilesByName(const std::u16string& folder);

class PlayQueue final : public RequestQueue, public GraphEventSink {
public:
    // `volume` gives the value for a new graph: -10000 when muted, else the volume.
    PlayQueue(AudioGraphFactory& factory, PlayLog& log, const Clock& clock, RandomSource& random,
              std::function<int()> volume);
    ~PlayQueue() override;

    void setView(NowPlayingView* view) { m_view = view; }

    void enqueue(PlayRequest request) override;
    void tick();
    void stopAt(int index);
    void stopAllPlaying(PlayOutcome outcome);
    void onGraphNotify(int message, std::uint64_t instance) override;
    void applyVolume(int volume);

    int size() const { return int(m_entries.size()); }
    const PlayRequest& at(int index) const { return m_entries[std::size_t(index)].request; }

    // The folder's next file for the request by its order; empty when there is none.
    std::u16string pickFolderFile(PlayRequest& request);
    // The progress text of a playing request, as its now-playing row shows it.
    std::u16string progressText(const PlayRequest& request) const;

private:
    // A request with what the queue keeps beside it.
    struct Entry {
        PlayRequest request;
        std::uint64_t graphId = 0; // identity of request.graph; 0 without a graph
        bool graphRan = false;     // request.graph was started and must be stopped before teardown
    };

    void startAt(int index);
    void advanceAt(int index);
    void completeAt(int index);
    void removeAt(int index, PlayOutcome outcome, const std::u16string& path, const std::u16string& detail);
    // Builds and runs a graph for the file; on failure ends the request and returns false.
    bool startGraph(int index, const std::u16string& file);
    std::u16string resolveFile(PlayRequest& request);
    // Stops (when it ran), tears down and frees the graph of the entry.
    static void releaseGraph(Entry& entry);

    AudioGraphFactory& m_factory;
    PlayLog& m_log;
    const Clock& m_clock;
    RandomSource& m_random;
    std::function<int()> m_volume;
    NowPlayingView* m_view = nullptr;
    std::deque<Entry> m_entries;
    std::uint64_t m_nextGraphId = 1;
};

} // namespace sonavell
