// Damaged input through the real play queue and real GStreamer graphs: every request, however
// broken its file, ends in exactly one logged outcome, and nothing crashes or hangs.

#include "text/Text.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "gstreamer/GstAudioGraphFactory.h"

#include "FixedRandom.h"
#include "QueuedEventPoster.h"
#include "RecordingViews.h"
#include "TempHome.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Half a second of tone as MP3: untagged from GStreamer's encoder, or as lame writes it,
// with its header frame and ID3 tags.
std::string toneMp3(const fs::path& file, test::Mp3Encoder encoder)
{
    test::ToneMp3 tone;
    tone.frequencyHz = 660;
    tone.seconds = 0.5;
    tone.encoder = encoder;
    // Only the lame variant carries a tag, so the other file starts directly with audio and the
    // test can put tags of its own in front.
    tone.id3v2Tag = encoder == test::Mp3Encoder::lame;
    EXPECT_TRUE(test::writeToneMp3(file, tone)) << "cannot make " << file;
    return test::readFile(file);
}

// The size format of an ID3v2 header: 28 bits in four bytes of seven, the top bit of each clear.
// 200 becomes 0, 0, 1, 72, since 128 + 72 = 200. Higher bits would be lost, so the caller caps the
// value.
std::string syncsafe(std::uint32_t size)
{
    return {char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F), char(size & 0x7F)};
}

// An ID3v2.3 tag with one title frame; `claimedExtra` makes the header claim more bytes than
// follow, `padding` adds real zero bytes.
std::string id3Tag(std::uint32_t padding, std::uint32_t claimedExtra = 0)
{
    // The leading zero byte is the text encoding. It is built separately because a zero inside a
    // literal would end the string there.
    const std::string title = std::string(1, '\0') + "Bell";
    std::string frame = "TIT2";
    const std::uint32_t frameSize = std::uint32_t(title.size());
    // In version 2.3 a frame's size is a plain big-endian number, unlike the syncsafe size of the
    // tag header.
    frame += {char(frameSize >> 24), char(frameSize >> 16), char(frameSize >> 8), char(frameSize)};
    frame += std::string(2, '\0');
    frame += title;
    // Without padding the body is 15 bytes: 4 of name, 4 of size, 2 of flags and 5 of title. With
    // the 10-byte header the tag has 25.
    const std::uint32_t body = std::uint32_t(frame.size()) + padding;
    return "ID3" + std::string{3, 0, 0} + syncsafe(std::min<std::uint32_t>(body + claimedExtra, 0x0FFFFFFF)) + frame +
           std::string(padding, '\0');
}

// What the test does to a file while its request is in the queue.
enum class Action { none, deleteWhilePlaying };

// One request to be made and what is expected of it. The defaults describe a single file, played
// once, for which any one outcome will do.
struct Case {
    std::string kind; // what damage, for the figures
    fs::path path;
    bool isFolder = false;
    int randomOrder = 0;
    int plays = 1;
    Action action = Action::none;
    bool mustComplete = false; // an undamaged file: it has to play to the end
};

// Builds the damaged files and the list of requests for them. All damage is drawn from one
// generator, so a seed gives the same files again as long as the calls keep their order; an extra
// draw in the middle changes everything after it.
class Corpus {
public:
    Corpus(const fs::path& folder, std::uint32_t seed)
        : m_folder(folder)
        , m_random(seed)
    {
        fs::create_directories(folder);
    }

    void add(const std::string& kind, const std::string& bytes, bool mustComplete = false,
             Action action = Action::none)
    {
        // The running index keeps files of the same kind apart.
        const fs::path path = m_folder / (kind + "-" + std::to_string(m_cases.size()) + ".mp3");
        test::writeFile(path, bytes);
        Case c;
        c.kind = kind;
        c.path = path;
        c.action = action;
        c.mustComplete = mustComplete;
        m_cases.push_back(c);
    }
    void addCase(Case c) { m_cases.push_back(std::move(c)); }

    // Zero is handled apart because n - 1 would wrap round to the largest value.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    std::string randomBytes(std::size_t n)
    {
        std::string bytes(n, '\0');
        for (char& b : bytes)
            b = char(below(256));
        return bytes;
    }
    // Works on its own copy, so the source can be used again. Two flips may hit the same bit and
    // cancel out, so flips is an upper bound on the damage.
    std::string flipBits(std::string bytes, int flips)
    {
        for (int i = 0; i < flips && !bytes.empty(); ++i)
            bytes[below(bytes.size())] ^= char(1 << below(8));
        return bytes;
    }

    const std::vector<Case>& cases() const { return m_cases; }
    const fs::path& folder() const { return m_folder; }

private:
    fs::path m_folder;
    std::mt19937 m_random;
    std::vector<Case> m_cases;
};

