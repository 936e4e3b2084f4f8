#include "kernel/geoquery/ExtendedPostcodeLookup.h"

#include "kernel/geoquery/HouseNumber.h"
#include "kernel/geoquery/PostcodeTree.h"
#include "kernel/geoquery/StreetAddress.h"
#include "platform/base/Utf.h"

#include <cstddef>
#include <exception>

namespace geoquery {

namespace {

constexpr int16_t kExtendedPostcodeFlags = static_cast<int16_t>(0x8000);
constexpr size_t kMaxTextCharacters = 40;
constexpr size_t kMaxPostcodeCharacters = 10;
constexpr size_t kMaxKeyBytes = 11;

bool BlankAt(std::u16string_view text, size_t at) {
    return at < text.size() && text[at] == u' ';
}

void RemoveBlanks(std::u16string& text) {
    std::erase(text, u' ');
}

std::u16string Cut(std::string_view utf8, size_t characters) {
    std::u16string text = platform::base::Utf8ToUtf16(utf8);
    if (text.size() > characters) {
        text.resize(characters);
    }
    return text;
}

CLocatingResultRecord RecordOf(const CExtPlzIdx2& entry) {
    CLocatingResultRecord record;
    record.m_handle = 0;
    record.m_x = entry.X();
    record.m_y = entry.Y();
    record.m_city.Set(Cut(entry.Town(), kMaxTextCharacters));
    record.m_city2.Set(Cut(entry.TownPart(), kMaxTextCharacters));
    record.m_postalCode.Set(Cut(entry.Postcode(), kMaxPostcodeCharacters));
    record.m_countryCode = entry.Country();
    std::u16string street;
    std::u16string number;
    int32_t position = hnpNone;
    SplitStreetAndHouseNumber(Cut(entry.Street(), kMaxTextCharacters), &street, &number, &position);
    record.m_street.Set(street);
    record.m_houseNr.Set(number);
    record.m_searchFlags = kExtendedPostcodeFlags;
    return record;
}

bool SameParity(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t p = a & 1;
    return (b & 1) == p && (c & 1) == p && (d & 1) == p;
}

// Keeps the one row whose range holds the number on the number's side; several or none leave
// the rows alone.
void KeepTheRowOfTheNumber(std::vector<CLocatingResultRecord>& results,
                           std::u16string_view houseNumber) {
    if (houseNumber.empty() || results.size() <= 1) {
        return;
    }
    int32_t inLow = -1;
    int32_t inHigh = -1;
    HouseNumberRange(houseNumber, &inLow, &inHigh);
    size_t matches = 0;
    size_t match = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        int32_t low = -1;
        int32_t high = -1;
        HouseNumberRange(results[i].m_houseNr.View(), &low, &high);
        if (low <= inLow && inHigh <= high && SameParity(low, high, inLow, inHigh)) {
            ++matches;
            match = i;
        }
    }
    if (matches == 1) {
        CLocatingResultRecord kept = results[match];
        results.assign(1, kept);
    }
}

bool SameRow(const CLocatingResultRecord& a, const CLocatingResultRecord& b) {
    return a.m_countryCode == b.m_countryCode && a.m_postalCode.View() == b.m_postalCode.View() &&
           a.m_city.View() == b.m_city.View() && a.m_city2.View() == b.m_city2.View() &&
           a.m_street.View() == b.m_street.View() && a.m_houseNr.View() == b.m_houseNr.View();
}

// Reads the entries of the key from one open tree into results; true when the tree held it.
bool ReadEntries(BplusTree2<CExtPlzIdx2>& tree, const std::u16string& key,
                 std::vector<CLocatingResultRecord>& results) {
    std::string keyBytes = platform::base::Utf16ToUtf8(key);
    if (keyBytes.size() > kMaxKeyBytes) {
        keyBytes.resize(kMaxKeyBytes);
    }
    CExtPlzIdx2 entry(keyBytes);
    if (tree.Find(entry) != 1) {
        return false;
    }
    results.push_back(RecordOf(entry));
    try {
        while (tree.Next(entry) == 1 && platform::base::Utf8ToUtf16(entry.Postcode()) == key) {
            results.push_back(RecordOf(entry));
        }
    } catch (const std::exception&) {
        // A damaged file ends its entries; the rows read so far stay.
    }
    return true;
}

} // namespace

std::u16string NormaliseExtendedPostcode(std::u16string_view postcode) {
    std::u16string text(postcode);
    if (!(text.size() == 7 && BlankAt(text, 2) && BlankAt(text, 3))) {
        for (size_t at = text.find(u"  "); at != std::u16string::npos;
             at = text.find(u"  ", at + 1)) {
            text.replace(at, 2, u" ");
        }
    }
    if (text.size() == 8 && BlankAt(text, 4)) {
        RemoveBlanks(text);
    }
    if (text.size() == 6 && BlankAt(text, 2)) {
        text.insert(2, 1, u' ');
    }
    if (text.size() == 7 && BlankAt(text, 4)) {
        RemoveBlanks(text);
    }
    return text;
}

bool ExtendedPostcodeLookup(std::vector<CLocatingResultRecord>& results,
                            const std::vector<std::string>* files, std::u16string_view postcode,
                            std::u16string_view street, std::u16string_view houseNumber) {
    results.clear();
    if (files == nullptr || files->empty() || postcode.empty()) {
        return false;
    }
    std::u16string number(houseNumber);
    if (number.empty() && !street.empty()) {
        int32_t position = hnpNone;
        SplitStreetAndHouseNumber(street, nullptr, &number, &position);
    }
    const std::u16string key = NormaliseExtendedPostcode(postcode);
    bool held = false;
    for (const std::string& path : *files) {
        BplusTree2<CExtPlzIdx2> tree;
        try {
            if (tree.Open(path, 1, true) != 1) {
                continue;
            }
            if (!tree.HasPostcodeLength(static_cast<int32_t>(key.size()))) {
                tree.Close();
                continue;
            }
            if (!ReadEntries(tree, key, results)) {
                tree.Close();
                continue;
            }
            KeepTheRowOfTheNumber(results, number);
            held = true;
            tree.Close();
        } catch (const std::exception&) {
            // A file that cannot be opened or read is skipped.
        }
    }
    if (!held) {
        results.clear();
    }
    for (size_t i = 0; i < results.size(); ++i) {
        for (size_t later = i + 1; later < results.size();) {
            if (SameRow(results[i], results[later])) {
                results.erase(results.begin() + static_cast<std::ptrdiff_t>(later));
            } else {
                ++later;
            }
        }
    }
    return held;
}

} // namespace geoquery
