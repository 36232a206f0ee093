#include "playback/PlayQueue.h"

#include "calendar/Calendar.h"
#include "text/Text.h"
#include "plans/NameCollation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace sonavell {

namespace {

constexpr std::size_t kMaxErrorText = 255;

// The folder's ".mp3" files in listing order; empty when it cannot be listed. Sub-folders
// are not entered, and entries that are not files (a folder named "x.mp3") are left out:
// they could never play.
std::vector<PlayedFile> listMp3Files(const std::u16string& folder)
{
    std::vector<PlayedFile> files;
    std::error_code error;
    const std::filesystem::path folderPath = toPath(folder);
    std::filesystem::directory_iterator it(folderPath, error);
    if (error)
        return files;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string rawName = it->path().filename().native();
        const std::u16string name = fromUtf8(rawName);
        // A name that is not valid UTF-8 cannot be named again by the program's texts.
        if (toUtf8(name) != rawName || !hasMp3Extension(name))
            continue;
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        files.push_back({fromPath(folderPath / rawName), name});
    }
    return files;
}

// Something playable, or at least something a graph can try and refuse: a file or a folder.
// A FIFO, socket or device never is content, and opening a FIFO would block the program.
bool isContent(const std::u16string& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(toPath(path), error);
    return !error && (std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status));
}

std::u16string limitText(const PlayRequest& request)
{
    return decimal(request.limitValue) + (request.limitByCount ? u" 次" : u" 秒");
}

// The same plan fired: what the scheduler copies from a plan is equal.
bool sameRequest(const PlayRequest& a, const PlayRequest& b)
{
    return a.planName == b.planName && a.isFolder == b.isFolder && a.contentPath == b.contentPath
        && a.limitByCount == b.limitByCount && a.limitValue == b.limitValue && a.randomOrder == b.randomOrder
        && a.planKey == b.planKey && a.sound == b.sound && a.spokenClip == b.spokenClip;
}

// The chime rings at the plan's level, without a fade-in that would dull its strike.
GraphSound graphSoundOf(const PlanSound& sound, bool chime)
{
    return GraphSound {sound.gainTenthsDb, chime ? 0 : sound.fadeInMs, sound.fadeOutMs, sound.zones};
}

PlanSound::PlayClass classOf(const PlayRequest& request, bool emergency)
{
    return emergency ? PlanSound::PlayClass::emergency : request.sound.playClass;
}

// A graph is under way or playing.
bool isSounding(const PlayRequest& request, bool hasStep)
{
    return request.playing || hasStep;
}

std::u16string waitedTooLongText(int seconds)
{
    return u"等待其他播放超过 " + decimal(seconds) + u" 秒";
}

constexpr std::u16string_view kDuringEmergency = u"紧急广播进行中";

std::u16string errorText(const AudioResult& result)
{
    std::u16string text = result.text.empty() ? audioErrorText(result.error) : result.text;
    if (text.size() > kMaxErrorText)
        text.resize(kMaxErrorText);
    return text;
}

} // namespace

std::vector<PlayedFile> folderFilesByName(const std::u16string& folder)
{
    std::vector<PlayedFile> files = listMp3Files(folder);
    // Names that compare equal keep their listing order.
    stableSortByName(files, [](const PlayedFile& file) { return std::u16string_view(file.fileName); });
    return files;
}

PlayQueue::PlayQueue(AudioGraphFactory& factory, PlayLog& log, const Clock& clock, RandomSource& random,
                     std::function<int()> volume)
    : m_factory(factory)
    , m_log(log)
    , m_clock(clock)
    , m_random(random)
    , m_volume(std::move(volume))
{
}

PlayQueue::~PlayQueue()
{
    // Graphs still sounding when the queue goes are silenced and released; nothing is logged,
    // as nothing of the queue outlives the program.
    for (Entry& entry : m_entries)
        releaseGraph(entry);
    dropPrepared();
}

