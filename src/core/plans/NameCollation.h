#pragma once
// The order of names and file names: the collation of the user's locale with case ignored and
// accents kept, string-sort rules (hyphens and apostrophes count like other symbols).

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

class NameCollator {
public:
    // A locale named as in LANG ("zh_CN.UTF-8", "de_DE@euro", "en_US"). "C", "POSIX" and the
    // empty name mean the root order: the C locale's own order puts every capital first.
    explicit NameCollator(std::string_view localeName);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    // Negative, zero or positive as a sorts before, with or after b.
    int compare(std::u16string_view a, std::u16string_view b) const;

    // The collator of the user's locale, made once on first use.
    static const NameCollator& userDefault();

private:
    struct Icu;
    std::unique_ptr<Icu> m_icu;
};

// The locale that names are sorted by: LC_ALL, else LC_COLLATE, else LANG; "C" when none is set.
std::string collationLocaleName();

// NameCollator::userDefault().compare(a, b).
int compareNames(std::u16string_view a, std::u16string_view b);

// Stable sort by the names that nameOf gives (anything a u16string_view is made from).
template <class Item, class NameOf>
void stableSortByName(std::vector<Item>& items, NameOf nameOf,
                      const NameCollator& collator = NameCollator::userDefault())
{
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return collator.compare(nameOf(a), nameOf(b)) < 0;
    });
}

} // namespace sonavell
