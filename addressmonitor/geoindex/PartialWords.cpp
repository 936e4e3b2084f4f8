#include "addressmonitor/geoindex/PartialWords.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace addressmonitor {
namespace {

// What a character the code page lacks becomes (folds to a blank).
constexpr char kReplacement = '?';
constexpr size_t kBlockUnits = 256;

struct FoldRange {
    uint8_t first;
    uint8_t last;
    char output;
};

// The Windows-1252 bytes that fold to a letter, digit or "!"; every other byte gives a blank.
constexpr std::array<FoldRange, 37> kFoldRanges{{
    {0x80, 0x80, 'E'}, {0x83, 0x83, 'F'}, {0x8A, 0x8A, 'S'}, {0x9A, 0x9A, 'S'}, {0x8C, 0x8C, 'O'},
    {0x9C, 0x9C, 'O'}, {0x8E, 0x8E, 'Z'}, {0x9E, 0x9E, 'Z'}, {0x9F, 0x9F, 'Y'}, {0xA1, 0xA1, '!'},
    {0xA2, 0xA2, 'C'}, {0xA9, 0xA9, 'C'}, {0xA3, 0xA3, 'L'}, {0xA5, 0xA5, 'Y'}, {0xAE, 0xAE, 'R'},
    {0xB0, 0xB0, 'O'}, {0xBA, 0xBA, 'O'}, {0xB2, 0xB2, '2'}, {0xB3, 0xB3, '3'}, {0xB5, 0xB5, 'U'},
    {0xB6, 0xB6, 'P'}, {0xB9, 0xB9, '1'}, {0xC0, 0xC6, 'A'}, {0xE0, 0xE6, 'A'}, {0xC7, 0xC7, 'C'},
    {0xE7, 0xE7, 'C'}, {0xC8, 0xCB, 'E'}, {0xE8, 0xEB, 'E'}, {0xCC, 0xCF, 'I'}, {0xEC, 0xEF, 'I'},
    {0xD0, 0xD0, 'D'}, {0xF0, 0xF0, 'D'}, {0xD1, 0xD1, 'N'}, {0xF1, 0xF1, 'N'}, {0xD2, 0xD6, 'O'},
    {0xF2, 0xF6, 'O'}, {0xDF, 0xDF, 'S'},
}};

constexpr std::array<char, 256> MakeFoldTable() {
    std::array<char, 256> table{};
    for (auto& c : table) {
        c = ' ';
    }
    for (int b = '0'; b <= '9'; ++b) {
        table[static_cast<size_t>(b)] = static_cast<char>(b);
    }
    constexpr size_t kLowerOffset = 'a' - 'A';
    for (size_t b = 'A'; b <= 'Z'; ++b) {
        table[b] = static_cast<char>(b);
        table[b + kLowerOffset] = static_cast<char>(b);
    }
    for (const auto& range : kFoldRanges) {
        for (int b = range.first; b <= range.last; ++b) {
            table[static_cast<size_t>(b)] = range.output;
        }
    }
    // Single bytes outside the ranges above.
    table[0xD8] = 'O';
    table[0xF8] = 'O';
    constexpr size_t kSmallOffset = 0x20; // the small letters of 0xC0 to 0xDE lie 0x20 higher
    for (size_t b = 0xD9; b <= 0xDC; ++b) {
        table[b] = 'U';
        table[b + kSmallOffset] = 'U';
    }
    table[0xDD] = 'Y';
    table[0xFD] = 'Y';
    table[0xFF] = 'Y';
    table[0xDE] = 'T';
    table[0xFE] = 'T';
    return table;
}

constexpr std::array<char, 256> kFoldTable = MakeFoldTable();

// One conversion descriptor from UTF-16 to Windows-1252, closed with the object.
class AnsiConverter {
public:
    AnsiConverter() : m_handle(iconv_open("WINDOWS-1252", "UTF-16LE")) {}
    ~AnsiConverter() {
        if (Valid()) {
            iconv_close(m_handle);
        }
    }
    AnsiConverter(const AnsiConverter&) = delete;
    AnsiConverter& operator=(const AnsiConverter&) = delete;
    bool Valid() const noexcept { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // The text in Windows-1252; a character that does not convert becomes the replacement.
    std::string Convert(std::u16string_view text) {
        std::string out;
        out.reserve(text.size());
        size_t at = 0;
        while (at < text.size()) {
            const size_t units = std::min(kBlockUnits, text.size() - at);
            // iconv reads bytes: hand it the code units in little-endian order.
            std::array<char, kBlockUnits * 2> in{};
            for (size_t i = 0; i < units; ++i) {
                in[2 * i] = static_cast<char>(text[at + i] & 0xFF);
                in[2 * i + 1] = static_cast<char>(text[at + i] >> 8);
            }
            std::array<char, kBlockUnits> converted{};
            char* inPtr = in.data();
            size_t inLeft = units * 2;
            char* outPtr = converted.data();
            size_t outLeft = converted.size();
            const size_t result = iconv(m_handle, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(converted.data(), converted.size() - outLeft);
            const size_t consumed = (units * 2 - inLeft) / 2;
            at += consumed;
            if (result != static_cast<size_t>(-1)) {
                continue;
            }
            if (errno == EILSEQ || (errno == EINVAL && consumed == 0)) {
                // An unconvertible character (a surrogate pair counts as one) or a lone
                // surrogate at the end.
                out.push_back(kReplacement);
                const bool pair = text[at] >= 0xD800 && text[at] <= 0xDBFF &&
                                  at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                                  text[at + 1] <= 0xDFFF;
                at += pair ? 2 : 1;
                iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
            }
            // E2BIG or a pair cut at the block's end: the loop goes on where iconv stopped.
        }
        return out;
    }

private:
    iconv_t m_handle;
};

} // namespace

std::string NormalizeWordText(std::u16string_view text) {
    AnsiConverter converter;
    std::string bytes;
    if (converter.Valid()) {
        bytes = converter.Convert(text);
    } else {
        // Without the code page only the ASCII characters are known.
        for (const char16_t c : text) {
            bytes.push_back(c < 0x80 ? static_cast<char>(c) : kReplacement);
        }
    }
    std::string out;
    out.reserve(bytes.size());
    const auto fold = [&bytes](size_t i) { return kFoldTable[static_cast<uint8_t>(bytes[i])]; };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char folded = fold(i);
        out.push_back(folded);
        if (i + 1 < bytes.size()) {
            const char next = fold(i + 1);
            if (((folded == 'A' || folded == 'O' || folded == 'U') && next == 'E') ||
                (folded == 'S' && next == 'S')) {
                ++i;
            }
        }
    }
    return out;
}

std::vector<std::string> SplitWords(std::string_view normalized) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < normalized.size()) {
        const auto start = normalized.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        auto end = normalized.find(' ', start);
        if (end == std::string_view::npos) {
            end = normalized.size();
        }
        std::string word(normalized.substr(start, end - start));
        if (std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(std::move(word));
        }
        at = end;
    }
    return words;
}

std::vector<std::string> PartialWordsOf(std::u16string_view text) {
    return SplitWords(NormalizeWordText(text));
}

} // namespace addressmonitor