void PlayQueue::enqueue(PlayRequest request)
{
    Entry entry;
    entry.request = std::move(request);
    entry.queuedTime = m_clock.localTime();
    takeSound(entry.request, currentMinute(m_clock));
    m_entries.push_back(std::move(entry));
    const PlayRequest& stored = m_entries.back().request;
    if (m_view)
        m_view->appendRow(stored.planName, stored.contentPath, stored.randomOrder != 0);
}

std::u16string PlayQueue::progressText(const PlayRequest& request) const
{
    if (request.limitByCount)
        return u"正在播放第 " + decimal(std::int64_t(request.playCount) + 1) + u"/" + decimal(request.limitValue) + u" 次";
    const std::int32_t elapsed = secondsBetween(m_clock.localTime(), request.startTime);
    return u"已播放 " + decimal(std::min(elapsed, request.limitValue)) + u"/" + decimal(request.limitValue) + u" 秒";
}

void PlayQueue::tick()
{
    // One waiting request starts per tick, the first in the queue, so that requests fired
    // together start a tick apart. Every playing request has its progress measured, and
    // moves on or ends, whatever the others did in this tick: a short file looping at the
    // head must not hold up a bell behind it.
    bool started = false;
    for (int i = 0; i < size();) {
        Entry& entry = m_entries[std::size_t(i)];
        PlayRequest& request = entry.request;
        if (!request.playing) {
            if (entry.step == GraphStep::none && emergencyOn() && !entry.emergency) {
                // Held while the broadcast is on, and told as missed.
                removeAt(i, PlayOutcome::missed, request.contentPath, std::u16string(kDuringEmergency));
                continue;
            }
            if (entry.step == GraphStep::none && mustWait(i)) {
                if (secondsBetween(m_clock.localTime(), entry.queuedTime) > request.sound.overlapValue) {
                    removeAt(i, PlayOutcome::missed, request.contentPath, waitedTooLongText(request.sound.overlapValue));
                    continue;
                }
                ++i; // waiting takes no turn: the requests behind it may start
                continue;
            }
            // A request whose first build is under way is no longer waiting.
            if (entry.step == GraphStep::none && !started) {
                started = true;
                if (startAt(i))
                    continue;
            }
            ++i;
            continue;
        }
        if (m_view)
            m_view->setProgress(i, progressText(request));

        if (entry.inChime) {
            if (entry.step == GraphStep::running && request.graph->isFinished() && leaveChime(i))
                continue;
            ++i;
            continue;
        }
        if (!entry.emergency && !request.limitByCount
            && secondsBetween(m_clock.localTime(), request.startTime) > request.limitValue) {
            completeAt(i);
            continue;
        }
        if (entry.step == GraphStep::running && request.graph->isFinished()) {
            if (!entry.emergency && request.limitByCount && request.playCount + 1 >= request.limitValue) {
                completeAt(i);
                continue;
            }
            if (advanceAt(i))
                continue;
        }
        ++i;
    }
    settleOverlaps();
    prepareUpcoming();
}

TickNeeds PlayQueue::tickNeeds() const
{
    if (!m_entries.empty() || m_prepared)
        return TickNeeds::eachSecond();
    return m_upcoming ? TickNeeds::seconds(60 - kPrepareSecondsAhead, 59) : TickNeeds {};
}

