/*
 * Checks how names are ordered under given locales and how the locale is chosen from the
 * environment. Most orderings go through sorted(), which runs the stable sort with an explicit
 * collator and returns UTF-8 so that failures print readably. The last test changes process-wide
 * variables and must put them back for the tests that follow.
 */
#include "plans/NameCollation.h"

#include "text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace sonavell {
namespace {

std::vector<std::string> sorted(std::vector<std::u16string> names, const NameCollator& collator)
{
    stableSortByName(names, [](const std::u16string& name) { return std::u16string_view(name); }, collator);
    std::vector<std::string> out;
    for (const auto& name : names)
        out.push_back(toUtf8(name));
    return out;
}

TEST(NameCollation, CaseIgnoredAccentsKeptEqualNamesKeepTheirOrder)
{
    // The C locale of the test environment maps to the root order, not to ICU's en_US_POSIX.
    for (const char* locale : {"C", "POSIX", "C.UTF-8", "", "en_US.UTF-8", "de_DE@euro"}) {
        const NameCollator collator(locale);
        // "bell" and "Bell" compare equal, so only the stability of the sort keeps "bell" first,
        // as it was in the input.
        EXPECT_EQ(sorted({u"bell", u"Alarm", u"Bell"}, collator), (std::vector<std::string> {"Alarm", "bell", "Bell"}))
            << locale;
        EXPECT_EQ(collator.compare(u"BELL", u"bell"), 0) << locale;
        EXPECT_NE(collator.compare(u"resume", u"résumé"), 0) << locale;
        EXPECT_LT(collator.compare(u"resume", u"résumé"), 0) << locale;
        // String sort: the hyphen counts as a symbol, so "co-op" is not "coop".
        EXPECT_NE(collator.compare(u"co-op", u"coop"), 0) << locale;
        EXPECT_LT(collator.compare(u"a", u"ab"), 0) << locale;
    }
}

TEST(NameCollation, ChineseSortsByPinyin)
{
    const NameCollator collator("zh_CN.UTF-8");
    EXPECT_EQ(sorted({u"上海", u"北京", u"广州"}, collator), (std::vector<std::string> {"北京", "广州", "上海"}));
}

TEST(NameCollation, UserDefaultIsTheCollatorOfTheEnvironment)
{
    // The tests run with LANG=C.UTF-8 and no LC_ALL.
    EXPECT_EQ(compareNames(u"Bell", u"bell"), 0);
    EXPECT_LT(compareNames(u"Alarm", u"bell"), 0);
    // Equal addresses show that one shared collator is handed out instead of a new one per call.
    EXPECT_EQ(&NameCollator::userDefault(), &NameCollator::userDefault());

    struct Saved {
        const char* name;
        // The value is copied because a later setenv may invalidate the pointer from getenv. The
        // optional keeps "unset" apart from "set to nothing", which have to be restored
        // differently.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        unsetenv(name);
    }
    // From here the variables are added from the weakest to the strongest, LANG, LC_COLLATE,
    // LC_ALL, so each step shows the new one overriding those before it.
    EXPECT_EQ(collationLocaleName(), "C");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(collationLocaleName(), "de_DE.UTF-8");
    setenv("LC_COLLATE", "zh_CN.UTF-8", 1);
    EXPECT_EQ(collationLocaleName(), "zh_CN.UTF-8");
    setenv("LC_ALL", "", 1); // set but empty counts as unset
    EXPECT_EQ(collationLocaleName(), "zh_CN.UTF-8");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(collationLocaleName(), "fr_FR.UTF-8");
    // The checks above use EXPECT, which does not leave the function, so this restore runs even
    // after a failed one.
    for (const Saved& s : saved) {
        if (s.value)
            setenv(s.name, s.value->c_str(), 1);
        else
            unsetenv(s.name);
    }
}

} // namespace
} // namespace sonavell
