/*
 * Answers a postcode query from B+ tree index files alone and hands back town records. For each
 * file the postcode is normalised, the first matching key is found, and entries are read onward
 * from there while they keep that postcode. House-number narrowing works on the one list shared by
 * the files, so a later file can also thin out what earlier ones gave. Duplicates go last, once
 * the list is complete.
 */
#include "kernel/layers/builtin/PostcodeLookup.h"

#include "kernel/geoquery/HouseNumber.h"
#include "kernel/geoquery/PostcodeTree.h"
#include "kernel/geoquery/StreetAddress.h"
#include "platform/base/Utf.h"
#include "platform/fs/NativePath.h"

#include <algorithm>

namespace builtinlayers {

namespace {

// Counted in bytes of the UTF-8 key, since the cut comes after the conversion from UTF-16.
constexpr size_t kPostcodeChars = 10;
constexpr int16_t kPostcodeFlags = static_cast<int16_t>(0x8000);

// The entry keeps street name and house number in one text, so it is split here;
// NarrowByHouseNumber later reads the number part as a range.
TownRecord FromIndex(const geoquery::CExtPlzIdx2& entry) {
    TownRecord record;
    record.m_x = entry.X();
    record.m_y = entry.Y();
    record.m_town.Set(platform::base::Utf8ToUtf16(entry.Town()));
    record.m_district.Set(platform::base::Utf8ToUtf16(entry.TownPart()));
    const std::u16string postcode = platform::base::Utf8ToUtf16(entry.Postcode());
    record.m_postcode.Set(postcode);
    record.m_postcodeCopy.Set(postcode);
    record.m_countryCode = static_cast<uint16_t>(entry.Country());
    record.m_objectType = 20;
    record.m_category = 1;
    std::u16string street;
    std::u16string houseNumber;
    geoquery::SplitStreetAndHouseNumber(platform::base::Utf8ToUtf16(entry.Street()), &street,
                                        &houseNumber, nullptr);
    record.m_street.Set(street);
    record.m_houseNumber.Set(houseNumber);
    record.m_flags = kPostcodeFlags;
    return record;
}

// A negative odd number is neither odd nor even here, because -1 % 2 is -1 in C++. A bound still
// at its start value -1 therefore fails the test, and such a record or query number never matches.
// {1, 9, 5, 5} passes, {1, 10, 5, 5} does not.
bool SameParity(std::initializer_list<int32_t> numbers) {
    const auto odd = [](int32_t n) { return n % 2 == 1; };
    const auto even = [](int32_t n) { return n % 2 == 0; };
    return std::all_of(numbers.begin(), numbers.end(), odd) ||
           std::all_of(numbers.begin(), numbers.end(), even);
}

// Keeps the one record whose house-number range holds the number, when exactly one does.
void NarrowByHouseNumber(std::vector<TownRecord>& results, const std::u16string& street,
                         const std::u16string& houseNumber) {
    std::u16string number = houseNumber;
    if (number.empty() && !street.empty()) {
        std::u16string streetName;
        geoquery::SplitStreetAndHouseNumber(street, &streetName, &number, nullptr);
    }
    if (number.empty() || results.size() <= 1) {
        return;
    }
    int32_t first = -1;
    int32_t last = -1;
    geoquery::HouseNumberRange(number, &first, &last);
    size_t candidate = results.size();
    int candidates = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        int32_t low = -1;
        int32_t high = -1;
        geoquery::HouseNumberRange(results[i].m_houseNumber.View(), &low, &high);
        if (low <= first && last <= high && SameParity({low, high, first, last})) {
            candidate = i;
            ++candidates;
        }
    }
    if (candidates == 1) {
        // Copied out first: assign must not be given a reference to an element of the vector it
        // overwrites.
        TownRecord only = results[candidate];
        results.assign(1, only);
    }
}

// The position is not compared, so entries of one address at different points count as duplicates.
bool SameAddress(const TownRecord& a, const TownRecord& b) {
    return a.m_countryCode == b.m_countryCode && a.m_postcode.View() == b.m_postcode.View() &&
           a.m_town.View() == b.m_town.View() && a.m_district.View() == b.m_district.View() &&
           a.m_street.View() == b.m_street.View() &&
           a.m_houseNumber.View() == b.m_houseNumber.View();
}

} // namespace

// The steps depend on the length left by the step before. "W1 1AA" has 6 characters with a blank
// at index 2 and becomes "W1  1AA"; that 7-character form is let through the pair merging
// untouched, so normalising twice changes nothing. "AB12 3CD" becomes "AB123CD" and "1234 AB"
// becomes "1234AB", while "W1A 1AA" stays as it is.
std::u16string NormalisePostcode(std::u16string postcode) {
    if (!(postcode.size() == 7 && postcode[2] == u' ' && postcode[3] == u' ')) {
        std::u16string single;
        for (size_t i = 0; i < postcode.size(); ++i) {
            single += postcode[i];
            if (postcode[i] == u' ' && i + 1 < postcode.size() && postcode[i + 1] == u' ') {
                ++i;
            }
        }
        postcode = single;
    }
    const auto removeBlanks = [&postcode] { std::erase(postcode, u' '); };
    if (postcode.size() == 8 && postcode[4] == u' ') {
        removeBlanks();
    }
    if (postcode.size() == 6 && postcode[2] == u' ') {
        postcode.insert(2, 1, u' ');
    }
    if (postcode.size() == 7 && postcode[4] == u' ') {
        removeBlanks();
    }
    return postcode;
}

bool ExtendedPostcodeLookup(std::vector<TownRecord>& results,
                            const std::vector<std::u16string>& indexFiles,
                            const std::u16string& postcode, const std::u16string& street,
                            const std::u16string& houseNumber) {
    results.clear();
    if (indexFiles.empty() || postcode.empty()) {
        return false;
    }
    bool found = false;
    for (const std::u16string& file : indexFiles) {
        geoquery::BplusTree2<geoquery::CExtPlzIdx2> tree;
        try {
            if (tree.Open(platform::fs::NativePath(file), 1, true) != 1) {
                continue;
            }
            const std::u16string normalised = NormalisePostcode(postcode);
            // The length tested is that of the normalised text, before the key is cut to
            // kPostcodeChars.
            if (!tree.HasPostcodeLength(static_cast<int32_t>(normalised.size()))) {
                tree.Close();
                continue;
            }
            std::string key = platform::base::Utf16ToUtf8(normalised);
            key.resize(std::min(key.size(), kPostcodeChars));
            geoquery::CExtPlzIdx2 entry(key);
            if (tree.Find(entry) != 1) {
                tree.Close();
                continue;
            }
            results.push_back(FromIndex(entry));
            // The one entry object carries the key into Find and is then refilled by Next; the
            // first entry with another postcode ends the run.
            while (tree.Next(entry) == 1 && entry.Postcode() == key) {
                results.push_back(FromIndex(entry));
            }
            NarrowByHouseNumber(results, street, houseNumber);
            found = true;
            tree.Close();
        } catch (const geoquery::BplusTree2<geoquery::CExtPlzIdx2>::Exception&) {
            continue;
        }
    }
    // A file that threw part way may have left records in the list. If no file was read
    // successfully they are dropped, so false comes with an empty list.
    if (!found) {
        results.clear();
    }
    for (size_t i = 0; i < results.size(); ++i) {
        for (size_t j = i + 1; j < results.size();) {
            if (SameAddress(results[i], results[j])) {
                // The next record moves into place j, so j advances only when nothing was erased.
                results.erase(results.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    return found;
}

} // namespace builtinlayers