void PlayQueue::prepareUpcoming()
{
    const SystemTime now = m_clock.localTime();
    const SystemTime minute = currentMinute(m_clock);
    // From its minute on, it waits only for a request of its own that waits for its turn.
    if (m_prepared && compareTimes(minute, m_prepared->minute) >= 0
        && std::none_of(m_entries.begin(), m_entries.end(), [this](const Entry& entry) {
               return entry.step == GraphStep::none && !entry.request.playing
                   && sameRequest(entry.request, m_prepared->entry.request);
           }))
        dropPrepared();
    if (!m_upcoming || now.second < 60 - kPrepareSecondsAhead)
        return;
    if (emergencyOn()) {
        dropPrepared(); // what comes now is held
        return;
    }
    const SystemTime next = addSeconds(minute, 60);
    // Asked again in every tick of the lead: the lists may have changed since.
    std::optional<PlayRequest> upcoming = m_upcoming(next);
    if (upcoming)
        takeSound(*upcoming, next); // as it will be queued: a changed sound is a changed request
    if (m_prepared && upcoming && compareTimes(m_prepared->minute, next) == 0
        && sameRequest(m_prepared->entry.request, *upcoming))
        return;
    dropPrepared();
    if (!upcoming)
        return;

    Prepared prepared;
    prepared.minute = next;
    prepared.entry.request = std::move(*upcoming);
    // What sounds first on the minute: the chime, or the file the request starts with (the
    // folder's next pick by its order, taken on the prepared copy, which the request takes
    // over when it starts).
    std::u16string file = chimeFile(prepared.entry.request);
    prepared.entry.inChime = !file.empty();
    if (file.empty()) {
        file = resolveFile(prepared.entry.request);
        if (!isContent(file))
            return; // its start finds nothing either, and says so then
    }
    m_prepared = std::move(prepared);
    // An output heard late (a Snapcast stream) is fed ahead of the minute, before the request
    // starts: only when nothing plays or waits that it would have to wait for.
    std::optional<int> dueInMs;
    if (m_entries.empty())
        dueInMs = (60 - int(now.second)) * 1000 - int(now.milliseconds);
    buildGraph(m_prepared->entry, file, true, dueInMs);
}

void PlayQueue::takeSound(PlayRequest& request, const SystemTime& minute) const
{
    const auto found = request.planKey.empty() ? m_sounds.end() : m_sounds.find(request.planKey);
    request.sound = found == m_sounds.end() ? PlanSound {} : found->second;
    request.spokenClip.clear();
    if (request.sound.hasSpeech() && m_preparedSounds)
        request.spokenClip = m_preparedSounds->clipFor(request.sound, request.planName, minute);
}

std::u16string PlayQueue::chimeFile(const PlayRequest& request) const
{
    std::u16string file;
    if (request.sound.chime == PlanSound::Chime::builtIn)
        file = m_builtInChime;
    else if (request.sound.chime == PlanSound::Chime::file)
        file = request.sound.chimePath;
    // A chime that is not there is passed over: the bell itself must still ring.
    return isContent(file) ? file : std::u16string();
}

void PlayQueue::buildGraph(Entry& entry, const std::u16string& file, bool opensDeviceAtRun, std::optional<int> dueInMs)
{
    entry.request.graph = m_factory.createGraph();
    entry.graphId = m_nextGraphId++;
    entry.step = GraphStep::fixedChain;
    entry.file = file;
    entry.graphDuck = 0;
    AudioGraph& graph = *entry.request.graph;
    // Prerolled at the volume it will play at, so that running it needs no second preroll.
    graph.setVolume(volumeFor(entry));
    if (opensDeviceAtRun)
        graph.setOpensDeviceAtRun(true);
    if (dueInMs)
        graph.setFirstSampleDueIn(*dueInMs);
    const PlanSound& sound = entry.request.sound;
    // Overlap and class shape the queue, not the graph: gain, fades, chime, loudness and zones do.
    if (!sound.playLineIsDefault() || sound.loudnessMatched || !sound.zones.empty()) {
        GraphSound shaped = graphSoundOf(sound, entry.inChime);
        if (!entry.inChime && m_preparedSounds)
            shaped.gainTenthsDb = m_preparedSounds->gainTenthsFor(sound, file);
        graph.setSound(shaped);
    }
    const bool spoken = !entry.inChime && !entry.request.spokenClip.empty() && file == entry.request.spokenClip;
    // A spoken clip is a WAV file, which only the chime's chain takes; there is no other to try.
    if (spoken)
        entry.step = GraphStep::tolerantChain;
    if (entry.inChime || spoken)
        graph.buildChime(file, this, entry.graphId);
    else
        graph.build(file, this, entry.graphId);
}

