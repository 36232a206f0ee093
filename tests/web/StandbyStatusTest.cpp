// The console's status page names the standby group's leader, since when it leads and what
// this player does, from the player's own view; a player without a group shows nothing of it.

#include "Pages.h"
#include "web/ContextConsole.h"

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "FixedRandom.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace sonavell::test {
namespace {

TEST(StandbyStatusTest, theStatusPageShowsTheLeadOnlyWhereThePlayerHasAGroup)
{
    TempHome home;
    FakeClock clock;
    FakeAudioGraphFactory audio {&clock};
    FixedRandom random;
    AppContext context {AppPaths {home.root() / "plans", home.root() / "settings"}, clock, audio, random};
    web::ContextConsole console {context};
    EXPECT_TRUE(console.snapshot()->standby().isEmpty());

    const QStringList waiting {"building-a", "2027-03-01T07:59:52", "building-<b>", "standing by"};
    console.setStandbyStatus([&] { return waiting; });
    EXPECT_EQ(console.snapshot()->standby(), waiting);

    web::PageFrame frame;
    const QByteArray page = web::statusPage(frame, {}, {}, {}, {}, console.snapshot()->standby());
    EXPECT_TRUE(page.contains("<section id=\"standby\">"));
    EXPECT_TRUE(page.contains("<td>building-a</td>"));
    EXPECT_TRUE(page.contains("2027-03-01T07:59:52"));
    EXPECT_TRUE(page.contains("building-&lt;b&gt;：本机待命，不打铃"));

    frame.language = web::Language::english;
    const QByteArray leading = web::statusPage(frame, {}, {}, {}, {}, {"", "", "building-a", "leading"});
    EXPECT_TRUE(leading.contains("<td>none</td>"));
    EXPECT_TRUE(leading.contains("building-a：leads and rings the bells"));
    EXPECT_FALSE(web::statusPage(frame, {}, {}, {}, {}).contains("id=\"standby\""));
}

} // namespace
} // namespace sonavell::test
