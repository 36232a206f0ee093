#include "plans/NameCollation.h"

#include "text/Text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdlib>

namespace sonavell {

struct NameCollator::Icu {
    std::unique_ptr<icu::Collator> collator;
};

namespace {

icu::Locale collationLocale(std::string_view name)
{
    // "zh_CN.UTF-8@pinyin" -> "zh_CN": the code set and modifier mean nothing to ICU here.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return icu::Locale::getRoot();
    icu::Locale locale(std::string(name).c_str());
    // ICU's own reading of the C locale, where capitals sort before all small letters.
    if (locale.isBogus() || std::string_view(locale.getName()) == "en_US_POSIX")
        return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    // Secondary strength: case is ignored, accents still count.
    collator->setStrength(icu::Collator::SECONDARY);
    // String sort: punctuation is compared, never skipped as in word sort.
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    if (U_FAILURE(status))
        return nullptr;
    return collator;
}

} // namespace

NameCollator::NameCollator(std::string_view localeName)
    : m_icu(std::make_unique<Icu>())
{
    m_icu->collator = makeCollator(collationLocale(localeName));
    if (!m_icu->collator)
        m_icu->collator = makeCollator(icu::Locale::getRoot());
}

NameCollator::~NameCollator() = default;

int NameCollator::compare(std::u16string_view a, std::u16string_view b) const
{
    if (m_icu->collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = m_icu->collator->compare(a.data(), std::int32_t(a.size()), b.data(),
                                                                 std::int32_t(b.size()), status);
        if (U_SUCCESS(status))
            return result;
    }
    // Without ICU data: code units, ASCII case ignored.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = foldAsciiCase(a[i]);
        const char16_t y = foldAsciiCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const NameCollator& NameCollator::userDefault()
{
    static const NameCollator collator(collationLocaleName());
    return collator;
}

std::string collationLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

int compareNames(std::u16string_view a, std::u16string_view b)
{
    return NameCollator::userDefault().compare(a, b);
}

} // namespace sonavell