bool PlayQueue::leaveChime(int index)
{
    Entry& entry = m_entries[std::size_t(index)];
    releaseGraph(entry);
    entry.inChime = false;
    const std::u16string file = resolveFile(entry.request);
    if (!isContent(file)) {
        removeAt(index, PlayOutcome::contentNotFound, entry.request.contentPath, {});
        return true;
    }
    beginBuild(index, file);
    return false;
}

std::u16string PlayQueue::loggedPath(const Entry& entry)
{
    const PlayRequest& request = entry.request;
    return request.playing && request.graph && !entry.inChime ? request.graph->filePath() : request.contentPath;
}

void PlayQueue::onPreparedReport(const AudioResult& result)
{
    Entry& entry = m_prepared->entry;
    if (result.ok()) {
        m_prepared->ready = true;
    } else if (entry.step == GraphStep::fixedChain && !entry.inChime) {
        entry.step = GraphStep::tolerantChain;
        entry.request.graph->buildAlternate(entry.file, this, entry.graphId);
    } else {
        // Nothing is logged: the request has not even been queued. Its start builds again,
        // the usual way, and ends it with the failure then; until then it is not tried again.
        releaseGraph(entry);
        m_prepared->failed = true;
    }
}

void PlayQueue::dropPrepared()
{
    if (!m_prepared)
        return;
    releaseGraph(m_prepared->entry);
    m_prepared.reset();
}

std::u16string PlayQueue::resolveFile(PlayRequest& request)
{
    if (!request.spokenClip.empty())
        return request.spokenClip;
    return request.isFolder ? pickFolderFile(request) : request.contentPath;
}

std::u16string PlayQueue::pickFolderFile(PlayRequest& request)
{
    // Two rounds at most: the second follows a reset of the random cycle, after which
    // every file of the folder is eligible again.
    for (int round = 0; round < 2; ++round) {
        std::vector<PlayedFile> files = folderFilesByName(request.contentPath);
        if (files.empty())
            return {};

        if (!request.randomOrder) {
            int k = request.lastIndex + 1;
            if (k < 0 || k > int(files.size()) - 1)
                k = 0;
            request.lastIndex = k;
            return files[std::size_t(k)].fullPath;
        }

        std::erase_if(files, [&](const PlayedFile& file) {
            return std::any_of(request.playedFiles.begin(), request.playedFiles.end(), [&](const PlayedFile& played) {
                return equalsIgnoringAsciiCase(played.fileName, file.fileName);
            });
        });
        if (files.empty()) {
            request.playedFiles.clear();
            continue;
        }
        const int count = int(files.size());
        const int k = ((m_random.next() % count) + count) % count;
        request.lastIndex = k;
        request.playedFiles.push_back(files[std::size_t(k)]);
        return files[std::size_t(k)].fullPath;
    }
    return {};
}

void PlayQueue::beginBuild(int index, const std::u16string& file)
{
    buildGraph(m_entries[std::size_t(index)], file, false);
}

