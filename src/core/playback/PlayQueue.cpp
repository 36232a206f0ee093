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
}

void PlayQueue::enqueue(PlayRequest request)
{
    Entry entry;
    entry.request = std::move(request);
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
    // At most one request changes state per tick: the first one that starts, moves on to
    // its next file or ends. The requests behind it wait for the next tick.
    for (int i = 0; i < size(); ++i) {
        Entry& entry = m_entries[std::size_t(i)];
        PlayRequest& request = entry.request;
        if (!request.playing) {
            startAt(i);
            return;
        }
        if (m_view)
            m_view->setProgress(i, progressText(request));

        if (!request.limitByCount && secondsBetween(m_clock.localTime(), request.startTime) > request.limitValue) {
            completeAt(i);
            return;
        }
        if (request.graph && request.graph->isFinished()) {
            if (request.limitByCount && request.playCount + 1 >= request.limitValue)
                completeAt(i);
            else
                advanceAt(i);
            return;
        }
    }
}

std::u16string PlayQueue::resolveFile(PlayRequest& request)
{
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

bool PlayQueue::startGraph(int index, const std::u16string& file)
{
    Entry& entry = m_entries[std::size_t(index)];
    entry.request.graph = m_factory.createGraph();
    entry.graphId = m_nextGraphId++;
    entry.graphRan = false;
    AudioGraph& graph = *entry.request.graph;

    AudioResult result = graph.buildEither(file, this, WM_PLANGRAPHNOTIFY, entry.graphId);
    if (result.ok()) {
        graph.setVolume(m_volume ? m_volume() : kFullVolume);
        result = graph.run();
        entry.graphRan = result.ok();
    }
    if (!result.ok()) {
        // A graph that never ran is torn down without a stop.
        entry.graphRan = false;
        removeAt(index, PlayOutcome::playFailed, graph.filePath(), errorText(result));
        return false;
    }
    return true;
}

void PlayQueue::startAt(int index)
{
    PlayRequest& request = m_entries[std::size_t(index)].request;
    const std::u16string file = resolveFile(request);
    if (!isContent(file)) {
        removeAt(index, PlayOutcome::contentNotFound, request.contentPath, {});
        return;
    }
    if (!startGraph(index, file))
        return;
    PlayRequest& started = m_entries[std::size_t(index)].request;
    started.playing = 1;
    started.startTime = m_clock.localTime();
}

void PlayQueue::advanceAt(int index)
{
    Entry& entry = m_entries[std::size_t(index)];
    releaseGraph(entry);

    const std::u16string file = resolveFile(entry.request);
    if (!isContent(file)) {
        removeAt(index, PlayOutcome::contentNotFound, entry.request.contentPath, {});
        return;
    }
    if (!startGraph(index, file))
        return;
    // The seconds limit runs across all files of a request: startTime stays.
    m_entries[std::size_t(index)].request.playCount += 1;
}

void PlayQueue::completeAt(int index)
{
    const PlayRequest& request = m_entries[std::size_t(index)].request;
    removeAt(index, PlayOutcome::completed, request.contentPath, limitText(request));
}

void PlayQueue::stopAt(int index)
{
    if (index < 0 || index >= size())
        return;
    const PlayRequest& request = m_entries[std::size_t(index)].request;
    const std::u16string path = request.playing && request.graph ? request.graph->filePath() : request.contentPath;
    removeAt(index, PlayOutcome::userStopped, path, {});
}

void PlayQueue::stopAllPlaying(PlayOutcome outcome)
{
    for (;;) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [](const Entry& entry) { return entry.request.playing != 0; });
        if (it == m_entries.end())
            return;
        const int index = int(it - m_entries.begin());
        const std::u16string path = it->request.graph ? it->request.graph->filePath() : it->request.contentPath;
        removeAt(index, outcome, path, {});
    }
}

void PlayQueue::onGraphNotify(int message, std::uint64_t instance)
{
    if (message != WM_PLANGRAPHNOTIFY || instance == 0)
        return;
    // A notification from a graph already torn down finds no request and is dropped.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [instance](const Entry& entry) {
        return entry.graphId == instance && entry.request.graph;
    });
    if (it == m_entries.end())
        return;
    const AbortEvent event = it->request.graph->takeAbortEvent();
    if (!event.found)
        return;
    // The drain may wait; look the request up again rather than trust a position.
    const auto current = std::find_if(m_entries.begin(), m_entries.end(), [instance](const Entry& entry) {
        return entry.graphId == instance && entry.request.graph;
    });
    if (current == m_entries.end())
        return;
    removeAt(int(current - m_entries.begin()), PlayOutcome::playError, current->request.graph->filePath(),
             errorText(event.error));
}

void PlayQueue::applyVolume(int volume)
{
    for (Entry& entry : m_entries) {
        if (entry.request.playing && entry.request.graph)
            entry.request.graph->setVolume(volume);
    }
}

void PlayQueue::releaseGraph(Entry& entry)
{
    // The graph leaves the entry before it is stopped, so that nothing it does on the way
    // out can find the request through its identity.
    std::unique_ptr<AudioGraph> graph = std::move(entry.request.graph);
    const bool ran = entry.graphRan;
    entry.graphId = 0;
    entry.graphRan = false;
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
    const std::u16string loggedDetail = detail;

    releaseGraph(m_entries[std::size_t(index)]);
    m_entries.erase(m_entries.begin() + index);
    if (m_view)
        m_view->removeRow(index);
    m_log.logOutcome(outcome, planName, loggedPath, loggedDetail);
}

} // namespace sonavell
