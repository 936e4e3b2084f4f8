/*
 * Composes raster database files as byte images, with each block placed at a chosen 512-byte unit.
 * The free functions encode values, directory entries, records and tree blocks; RvdbImage puts
 * them into a zero-filled buffer of fixed size, so whatever is not written stays zero. Blocks are
 * reached in two ways: directory and table links hold unit numbers, while tree handles are indices
 * into the allocation table, whose entries give the first unit and length. The last three
 * functions combine these parts into complete files, and their unit numbers, table entries and
 * links must agree.
 */
#include "testing/writers/RasterDatabaseWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <algorithm>
#include <cstddef>

namespace fixtures {

namespace {

// Equals 256 units of 512 bytes, the length OneRecordDatabaseBytes gives its tree chain block.
constexpr int32_t kMaxBlockSize = 131072;

std::vector<uint8_t> RectValue(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<uint8_t> v;
    AppendLE(v, static_cast<uint32_t>(left), 4);
    AppendLE(v, static_cast<uint32_t>(top), 4);
    AppendLE(v, static_cast<uint32_t>(right), 4);
    AppendLE(v, static_cast<uint32_t>(bottom), 4);
    return v;
}

// The root values of a created raster database, in the order they are first stored.
std::vector<RvdbEntry> TableEntries(int32_t firstBat, int32_t maxBlockSize,
                                    std::vector<uint8_t> totalRect, uint8_t lowest, uint8_t highest,
                                    int32_t treeChain) {
    // firstBat is a unit number, whereas treeChain is a handle, that is, an index into the
    // allocation table. The seven entries take 149 bytes when serialised.
    return {{"FirstBatBlock", RvdbInt(firstBat)},
            {"MaxBlockSize", RvdbInt(maxBlockSize)},
            {"FREE_BLOCK_LIST", RvdbInt(-1)},
            {"TotalRect", std::move(totalRect)},
            {"Version", {0, 0, 0, 0}},
            {"Categories", {lowest, highest}},
            {"binaryTree", RvdbInt(treeChain)}};
}

} // namespace

std::vector<uint8_t> RvdbInt(int32_t value) {
    std::vector<uint8_t> v;
    AppendLE(v, static_cast<uint32_t>(value), 4);
    return v;
}

std::vector<uint8_t> RvdbEntries(const std::vector<RvdbEntry>& entries) {
    std::vector<uint8_t> bytes;
    for (const RvdbEntry& e : entries) {
        AppendText(bytes, e.name);
        // The length covers the value only: "Version" takes 8 bytes of name with its NUL, 4 of
        // length and 4 of value, 16 in all.
        AppendLE(bytes, e.value.size(), 4);
        bytes.insert(bytes.end(), e.value.begin(), e.value.end());
    }
    return bytes;
}

void RvdbImage::PutInt(size_t offset, int32_t value) {
    // Overwrites in place and never grows the image, so all four bytes must lie inside it.
    for (int i = 0; i < 4; ++i) {
        m_bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

void RvdbImage::PutBytes(size_t offset, const std::vector<uint8_t>& bytes) {
    // The target range must already exist in the image; std::copy does not extend it.
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<ptrdiff_t>(offset));
}

void RvdbImage::PutDirectoryBlock(int32_t unit, const std::vector<uint8_t>& area, int32_t link) {
    const size_t at = static_cast<size_t>(unit) * 512;
    // The block's length is 8 units, and its used size is given as the full 4096 bytes however
    // short the area is. The area may hold at most 4084 bytes, or it would run into the link at
    // 4092.
    PutInt(at, 8);
    PutInt(at + 4, 4096);
    PutBytes(at + 8, area);
    PutInt(at + 4092, link);
}

void RvdbImage::PutBatBlock(int32_t unit, const std::vector<std::pair<int32_t, int32_t>>& entries,
                            int32_t link) {
    const size_t at = static_cast<size_t>(unit) * 512;
    PutInt(at, 8);
    // The used size includes the 12-byte header: two entries give 12 + 16 = 28. A block of 8 units
    // has room for 510 entries.
    PutInt(at + 4, static_cast<int32_t>(12 + 8 * entries.size()));
    PutInt(at + 8, link);
    for (size_t i = 0; i < entries.size(); ++i) {
        PutInt(at + 12 + 8 * i, entries[i].first);
        PutInt(at + 16 + 8 * i, entries[i].second);
    }
}

std::vector<uint8_t> RvdbRecord(int32_t category, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, const std::string& name) {
    // The category takes a single byte, so its range is 0 to 255. With 16 bytes of rectangle and
    // the name with its NUL, "a.bmp" makes a record of 23 bytes.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(category)};
    const std::vector<uint8_t> rect = RectValue(left, top, right, bottom);
    bytes.insert(bytes.end(), rect.begin(), rect.end());
    AppendText(bytes, name);
    return bytes;
}

std::vector<uint8_t> RvdbLeafBlock(int32_t units, int32_t next, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom, int32_t count,
                                   const std::vector<uint8_t>& records) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint32_t>(units), 4);
    // The header is 32 bytes: three int32 fields, the rectangle's four and the count. One record
    // of 23 bytes gives a used size of 55. count is stored as passed and must match the records.
    AppendLE(bytes, 32 + records.size(), 4);
    AppendLE(bytes, static_cast<uint32_t>(next), 4);
    const std::vector<uint8_t> rect = RectValue(left, top, right, bottom);
    bytes.insert(bytes.end(), rect.begin(), rect.end());
    AppendLE(bytes, static_cast<uint32_t>(count), 4);
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
}