bool PlayQueue::startAt(int index)
{
    Entry& entry = m_entries[std::size_t(index)];
    PlayRequest& request = entry.request;
    if (m_prepared && m_prepared->failed && sameRequest(m_prepared->entry.request, request))
        m_prepared.reset();
    if (m_prepared && sameRequest(m_prepared->entry.request, request)) {
        // The prepared request takes over: its file choice, its graph and where that is.
        Prepared prepared = std::move(*m_prepared);
        m_prepared.reset();
        request.lastIndex = prepared.entry.request.lastIndex;
        request.playedFiles = std::move(prepared.entry.request.playedFiles);
        request.graph = std::move(prepared.entry.request.graph);
        entry.graphId = prepared.entry.graphId;
        entry.step = prepared.entry.step;
        entry.file = prepared.entry.file;
        entry.inChime = prepared.entry.inChime;
        if (!prepared.ready)
            return false; // still prerolling: its report goes on from here
        return runBuiltGraph(index);
    }
    if (const std::u16string chime = chimeFile(request); !chime.empty()) {
        entry.inChime = true;
        beginBuild(index, chime);
        return false;
    }
    const std::u16string file = resolveFile(request);
    if (!isContent(file)) {
        removeAt(index, PlayOutcome::contentNotFound, request.contentPath, {});
        return true;
    }
    beginBuild(index, file);
    return false;
}

bool PlayQueue::advanceAt(int index)
{
    Entry& entry = m_entries[std::size_t(index)];
    releaseGraph(entry);

    const std::u16string file = resolveFile(entry.request);
    if (!isContent(file)) {
        removeAt(index, PlayOutcome::contentNotFound, entry.request.contentPath, {});
        return true;
    }
    beginBuild(index, file);
    return false;
}

bool PlayQueue::runBuiltGraph(int index)
{
    Entry& entry = m_entries[std::size_t(index)];
    AudioGraph& graph = *entry.request.graph;
    graph.setVolume(volumeFor(entry));
    // It starts at the depth the others hold it at, without a ramp.
    if (const int duck = duckFor(index); duck != entry.graphDuck) {
        graph.setDuck(duck, 0);
        entry.graphDuck = duck;
    }
    const AudioResult result = graph.run();
    if (!result.ok()) {
        // A graph that never ran is torn down without a stop.
        removeAt(index, PlayOutcome::playFailed, graph.filePath(), errorText(result));
        return true;
    }
    entry.step = GraphStep::running;
    PlayRequest& request = entry.request;
    if (!request.playing) {
        request.playing = true;
        request.startTime = m_clock.localTime();
        entry.contentStarted = !entry.inChime;
        entry.preemptsPending = request.sound.overlap == PlanSound::Overlap::preempt;
    } else if (!entry.inChime && !entry.contentStarted) {
        // The content follows its chime: the limit counts from here.
        entry.contentStarted = true;
        request.startTime = m_clock.localTime();
    } else {
        // The next file of a playing request. The seconds limit runs across all files of a
        // request: startTime stays.
        request.playCount += 1;
    }
    return false;
}

void PlayQueue::completeAt(int index)
{
    const PlayRequest& request = m_entries[std::size_t(index)].request;
    // A spoken plan names what sounded: its clip, not the file that stood by.
    removeAt(index, PlayOutcome::completed, request.spokenClip.empty() ? request.contentPath : request.spokenClip,
             limitText(request));
}

void PlayQueue::stopAt(int index)
{
    if (index < 0 || index >= size())
        return;
    if (m_entries[std::size_t(index)].emergency) {
        endEmergency(u"用户终止");
        return;
    }
    removeAt(index, PlayOutcome::userStopped, loggedPath(m_entries[std::size_t(index)]), {});
    settleOverlaps();
}

void PlayQueue::stopAllPlaying(PlayOutcome outcome)
{
    for (;;) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [](const Entry& entry) { return entry.request.playing != 0; });
        if (it == m_entries.end())
            break;
        const int index = int(it - m_entries.begin());
        if (it->emergency && outcome == PlayOutcome::userStopped) {
            removeAt(index, PlayOutcome::emergencyEnded, it->request.contentPath, u"用户终止");
            continue;
        }
        const std::u16string path = it->request.graph && !it->inChime ? it->request.graph->filePath() : it->request.contentPath;
        removeAt(index, outcome, path, {});
    }
    settleOverlaps();
}

int PlayQueue::indexOfGraph(GraphId graph) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [graph](const Entry& entry) {
        return entry.graphId == graph && entry.request.graph;
    });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