// Puts the sink into the environment before GStreamer is initialised or a graph is built, and puts
// the previous value back afterwards, so other tests in the same process are not affected.
class BadInputCorpusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A sink that keeps real time and needs no sound server.
        if (const char* old = std::getenv("SONAVELL_AUDIO_SINK"))
            m_oldSink = old;
        setenv("SONAVELL_AUDIO_SINK", "fakesink sync=true", 1);
        GstAudioGraphFactory::initialize();
    }
    void TearDown() override
    {
        if (m_oldSink)
            setenv("SONAVELL_AUDIO_SINK", m_oldSink->c_str(), 1);
        else
            unsetenv("SONAVELL_AUDIO_SINK");
    }

private:
    // Empty when the variable was not set at all, which differs from being set to an empty text:
    // TearDown then removes it.
    std::optional<std::string> m_oldSink;
};

TEST_F(BadInputCorpusTest, EveryRequestEndsInExactlyOneLoggedOutcome)
{
    test::TempHome home;
    // A fixed default makes ordinary runs repeatable. The environment can supply another seed, and
    // the summary at the end prints the one used.
    std::uint32_t seed = 20240304;
    if (const char* text = std::getenv("SONAVELL_CORPUS_SEED"))
        seed = std::uint32_t(std::strtoul(text, nullptr, 10));
    RecordProperty("seed", int(seed));
    Corpus corpus(home.root() / "corpus", seed);

    const std::string tone = toneMp3(home.root() / "seed-untagged.mp3", test::Mp3Encoder::gstreamer);
    const std::string lameTagged = toneMp3(home.root() / "seed-lame.mp3", test::Mp3Encoder::lame);
    // The cuts and flips below need real audio to work on; a missing encoder should fail here and
    // not as a puzzling outcome later.
    ASSERT_GT(tone.size(), 2000u);
    ASSERT_GT(lameTagged.size(), 2000u);
    const std::string tagged = id3Tag(0) + tone;

    corpus.add("good-untagged", tone, true);
    corpus.add("good-tagged", tagged, true);
    corpus.add("good-lame", lameTagged, true);
    // The length drawn is always less than the whole, so at least one byte is missing; it can be
    // 0.
    for (int i = 0; i < 6; ++i)
        corpus.add("lame-truncated", lameTagged.substr(0, corpus.below(lameTagged.size())));
    for (int i = 0; i < 6; ++i)
        corpus.add("lame-bit-flips", corpus.flipBits(lameTagged, 1 + int(corpus.below(200))));
    // Not marked as having to complete, since the file disappears in the middle of playing; one
    // outcome, whichever it is, is enough.
    corpus.add("good-deleted-while-playing", tagged, false, Action::deleteWhilePlaying);
    corpus.add("zero-length", "");
    corpus.add("one-byte", "\xFF");
    for (int i = 0; i < 16; ++i)
        corpus.add("random-bytes", corpus.randomBytes(1 + corpus.below(64 * 1024)));
    for (int i = 0; i < 16; ++i) {
        const std::string& source = i % 2 ? tone : tagged;
        corpus.add("truncated", source.substr(0, corpus.below(source.size())));
    }
    for (int i = 0; i < 16; ++i)
        corpus.add("bit-flips", corpus.flipBits(i % 2 ? tone : tagged, 1 + int(corpus.below(400))));
    for (int i = 0; i < 8; ++i) {
        // A burst of garbage over the middle of the file.
        std::string burst = tagged;
        const std::size_t at = corpus.below(burst.size());
        // The burst has 64 to 2,111 bytes but stops at the end of the file, so the file keeps its
        // length and only its content changes.
        const std::string junk = corpus.randomBytes(std::min(burst.size() - at, 64 + corpus.below(2048)));
        burst.replace(at, junk.size(), junk);
        corpus.add("garbage-burst", burst);
    }
    for (int i = 0; i < 6; ++i) {
        // Frame sync words everywhere: a parser's worst case for resynchronising.
        std::string syncs;
        while (syncs.size() < 16 * 1024)
            syncs += std::string("\xFF\xFB") + char(corpus.below(256)) + char(corpus.below(256));
        // Odd rounds have nothing but false headers; even rounds have real audio after them.
        corpus.add("false-sync", i % 2 ? syncs : syncs + tone);
    }
    corpus.add("junk-then-audio", corpus.randomBytes(5000) + tone);
    corpus.add("audio-then-junk", tone + corpus.randomBytes(20000));
    corpus.add("tag-only", id3Tag(0));
    // With the 15 bytes of body the claim passes the 28 bits a header can hold, so id3Tag caps it
    // at 268,435,455 bytes.
    corpus.add("tag-claims-256MiB", id3Tag(0, 256u * 1024 * 1024) + tone);
    // The claimed end lies beyond the end of the file, so all of the audio seems to belong to the
    // tag.
    corpus.add("tag-claims-past-end", id3Tag(0, std::uint32_t(tone.size()) * 2) + tone);
    // Here the header tells the truth and the zeros really follow, so the audio behind them has to
    // play to the end.
    corpus.add("tag-with-3MiB-padding", id3Tag(3u * 1024 * 1024) + tone, true);
    // Seven bytes are the mark, the version, the flags and the first of four size bytes.
    corpus.add("tag-cut-in-header", id3Tag(0).substr(0, 7));
    corpus.add("two-tags", id3Tag(100) + id3Tag(100) + tone);
    for (int i = 0; i < 8; ++i) {
        // A damaged tag in front of good audio.
        std::string tag = corpus.flipBits(id3Tag(64), 1 + int(corpus.below(8)));
        corpus.add("damaged-tag", tag + tone);
    }
    for (int i = 0; i < 10; ++i) {
        // Good frames cut at random points and spliced together.
        std::string spliced;
        for (int part = 0; part < 4; ++part) {
            const std::size_t from = corpus.below(tone.size());
            // A piece may be empty, and each ends at least one byte before the end of the tone.
            spliced += tone.substr(from, corpus.below(tone.size() - from));
        }
        corpus.add("spliced", spliced);
    }
    for (int i = 0; i < 6; ++i) {
        const std::string text = i % 2 ? "<html><body>not music</body></html>" : "RIFF....WAVEfmt ";
        corpus.add("other-format", text + corpus.randomBytes(corpus.below(4096)));
    }

    // Paths that are not MP3 files at all.
    Case folderAsFile;
    folderAsFile.kind = "folder-named-mp3";
    folderAsFile.path = corpus.folder() / "x.mp3";
    fs::create_directories(folderAsFile.path);
    corpus.addCase(folderAsFile);
    Case fifo;
    fifo.kind = "fifo";
    fifo.path = corpus.folder() / "fifo.mp3";
    // A named pipe without a writer: opening it for reading in the ordinary way would block, which
    // makes it a test for hanging.
    EXPECT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);
    corpus.addCase(fifo);
    Case missing;
    missing.kind = "missing-file";
    missing.path = corpus.folder() / "never-there.mp3";
    corpus.addCase(missing);

    // Folders of damaged files, played in both orders for several files.
    const fs::path damagedFolder = home.root() / "damaged-folder";
    test::writeFile(damagedFolder / "a.mp3", corpus.randomBytes(3000));
    test::writeFile(damagedFolder / "b.mp3", tone.substr(0, tone.size() / 3));
    test::writeFile(damagedFolder / "c.mp3", corpus.flipBits(tagged, 50));
    // A folder with a file's name among the files, to be met while the folder is played.
    fs::create_directories(damagedFolder / "d.mp3");
    for (int order = 0; order < 2; ++order) {
        Case folder;
        folder.kind = order ? "damaged-folder-random" : "damaged-folder-sequential";
        folder.path = damagedFolder;
        folder.isFolder = true;
        folder.randomOrder = order;
        folder.plays = 3;
        corpus.addCase(folder);
    }
    // This case has to stay the last one added, because the check near the end looks up the
    // outcome of the last request.
    Case onlySubFolder;
    onlySubFolder.kind = "folder-with-only-a-folder-named-mp3";
    onlySubFolder.path = home.root() / "only-sub-folder";
    fs::create_directories(onlySubFolder.path / "x.mp3");
    onlySubFolder.isFolder = true;
    corpus.addCase(onlySubFolder);

    const std::vector<Case>& cases = corpus.cases();
    // Guards against a corpus that shrinks unnoticed; the groups above add up to 118 cases.
    ASSERT_GE(cases.size(), 100u);

    // Locals are destroyed in reverse order, so the queue goes first, while the log, views, clock
    // and graphs handed to it still exist.
    test::QueuedEventPoster poster;
    GstAudioGraphFactory graphs(poster);
    SystemClock clock;
    test::RecordingLogView logPane;
    PlayLog log(home.configHome() / "Sonavell" / "playLog.txt", clock);
    log.setView(&logPane);
    test::FixedRandom random({7, 3, 11, 0, 5});
    test::RecordingNowPlayingView pane;
    PlayQueue queue(graphs, log, clock, random, [] { return -2000; });
    queue.setView(&pane);

    // Requests go in batches, the tick runs every 50 ms: fast, but in the same order of
    // events as the program's once-a-second tick.
    constexpr std::size_t kBatch = 10;
    constexpr auto kTickEvery = std::chrono::milliseconds(50);
    constexpr auto kBatchBound = std::chrono::seconds(120);
    std::map<std::u16string, SteadyClock::time_point> enqueuedAt;
    std::map<std::u16string, std::size_t> caseOfName;
    std::set<std::u16string> deleted;
    // The first log row not yet looked at; it runs on across the batches, so each row is timed
    // once.
    std::size_t rowsSeen = 0;
    SteadyClock::duration longest {};

    for (std::size_t first = 0; first < cases.size(); first += kBatch) {
        for (std::size_t i = first; i < std::min(cases.size(), first + kBatch); ++i) {
            const Case& c = cases[i];
            PlayRequest request;
            // The name identifies the request in the log: case 7 is r007. It is four characters
            // long up to 999 cases, and the extraction from the message relies on that.
            request.planName = u"r" + decimalPadded(std::int64_t(i), 3);
            request.isFolder = c.isFolder;
            request.contentPath = fromPath(c.path);
            request.limitByCount = 1;
            request.limitValue = c.plays;
            request.randomOrder = c.randomOrder;
            // Both records are made before the request is moved away, and the clock starts before
            // enqueue so that its own time counts.
            enqueuedAt[request.planName] = SteadyClock::now();
            caseOfName[request.planName] = i;
            queue.enqueue(std::move(request));
        }
        const auto deadline = SteadyClock::now() + kBatchBound;
        auto nextTick = SteadyClock::now();
        // This thread does the work of the program's event loop: it runs posted tasks, ticks the
        // queue, then looks at the results. The deadline turns a hang into a failure.
        while (queue.size() > 0 && SteadyClock::now() < deadline) {
            poster.drainWithin(std::chrono::milliseconds(10));
            if (SteadyClock::now() >= nextTick) {
                queue.tick();
                nextTick = SteadyClock::now() + kTickEvery;
            }
            for (int k = 0; k < queue.size(); ++k) {
                const PlayRequest& r = queue.at(k);
                const Case& c = cases[caseOfName[r.planName]];
                // Waits until the request is playing; deleted earlier, the file would only be one
                // more missing file. The set keeps the removal to one time.
                if (c.action == Action::deleteWhilePlaying && r.playing && !deleted.count(r.planName)) {
                    fs::remove(c.path);
                    deleted.insert(r.planName);
                }
            }
            for (; rowsSeen < logPane.appended.size(); ++rowsSeen) {
                const std::u16string& message = logPane.appended[rowsSeen].message;
                const std::u16string name = message.substr(3, 4); // after "名称："
                if (enqueuedAt.count(name))
                    longest = std::max(longest, SteadyClock::now() - enqueuedAt[name]);
            }
        }
        // Names the kinds still waiting, so that a failure shows which damage caused the hang.
        std::string left;
        for (int k = 0; k < queue.size(); ++k)
            left += " " + cases[caseOfName[queue.at(k).planName]].kind;
        ASSERT_EQ(queue.size(), 0) << "requests still queued after " << kBatchBound.count() << " s:" << left;
        EXPECT_TRUE(pane.rows.empty());
    }
    poster.drainWithin(std::chrono::milliseconds(100)); // late reports find nothing
    EXPECT_EQ(queue.size(), 0);

    // Exactly one outcome per request.
    std::map<std::u16string, std::vector<std::u16string>> outcomes;
    for (const test::LogRow& row : logPane.appended) {
        // Three characters of prefix and four of name, the least that the extraction below needs.
        ASSERT_GE(row.message.size(), 7u);
        outcomes[row.message.substr(3, 4)].push_back(row.category);
    }
    std::map<std::string, int> figures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"r" + decimalPadded(std::int64_t(i), 3);
        // A request that was never logged gets an empty list here, so the next check reports it as
        // ended 0 times.
        const std::vector<std::u16string>& ended = outcomes[name];
        ASSERT_EQ(ended.size(), 1u) << cases[i].kind << " " << cases[i].path << " ended " << ended.size() << " times";
        EXPECT_FALSE(ended[0].empty());
        if (cases[i].mustComplete) {
            EXPECT_EQ(toUtf8(ended[0]), "成功完成") << cases[i].kind;
        }
        ++figures[toUtf8(ended[0])];
    }
    // Every case has an entry by now, so equal sizes mean that no row carried an unknown name.
    EXPECT_EQ(outcomes.size(), cases.size());
    // The last request is the folder that holds only a folder named like an MP3: it must count as
    // having nothing to play.
    EXPECT_EQ(toUtf8(outcomes[u"r" + decimalPadded(std::int64_t(cases.size() - 1), 3)][0]), "找不到播放内容");

    std::string summary;
    for (const auto& [category, count] : figures)
        summary += category + " " + std::to_string(count) + "; ";
    // The tally is for the reader only; apart from the good files and the last case, the test does
    // not fix which outcome a kind of damage gets.
    std::cout << "[ corpus ] " << cases.size() << " requests, seed " << seed << ": " << summary
              << "longest from queueing to its outcome "
              << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms\n";
}

} // namespace
} // namespace sonavell
