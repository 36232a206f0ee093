// A symbolic link at any name the program writes (plan files, their temporaries and lock,
// options.ini and its temporary, playLog.txt) is never written through: whatever it points at
// stays as it was, and the write still lands in a plain file of that name.

#include "options/Options.h"
#include "playback/PlayLog.h"
#include "plans/PlanStore.h"

#include "PlanBuilders.h"
#include "FakeClock.h"
#include "PlanFixtures.h"
#include "TempHome.h"
#include "plans/Folders.h"

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::sampleList;
using test::writeFile;

// Each row plants links at the names a write uses, all pointing to one victim, then runs the
// write. It passes when the write reports success, the victim is unchanged and the written name
// holds a plain file.
TEST(LinkSafety, NoWriteFollowsALink)
{
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* label;
        // The paths are functions because planFolder() and settingsFolder() must be asked after
        // the loop has made its TempHome; paths computed while the table is built would belong to
        // another home.
        std::function<std::vector<fs::path>()> links;
        std::function<bool()> write; // true when the write succeeded
        // This differs from the linked name for temporaries and the lock, where the thing to
        // inspect is the data or count file the save finally produces.
        std::function<fs::path()> writtenFile;
    };
    const test::FakeClock clock;
    const auto saveEveryday = [&clock] {
        PlanStore store(planFolder(), clock);
        test::fill(store, sampleList<EverydayPlan>(u"plan", 2));
        return store.save(PlanKind::everyday).ok;
    };
    const auto saveOptions = [] {
        Options options(settingsFolder());
        options.volume = -100;
        return options.save().empty();
    };
    const auto appendLog = [&clock] {
        PlayLog log(settingsFolder() / "playLog.txt", clock);
        log.logOutcome(PlayOutcome::userStopped, u"n", u"/p");
        // There is no result to pass on here, so for the log the checks on the victim and on the
        // written file carry the whole test.
        return true;
    };
    const auto plans = [](const std::string& name) { return [name] { return planFolder() / name; }; };
    const auto settings = [](const std::string& name) { return [name] { return settingsFolder() / name; }; };
    const auto one = [](std::function<fs::path()> path) { return [path] { return std::vector {path()}; }; };
    // Every name a save of this process may give the file's temporary.
    const auto temporaries = [pid](const std::string& file) {
        return [file, pid] {
            std::vector<fs::path> names;
            // The test does not know which serial a save will take, so it occupies 1 to 100. With
            // process id 4321 the first name is everyday_d.4321-1.tmp. Raise the limit if this
            // process ever saves more often than that before these rows run.
            for (int serial = 1; serial <= 100; ++serial)
                names.push_back(planFolder() / (file + "." + pid + "-" + std::to_string(serial) + ".tmp"));
            return names;
        };
    };
    const Case cases[] = {
        {"data file", one(plans("everyday_d")), saveEveryday, plans("everyday_d")},
        {"count file", one(plans("everyday_c")), saveEveryday, plans("everyday_c")},
        {"data temporary", temporaries("everyday_d"), saveEveryday, plans("everyday_d")},
        {"count temporary", temporaries("everyday_c"), saveEveryday, plans("everyday_c")},
        {"lock file", one(plans(".sonavell.lock")), saveEveryday, plans("everyday_d")},
        {"options.ini", one(settings("options.ini")), saveOptions, settings("options.ini")},
        {"options temporary", one(settings("options.ini." + pid + ".tmp")), saveOptions, settings("options.ini")},
        {"play log", one(settings("playLog.txt")), appendLog, settings("playLog.txt")},
    };
    for (const Case& c : cases) {
        // The dangling round catches another failure: opening a link without a target for writing
        // would create the target, and there is no old content to compare.
        for (const bool dangling : {false, true}) {
            test::TempHome home;
            fs::create_directories(planFolder());
            fs::create_directories(settingsFolder());
            const fs::path victim = home.root() / "victim";
            if (!dangling)
                writeFile(victim, "victim");
            for (const fs::path& link : c.links())
                fs::create_symlink(victim, link);

            EXPECT_TRUE(c.write()) << c.label << (dangling ? " (dangling)" : "");
            if (dangling)
                EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << c.label << " created the link's target";
            else
                EXPECT_EQ(readFile(victim), "victim") << c.label;
            // symlink_status does not follow links, so a link still standing at the name fails
            // here even if it leads to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.writtenFile()))) << c.label;
        }
    }
}

} // namespace
} // namespace sonavell