void PlayQueue::onGraphReport(GraphId graph, const AudioResult& result)
{
    handleGraphReport(graph, result);
    settleOverlaps();
}

void PlayQueue::handleGraphReport(GraphId graph, const AudioResult& result)
{
    if (m_prepared && graph == m_prepared->entry.graphId && m_prepared->entry.request.graph) {
        onPreparedReport(result);
        return;
    }
    // A report of a graph already released finds no request and is dropped.
    const int index = graph == 0 ? -1 : indexOfGraph(graph);
    if (index < 0)
        return;
    Entry& entry = m_entries[std::size_t(index)];
    if (!result.ok() && entry.inChime) {
        // A chime that does not build or breaks off gives way to the content.
        leaveChime(index);
        return;
    }
    switch (entry.step) {
    case GraphStep::none:
        return;
    case GraphStep::fixedChain:
        if (!result.ok()) {
            // The failure of the first chain is not reported: the alternate one may take the file.
            entry.step = GraphStep::tolerantChain;
            entry.request.graph->buildAlternate(entry.file, this, entry.graphId);
            return;
        }
        runBuiltGraph(index);
        return;
    case GraphStep::tolerantChain:
        if (!result.ok()) {
            removeAt(index, PlayOutcome::playFailed, entry.request.graph->filePath(), errorText(result));
            return;
        }
        runBuiltGraph(index);
        return;
    case GraphStep::running:
        if (!result.ok())
            removeAt(index, PlayOutcome::playError, entry.request.graph->filePath(), errorText(result));
        return;
    }
}

void PlayQueue::applyVolume(int volume)
{
    for (Entry& entry : m_entries) {
        if (entry.request.playing && entry.request.graph && !entry.emergency)
            entry.request.graph->setVolume(volume);
    }
    // A prepared graph prerolls again at the new volume before its minute.
    if (m_prepared && m_prepared->entry.request.graph)
        m_prepared->entry.request.graph->setVolume(volume);
}

void PlayQueue::releaseGraph(Entry& entry)
{
    // The graph leaves the entry before it is stopped, so that nothing it does on the way
    // out can find the request through its identity.
    std::unique_ptr<AudioGraph> graph = std::move(entry.request.graph);
    const bool ran = entry.step == GraphStep::running;
    entry.graphId = 0;
    entry.step = GraphStep::none;
    if (!graph)
        return;
    if (ran)
        graph->stop();
    graph->teardown();
}

void PlayQueue::removeAt(int index, PlayOutcome outcome, const std::u16string& path, const std::u16string& detail)
{
    // The message values are taken before the graph goes: `path` may be its file path.
    const std::u16string planName = m_entries[std::size_t(index)].request.planName;
    const std::u16string loggedPath = path;
    std::u16string loggedDetail = detail;
    // A bell that ran out its limit in the broadcast's silence was not heard to the end.
    if (outcome == PlayOutcome::completed && !m_entries[std::size_t(index)].emergency && emergencyOn()) {
        outcome = PlayOutcome::preempted;
        loggedDetail = kEmergencyName;
    }

    releaseGraph(m_entries[std::size_t(index)]);
    m_entries.erase(m_entries.begin() + index);
    if (m_view)
        m_view->removeRow(index);
    m_log.logOutcome(outcome, planName, loggedPath, loggedDetail);
}

int PlayQueue::volumeFor(const Entry& entry) const
{
    if (entry.emergency)
        return kFullVolume; // heard whatever the volume or muting
    return m_volume ? m_volume() : kFullVolume;
}

int PlayQueue::emergencyIndex() const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.emergency; });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

std::u16string PlayQueue::emergencyContent() const
{
    const int index = emergencyIndex();
    return index < 0 ? std::u16string() : m_entries[std::size_t(index)].request.contentPath;
}

