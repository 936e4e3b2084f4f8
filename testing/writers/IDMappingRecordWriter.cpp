/*
 * Encodes the ID mapping records as byte strings and packs them into a container file. The record
 * functions are independent of each other and of the file; their results are passed to
 * WriteIDMappingFile as tile records or as the header. That function lets BuildRtgSections form
 * the sections, adds the header section if there is one, and writes them through a FileFrame on
 * the given cache. Numbers are stored low byte first.
 */
#include "testing/writers/IDMappingRecordWriter.h"

#include "common/text/WideString.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "testing/writers/RtgFileWriter.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fixtures {
namespace {

void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Two-bit code for one step between tiles; the value 2 is not produced. A larger step has no code
// and throws.
uint16_t StepCode(int32_t delta) {
    switch (delta) {
    case 0:
        return 0;
    case -1:
        return 1;
    case 1:
        return 3;
    default:
        throw std::invalid_argument("consecutive segment tiles more than one step apart");
    }
}

} // namespace

std::string A2iHeaderRecord(uint8_t exponent) {
    std::string out(25, '\0');
    out[20] = static_cast<char>(exponent);
    return out;
}

std::string A2iBucketRecord(std::vector<A2iElement> elements, const A2iBucketDamage& damage) {
    // The stable sort keeps elements with equal ids in the order given.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& a, const auto& b) { return a.providerId < b.providerId; });
    std::string entries;
    std::vector<uint16_t> words;
    for (const A2iElement& e : elements) {
        // All elements share one word list, so an entry stores where its own words begin. An
        // element without segments gets tile 0 and count 0 and adds no words.
        const auto first = static_cast<uint16_t>(words.size());
        for (size_t i = 0; i < e.segments.size(); ++i) {
            // The index has 12 bits; higher bits are dropped so that they cannot spill into the
            // step codes.
            uint16_t word = e.segments[i].index & 0x0FFF;
            // The first word carries no step because the entry itself holds the first tile. For
            // later words the column code goes in bits 12-13 and the row code in bits 14-15: index
            // 9 with a row step of -1 gives 0x4009.
            if (i > 0) {
                const uint32_t a = e.segments[i - 1].tile;
                const uint32_t b = e.segments[i].tile;
                const int32_t dColumn =
                    static_cast<int32_t>(b >> 16) - static_cast<int32_t>(a >> 16);
                const int32_t dRow =
                    static_cast<int32_t>(b & 0xFFFF) - static_cast<int32_t>(a & 0xFFFF);
                word = static_cast<uint16_t>(word | (StepCode(dColumn) << 12) |
                                             (StepCode(dRow) << 14));
            }
            // The replacement comes after the step codes are computed, so the first two tiles must
            // still be neighbours even when a raw word is set.
            if (i == 1 && e.rawSecondWord) {
                word = *e.rawSecondWord;
            }
            words.push_back(word);
        }
        Put32(entries, static_cast<uint32_t>(e.providerId));
        Put32(entries, e.segments.empty() ? 0 : e.segments.front().tile);
        Put16(entries, e.claimedFirstWord.value_or(first));
        entries.push_back(
            static_cast<char>(e.claimedCount.value_or(static_cast<uint8_t>(e.segments.size()))));
    }
    std::string out;
    // Claimed values change only the stored counts; the entries and words that follow are still
    // written in full. A record takes 4 + 11 * entries + 2 * words bytes, 19 for one entry with
    // two words.
    Put16(out, damage.claimedEntries.value_or(static_cast<uint16_t>(elements.size())));
    Put16(out, damage.claimedWords.value_or(static_cast<uint16_t>(words.size())));
    out += entries;
    for (uint16_t w : words) {
        Put16(out, w);
    }
    return out;
}

std::string I2aTileRecord(const std::vector<int32_t>& providerIds, uint16_t highBits,
                          std::optional<uint16_t> claimedCount) {
    std::string out;
    const uint16_t count = claimedCount.value_or(static_cast<uint16_t>(providerIds.size()));
    // Three ids with highBits 2 give 0x2003. The mask keeps a count above 4095 out of the high
    // bits.
    Put16(out, static_cast<uint16_t>((count & 0x0FFF) | (highBits << 12)));
    for (int32_t id : providerIds) {
        Put32(out, static_cast<uint32_t>(id));
    }
    return out;
}

void WriteIDMappingFile(FileCache& cache, const std::string& path,
                        const std::map<uint32_t, std::optional<std::string>>& tiles,
                        const std::optional<std::string>& header) {
    RtgFileLayout layout;
    layout.categories = 2;
    for (const auto& [tile, record] : tiles) {
        layout.tiles.push_back({.tile = tile,
                                .category = 1,
                                .record = record,
                                .link = 0,
                                .description = std::nullopt});
    }
    std::map<int32_t, std::vector<uint8_t>> sections = BuildRtgSections(layout);
    if (header) {
        // Must come before the total is summed, so that the header section is counted in the size
        // passed to Create.
        sections[13] = std::vector<uint8_t>(header->begin(), header->end());
    }
    int32_t total = 128;
    for (const auto& [id, bytes] : sections) {
        total += static_cast<int32_t>(bytes.size()) + 16;
    }
    auto fail = [&](const char* what) {
        throw std::runtime_error("ID mapping file " + path + ": " + what);
    };
    std::error_code ignored;
    // The error code overload does not throw, and an absent file is no error.
    std::filesystem::remove(path, ignored); // a file written before is replaced
    const WideString wide = WideString::FromUtf8(path.c_str());
    FileFrame frame(false, &cache);
    if (frame.Create(wide, total) != 0) {
        fail("cannot create the frame");
    }
    for (const auto& [id, bytes] : sections) {
        // The order of the conditions matters: the section is created before its offset is asked
        // for, and an empty section is created without a write.
        if (frame.CreateSection(id, static_cast<int32_t>(bytes.size())) != 0 ||
            (!bytes.empty() &&
             cache.WriteBytes(frame.GetFileId(), bytes.data(), frame.GetSectionOffset(id),
                              static_cast<int32_t>(bytes.size())) != 0)) {
            fail("cannot write a section");
        }
    }
    if (frame.Commit() != 0 || frame.Close() != 0) {
        fail("cannot commit the frame");
    }
}

} // namespace fixtures
