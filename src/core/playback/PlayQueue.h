#pragma once
// The queue of fired plans. Every request plays through its own graph, side by side; a
// once-a-second tick starts the first waiting request (one start per tick, in queue order),
// and measures the progress of every playing one, moving it to its next file or ending it at
// its limit. Graphs build without waiting: a request goes on from its graph's report.
// Position i in the queue is row i of the now-playing pane. Every ending is logged.
//
// So that a bell sounds on its minute, the first request due at the next minute is prepared
// a few seconds ahead: its file is chosen and its graph prerolls. When that request is
// queued and its turn comes, the prepared graph runs at once; a request that does not match
// it (the plan changed, was disabled or deleted, a holiday began) never uses it.

#include "calendar/Clock.h"
#include "calendar/TickNeeds.h"
#include "playback/AudioGraph.h"
#include "playback/NowPlayingView.h"
#include "playback/PlanSound.h"
#include "playback/PlayLog.h"
#include "playback/PlayRequest.h"
#include "playback/PreparedSounds.h"
#include "playback/RandomSource.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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

    // The plans' own sounds: a request takes its plan's when it is queued (or prepared), and
    // keeps it. A plan with a chime rings it first, then its content; the seconds limit counts
    // from the content's start, and a chime that cannot play is passed over.
    void setPlanSounds(PlanSounds sounds) { m_sounds = std::move(sounds); }
    const PlanSounds& planSounds() const { return m_sounds; }
    // Spoken clips and matched gains, prepared ahead; without them a plan's speech is passed
    // over (its file plays) and its gain is its own. Must outlive the queue, or be unset.
    void setPreparedSounds(const PreparedSounds* prepared) { m_preparedSounds = prepared; }
    // The file of the built-in chime (the program's chord.wav).
    void setBuiltInChime(std::u16string file) { m_builtInChime = std::move(file); }

    // How many seconds before a minute its first request is prepared.
    static constexpr int kPrepareSecondsAhead = 3;
    // Which request will be queued first at a coming minute, if any.
    using UpcomingRequest = std::function<std::optional<PlayRequest>(const SystemTime& minute)>;
    void setUpcoming(UpcomingRequest upcoming) { m_upcoming = std::move(upcoming); }
    // The request prepared for the next minute, if any; its graph may still be prerolling.
    const PlayRequest* preparedRequest() const
    {
        return m_prepared && !m_prepared->failed ? &m_prepared->entry.request : nullptr;
    }
    bool preparedIsReady() const { return m_prepared && m_prepared->ready; }

    void enqueue(PlayRequest request) override;
    void tick();
    // Every second while a request is queued or one is prepared; otherwise the lead seconds
    // before each minute, in which the next minute's first request is prepared.
    TickNeeds tickNeeds() const;
    void stopAt(int index);
    void stopAllPlaying(PlayOutcome outcome);
    void onGraphReport(GraphId graph, const AudioResult& result) override;
    void applyVolume(int volume);

    int size() const { return int(m_entries.size()); }
    const PlayRequest& at(int index) const { return m_entries[std::size_t(index)].request; }

    // The folder's next file for the request by its order; empty when there is none.
    std::u16string pickFolderFile(PlayRequest& request);
    // The progress text of a playing request, as its now-playing row shows it.
    std::u16string progressText(const PlayRequest& request) const;

private:
    // Where request.graph is on its way to sound.
    enum class GraphStep {
        none,          // no graph
        fixedChain,    // the first build is under way
        tolerantChain, // the first build failed; the alternate one is under way
        running,       // built and run: it must be stopped before its teardown
    };

    // A request with what the queue keeps beside it.
    struct Entry {
        PlayRequest request;
        GraphId graphId = 0; // identity of request.graph; 0 without a graph
        GraphStep step = GraphStep::none;
        std::u16string file; // the file request.graph is built for
        bool inChime = false;        // request.graph is the chime's, rung before the content
        bool contentStarted = false; // the content's first file has run
    };

    // A request prepared ahead of its minute, with its graph (prerolling or ready).
    struct Prepared {
        Entry entry;
        SystemTime minute;
        bool ready = false;  // prerolled: it runs the moment its request starts
        bool failed = false; // both chains failed; its request builds again the usual way
    };

    // Each returns true when it ended the request (its entry is gone).
    bool startAt(int index);
    // Within the seconds before a minute: prepares its first request, or drops or replaces a
    // prepared one that no longer is that request. After the minute, drops what was not used.
    void prepareUpcoming();
    void onPreparedReport(const AudioResult& result);
    void dropPrepared();
    bool advanceAt(int index);
    void completeAt(int index);
    void removeAt(int index, PlayOutcome outcome, const std::u16string& path, const std::u16string& detail);
    // Starts building a graph for the file; the request goes on from the graph's report.
    void beginBuild(int index, const std::u16string& file);
    // A new graph for the entry's file (its chime's or its content's), shaped by its sound.
    void buildGraph(Entry& entry, const std::u16string& file, bool opensDeviceAtRun);
    // The plan's sound (and its spoken clip for `minute`) for a request about to be queued or prepared.
    void takeSound(PlayRequest& request, const SystemTime& minute) const;
    // The chime to ring before the request's content; empty for none.
    std::u16string chimeFile(const PlayRequest& request) const;
    // The chime has ended or cannot play: the content follows. True when that ended the request.
    bool leaveChime(int index);
    // The file a log line names for the entry: its content's while the chime rings.
    static std::u16string loggedPath(const Entry& entry);
    // The build succeeded: volume, run, and the request is playing its file. True when the
    // run failed and ended the request.
    bool runBuiltGraph(int index);
    int indexOfGraph(GraphId graph) const;
    std::u16string resolveFile(PlayRequest& request);
    // Stops (when it ran), tears down and frees the graph of the entry.
    static void releaseGraph(Entry& entry);

    AudioGraphFactory& m_factory;
    PlayLog& m_log;
    const Clock& m_clock;
    RandomSource& m_random;
    std::function<int()> m_volume;
    NowPlayingView* m_view = nullptr;
    UpcomingRequest m_upcoming;
    std::optional<Prepared> m_prepared;
    std::deque<Entry> m_entries;
    GraphId m_nextGraphId = 1;
    PlanSounds m_sounds;
    std::u16string m_builtInChime;
    const PreparedSounds* m_preparedSounds = nullptr;
};

} // namespace sonavell