int PlayQueue::duckFor(int index) const
{
    const Entry& entry = m_entries[std::size_t(index)];
    if (entry.emergency)
        return 0;
    if (emergencyOn())
        return kSilentVolume;
    const PlanSound::PlayClass own = classOf(entry.request, false);
    int duck = 0;
    for (int other = 0; other < size(); ++other) {
        const Entry& ducker = m_entries[std::size_t(other)];
        if (other == index || !ducker.request.playing || ducker.request.sound.overlap != PlanSound::Overlap::duck)
            continue;
        // Two duckers at once: the deeper one holds, they do not add up.
        if (own <= ducker.request.sound.playClass)
            duck = std::min(duck, -100 * ducker.request.sound.overlapValue);
    }
    return duck;
}

bool PlayQueue::mustWait(int index) const
{
    const Entry& entry = m_entries[std::size_t(index)];
    if (entry.request.sound.overlap != PlanSound::Overlap::wait)
        return false;
    const PlanSound::PlayClass own = classOf(entry.request, entry.emergency);
    for (int other = 0; other < size(); ++other) {
        const Entry& sounding = m_entries[std::size_t(other)];
        if (other != index && isSounding(sounding.request, sounding.step != GraphStep::none)
            && classOf(sounding.request, sounding.emergency) >= own)
            return true;
    }
    return false;
}

void PlayQueue::settleOverlaps()
{
    for (int index = 0; index < size(); ++index) {
        Entry& preempting = m_entries[std::size_t(index)];
        if (!preempting.preemptsPending)
            continue;
        preempting.preemptsPending = false;
        const PlanSound::PlayClass own = classOf(preempting.request, preempting.emergency);
        const std::u16string by = preempting.request.planName;
        for (int other = 0; other < size();) {
            Entry& ended = m_entries[std::size_t(other)];
            if (other == index || ended.emergency || !isSounding(ended.request, ended.step != GraphStep::none)
                || classOf(ended.request, false) > own) {
                ++other;
                continue;
            }
            removeAt(other, PlayOutcome::preempted, loggedPath(ended), by);
            if (other < index)
                --index;
        }
    }
    const bool emergency = emergencyOn();
    for (int index = 0; index < size(); ++index) {
        Entry& entry = m_entries[std::size_t(index)];
        if (!entry.request.graph)
            continue;
        const int duck = duckFor(index);
        if (duck == entry.graphDuck)
            continue;
        entry.request.graph->setDuck(duck, emergency && duck == kSilentVolume ? kEmergencyRampMs : kDuckRampMs);
        entry.graphDuck = duck;
    }
}

std::u16string PlayQueue::startEmergency(const std::u16string& file, const std::u16string& by)
{
    if (emergencyOn())
        return u"紧急广播已在进行中：" + emergencyContent();
    if (!isContent(file))
        return u"找不到播放内容：" + file;
    Entry entry;
    entry.emergency = true;
    entry.queuedTime = m_clock.localTime();
    entry.request.planName = std::u16string(kEmergencyName);
    entry.request.contentPath = file;
    std::error_code error;
    entry.request.isFolder = std::filesystem::is_directory(toPath(file), error);
    m_entries.push_back(std::move(entry));
    if (m_view)
        m_view->appendRow(m_entries.back().request.planName, file, false);
    m_log.logOutcome(PlayOutcome::emergencyStarted, std::u16string(kEmergencyName), file, by);
    // The others fall silent at once, not when the broadcast has built.
    settleOverlaps();
    // It starts now, not at the next tick.
    startAt(size() - 1);
    settleOverlaps();
    return {};
}

bool PlayQueue::endEmergency(const std::u16string& by)
{
    const int index = emergencyIndex();
    if (index < 0)
        return false;
    removeAt(index, PlayOutcome::emergencyEnded, m_entries[std::size_t(index)].request.contentPath, by);
    settleOverlaps();
    return true;
}

} // namespace sonavell