std::vector<uint8_t> RvdbTreeChainBlock(int32_t units, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom,
                                        const std::vector<int32_t>& handlesByCategory) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint32_t>(units), 4);
    // Header 12, rectangle 16 and 256 pairs of 8 bytes make 2076. The result is not padded to its
    // units; the zeroed image supplies the rest.
    AppendLE(bytes, 12 + 16 + 8 * 256, 4);
    AppendLE(bytes, 0xFFFFFFFFu, 4);
    const std::vector<uint8_t> rect = RectValue(left, top, right, bottom);
    bytes.insert(bytes.end(), rect.begin(), rect.end());
    for (int32_t c = 0; c < 256; ++c) {
        // Categories beyond the end of the list get -1, no tree, so an empty list describes a
        // database without records.
        const int32_t handle =
            static_cast<size_t>(c) < handlesByCategory.size() ? handlesByCategory[c] : -1;
        AppendLE(bytes, static_cast<uint32_t>(handle), 4);
        AppendLE(bytes, 0xFFFFFFFFu, 4);
    }
    return bytes;
}

std::vector<uint8_t> BareBlockFileBytes() {
    // Directory at 0 linking to its continuation at 16; table at 8 with no entries.
    RvdbImage image(24);
    // 22 is the size of the one entry below: 14 bytes of name with NUL, 4 of length and 4 of
    // value. The count does not include itself.
    std::vector<uint8_t> area = RvdbInt(22);
    const std::vector<uint8_t> entries = RvdbEntries({{"FirstBatBlock", RvdbInt(8)}});
    area.insert(area.end(), entries.begin(), entries.end());
    image.PutDirectoryBlock(0, area, 16);
    image.PutBatBlock(8, {}, -1);
    // Link 0 ends the directory, while the allocation table and the leaves end their chains with
    // -1.
    image.PutDirectoryBlock(16, {}, 0);
    return image.Bytes();
}

std::vector<uint8_t> EmptyRasterDatabaseBytes(int32_t maxBlockSize, int32_t left, int32_t top,
                                              int32_t right, int32_t bottom) {
    // Units: directory 0-7, table 8-15, tree chain block (handle 0) from 16, then the
    // directory's continuation.
    const int32_t chainUnits = maxBlockSize / 512;
    const int32_t continuation = 16 + chainUnits;
    RvdbImage image(continuation + 8);
    // Lowest category 255 above highest 0 marks an empty range. The final 0 is the chain block's
    // handle, the table's first entry.
    const std::vector<uint8_t> entries =
        RvdbEntries(TableEntries(8, maxBlockSize, RectValue(left, top, right, bottom), 255, 0, 0));
    std::vector<uint8_t> area = RvdbInt(static_cast<int32_t>(entries.size()));
    area.insert(area.end(), entries.begin(), entries.end());
    image.PutDirectoryBlock(0, area, continuation);
    image.PutBatBlock(8, {{16, chainUnits}}, -1);
    image.PutBytes(size_t{16} * 512, RvdbTreeChainBlock(chainUnits, left, top, right, bottom, {}));
    image.PutDirectoryBlock(continuation, {}, 0);
    return image.Bytes();
}

std::vector<uint8_t> OneRecordDatabaseBytes() {
    // The compacted copy: the leaf of category 7 (handle 0, one unit at 16), the tree chain
    // (handle 1, 256 units at 17), the directory's continuation at 273. The root values are
    // those of the table before it was closed, so "Categories" keeps 0 and 255.
    RvdbImage image(281);
    const std::vector<uint8_t> entries =
        RvdbEntries(TableEntries(8, kMaxBlockSize, RectValue(100, 200, 300, 50), 0, 255, 1));
    std::vector<uint8_t> area = RvdbInt(static_cast<int32_t>(entries.size()));
    area.insert(area.end(), entries.begin(), entries.end());
    image.PutDirectoryBlock(0, area, 273);
    // The position in this list is the handle: 0 is the leaf at unit 16, 1 the chain at unit 17.
    // "binaryTree" above therefore holds 1.
    image.PutBatBlock(8, {{16, 1}, {17, 256}}, -1);
    image.PutBytes(size_t{16} * 512, RvdbLeafBlock(1, -1, 100, 200, 300, 50, 1,
                                                   RvdbRecord(7, 100, 200, 300, 50, "a.bmp")));
    std::vector<int32_t> handles(256, -1);
    // Category 7 points to the leaf through handle 0 and must match the category byte in the
    // record; the other categories stay at -1.
    handles[7] = 0;
    image.PutBytes(size_t{17} * 512, RvdbTreeChainBlock(256, 100, 200, 300, 50, handles));
    image.PutDirectoryBlock(273, {}, 0);
    return image.Bytes();
}

} // namespace fixtures
