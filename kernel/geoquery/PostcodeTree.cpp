/*
 * Searches a postcode index kept as a tree of fixed-size blocks, in which inner nodes hold whole
 * entries like the leaves. Open reads a directory of named values from the block chain that starts
 * at offset 0, then loads the root, which stays in memory while other nodes go through a cache.
 * First, Last and Find set the cursor, a path of block and position per level that Next moves on
 * in key order, so calling one of them changes what Next answers. Close writes the root, the
 * directory and changed nodes back unless the file was opened read-only.
 */
#include "kernel/geoquery/PostcodeTree.h"

#include "platform/fs/MappedRegion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace geoquery {

namespace {

constexpr int32_t kMaxPcdLengthInfo = 65536;

// Lowest byte first, independent of the host's byte order and of the alignment of p. FF FF FF FF
// reads as -1, the mark for no child.
int32_t ReadInt32(const uint8_t* p) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

void WriteInt32(uint8_t* p, int32_t value) noexcept {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Keys compare as unsigned bytes up to their terminator.
int32_t CompareKeys(std::string_view a, std::string_view b) noexcept {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<uint8_t>(a[i]);
        const auto y = static_cast<uint8_t>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string_view EntryKey(const uint8_t* entry) noexcept {
    return reinterpret_cast<const char*>(entry + CExtPlzIdx2::kHeaderSize);
}

bool WholeTransfer(ssize_t done) noexcept {
    return done == kTreeBlockSize;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CExtPlzIdx2

CExtPlzIdx2::CExtPlzIdx2(std::string_view postcode) {
    // More than 10 characters are cut. Byte 14 is the length of the whole entry: the header, the
    // text and one terminator for each of its four texts, so "12345" gives kHeaderSize + 9.
    const size_t length = std::min<size_t>(postcode.size(), 10);
    std::memcpy(m_bytes.data() + kHeaderSize, postcode.data(), length);
    m_bytes[14] = static_cast<uint8_t>(kHeaderSize + length + 4);
}

int32_t CExtPlzIdx2::RightChild() const noexcept {
    return ReadInt32(m_bytes.data());
}
int32_t CExtPlzIdx2::X() const noexcept {
    return ReadInt32(m_bytes.data() + 4);
}
int32_t CExtPlzIdx2::Y() const noexcept {
    return ReadInt32(m_bytes.data() + 8);
}
int16_t CExtPlzIdx2::Country() const noexcept {
    return static_cast<int16_t>(m_bytes[12] | m_bytes[13] << 8);
}

void CExtPlzIdx2::Assign(const uint8_t* entry, int32_t length) noexcept {
    m_bytes.fill(0);
    std::memcpy(m_bytes.data(), entry, static_cast<size_t>(std::min(length, kMaxSize)));
}

// Skips which terminated texts and answers the next, so 0 is the first. A number beyond the last
// text gives an empty view. The view points into this record and changes with the next Assign.
std::string_view CExtPlzIdx2::Text(int32_t which) const noexcept {
    const auto* p = reinterpret_cast<const char*>(m_bytes.data() + kHeaderSize);
    const char* end = reinterpret_cast<const char*>(m_bytes.data() + m_bytes.size());
    for (int32_t i = 0; i < which && p < end; ++i) {
        p += strnlen(p, static_cast<size_t>(end - p)) + 1;
    }
    return p < end ? std::string_view(p, strnlen(p, static_cast<size_t>(end - p)))
                   : std::string_view();
}

// ---------------------------------------------------------------------------------------------
// BlockChainStream

BlockChainStream::BlockChainStream(int descriptor, bool writer)
    : m_descriptor(descriptor), m_writer(writer) {
    if (descriptor < 0) {
        throw BlockStreamError(0);
    }
    if (writer) {
        struct stat status {};
        if (fstat(descriptor, &status) != 0) {
            throw BlockStreamError(0);
        }
        if (status.st_size == 0) {
            Append();
        }
    }
    Rewind();
}

BlockChainStream::~BlockChainStream() {
    try {
        Release();
    } catch (...) {
        // A block that cannot be written back is lost with the stream; Store has answered.
    }
}

// For a writer this is where the loaded block goes back to the file, changed or not. If that write
// fails, the block and its offset are kept, so a later Release tries again.
void BlockChainStream::Release() {
    if (m_writer && m_offset >= 0 &&
        !WholeTransfer(pwrite(m_descriptor, m_block.data(), m_block.size(), m_offset))) {
        throw BlockStreamError(2);
    }
    m_block.fill(0);
    m_offset = -1;
    m_window = false;
}

// Callers release first. The offset is set only after a whole read, so a failed one leaves -1 and
// the partly filled block is not written back later.
void BlockChainStream::Read(int64_t offset) {
    if (offset < 0) {
        return;
    }
    if (!WholeTransfer(pread(m_descriptor, m_block.data(), m_block.size(), offset))) {
        throw BlockStreamError(1);
    }
    m_offset = offset;
    m_window = true;
}

int64_t BlockChainStream::Append() {
    struct stat status {};
    if (fstat(m_descriptor, &status) != 0) {
        throw BlockStreamError(1);
    }
    // The new block is zeroed, so its chain link reads 0 and marks the end of the chain. The
    // answer is the old file size, which is the offset of the new block.
    const std::array<uint8_t, kTreeBlockSize> zero{};
    if (!WholeTransfer(pwrite(m_descriptor, zero.data(), zero.size(), status.st_size))) {
        throw BlockStreamError(1);
    }
    return status.st_size;
}

void BlockChainStream::Rewind() {
    Release();
    Read(0);
}

void BlockChainStream::NextBlock() {
    if (!m_window) {
        return;
    }
    // Each block of the chain keeps the offset of its successor behind the payload. Below 1 means
    // there is none: a reader then ends without a window, while a writer extends the chain.
    int64_t next = ReadInt32(m_block.data() + kTreeChainPayload);
    if (next < 1) {
        if (!m_writer) {
            Release();
            return;
        }
        next = Append();
        // The link has to be in the current block before the Release below writes it; Release also
        // clears the block, so afterwards it would be too late.
        WriteInt32(m_block.data() + kTreeChainPayload, static_cast<int32_t>(next));
    } else if (!m_writer && next <= m_offset) {
        // A chain runs forward through the file; one that turns back would never end.
        Release();
        return;
    }
    Release();
    Read(next);
}

// ---------------------------------------------------------------------------------------------
// BplusTree2

template <class Record> BplusTree2<Record>::~BplusTree2() {
    if (m_open) {
        try {
            Close();
        } catch (...) {
            // The descriptor closes with its owner.
        }
    }
}

template <class Record>
int32_t BplusTree2<Record>::Open(const std::string& path, int32_t duplicates, bool readOnly) {
    // m_open stays false until OpenFile has finished. A tree that is still open must be closed
    // first, because Close does nothing once this flag is down.
    m_readOnly = readOnly;
    m_open = false;
    platform::base::FileDescriptor file = platform::fs::OpenExistingFile(path, readOnly);
    if (!file.Valid()) {
        throw Exception("ERROR - While opening file");
    }
    m_file = std::move(file);
    m_duplicates = duplicates;
    try {
        try {
            OpenFile();
        } catch (const BlockStreamError&) {
            throw Exception("ERROR - While reading file");
        }
    } catch (const Exception& e) {
        std::printf("Exception: %s -- %s\n", e.what(), e.Source());
        std::fflush(stdout);
        m_file.Close();
        throw;
    }
    return 1;
}

template <class Record> void BplusTree2<Record>::OpenFile() {
    if (!m_file.Size(&m_fileSize)) {
        throw Exception("ERROR - While reading file");
    }
    {
        BlockChainStream reader(m_file.Get(), false);
        if (!m_directory.Load(reader)) {
            throw Exception("ERROR - While opening file: Couldn't read TableDirectory");
        }
    }
    if (!m_directory.Valid()) {
        throw Exception("ERROR - While reading file");
    }
    uint8_t value[4] = {};
    m_firstFree = m_directory.Get("FirstFreeBlockHandle", value, 4) == 4 ? ReadInt32(value) : -1;
    if (m_directory.Get("levels", value, 4) != 4) {
        throw Exception("ERROR - While opening file: Couldn't read number of levels");
    }
    m_levels = ReadInt32(value);
    if (!ReadConfiguration()) {
        throw Exception("ERROR - While opening file: Couldn't read configuration");
    }
    if (m_directory.Get("RootBlock", value, 4) != 4) {
        throw Exception("ERROR - While opening file: Couldn't read root block position");
    }
    m_rootBlock = ReadInt32(value);
    if (!IsBlockInFile(m_rootBlock)) {
        throw Exception("ERROR - While reading file");
    }
    m_blockReads = 0;
    ReadBlock(m_rootBlock, m_root.data());
    CheckNode(m_root.data());
    for (Node& slot : m_cache) {
        slot = Node{};
    }
    m_slotBlocks.fill(-1);
    m_lastSlot = 0;
    First();
    m_open = true;
}

template <class Record> bool BplusTree2<Record>::ReadConfiguration() {
    uint8_t version[4] = {};
    const bool versionRead = m_directory.Get("Version", version, 4) == 4;
    const auto major = static_cast<int16_t>(version[0] | version[1] << 8);
    const auto minor = static_cast<int16_t>(version[2] | version[3] << 8);
    bool valid = versionRead && major == 1 && minor <= 0;
    if (major != 1) {
        return valid;
    }
    m_lengths.clear();
    uint8_t sizeBytes[4] = {};
    if (m_directory.Get("sizePcdLengthInfo", sizeBytes, 4) != 4) {
        return false;
    }
    const int32_t size = ReadInt32(sizeBytes);
    if (size < 0 || size > kMaxPcdLengthInfo) {
        return false;
    }
    std::vector<char> info(static_cast<size_t>(size), '\0');
    valid = m_directory.Get("PcdLengthInfo", info.data(), size) == size;
    if (!valid) {
        info.assign(info.size(), '\0');
    }
    const std::string_view text =
        info.empty() ? std::string_view()
                     : std::string_view(info.data(), strnlen(info.data(), info.size()));
    // Splits at the commas: "4,,5x,6" gives 4 and 6, since the empty part and 5x are skipped.
    // After a trailing comma start equals the text size, and the loop finds one empty part and
    // stops.
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        int32_t number = 0;
        // A part that is no decimal number is skipped.
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (!part.empty() && error == std::errc() && end == part.data() + part.size()) {
            m_lengths.push_back(number);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return valid;
}

template <class Record> bool BplusTree2<Record>::IsBlockInFile(int32_t block) const noexcept {
    // Block numbers are byte offsets. Offset 0 belongs to the directory chain, hence the test for
    // more than 0, and the sum is made in 64 bits so that an offset near the int32_t limit cannot
    // overflow.
    return block > 0 && block % kTreeBlockSize == 0 &&
           static_cast<uint64_t>(block) + kTreeBlockSize <= m_fileSize;
}

template <class Record> void BplusTree2<Record>::ReadBlock(int32_t block, uint8_t* into) {
    if (!IsBlockInFile(block) || !WholeTransfer(pread(m_file.Get(), into, kTreeBlockSize, block))) {
        throw Exception("ERROR - While reading file");
    }
    ++m_blockReads;
}

template <class Record> void BplusTree2<Record>::WriteBlock(int32_t block, const uint8_t* from) {
    if (block < 0 || !WholeTransfer(pwrite(m_file.Get(), from, kTreeBlockSize, block))) {
        throw Exception("ERROR - While writing file");
    }
}

// The walks over a node use its lengths, terminators and child offsets without testing them again,
// so a node has to pass here after loading. NextPosition advances by the entry length, and a
// length of 0 would keep a walk in place.
template <class Record> void BplusTree2<Record>::CheckNode(const uint8_t* node) const {
    const int32_t used = Used(node);
    const int32_t leftmost = Leftmost(node);
    bool sound = used >= 0 && used <= kTreeEntryArea && (leftmost == -1 || IsBlockInFile(leftmost));
    for (int32_t at = 0; sound && at < used;) {
        const uint8_t* entry = node + kTreeNodeHeader + at;
        const int32_t length = entry[14];
        sound = length >= Record::kMinSize && length <= Record::kMaxSize && at + length <= used;
        int32_t terminators = 0;
        for (int32_t i = Record::kHeaderSize; sound && i < length && terminators < 4; ++i) {
            terminators += entry[i] == 0 ? 1 : 0;
        }
        const int32_t child = ReadInt32(entry);
        sound = sound && terminators == 4 && (child == -1 || IsBlockInFile(child));
        at += length;
    }
    if (!sound) {
        throw Exception("ERROR - While reading file");
    }
}

template <class Record> int32_t BplusTree2<Record>::Used(const uint8_t* node) noexcept {
    return ReadInt32(node + 4);
}

template <class Record> int32_t BplusTree2<Record>::Leftmost(const uint8_t* node) noexcept {
    return ReadInt32(node + 8);
}

template <class Record>
const uint8_t* BplusTree2<Record>::EntryAt(const uint8_t* node, int32_t position) noexcept {
    return node + kTreeNodeHeader + position;
}

// A position is a byte offset into the entry area, and -1 stands before the first entry; there the
// child is the leftmost one. At the end of the used bytes there is no child.
template <class Record>
int32_t BplusTree2<Record>::ChildRightOf(const uint8_t* node, int32_t position) noexcept {
    if (position < 0) {
        return Leftmost(node);
    }
    return position < Used(node) ? ReadInt32(EntryAt(node, position)) : -1;
}

// Two entries of 30 and 25 bytes give the positions -1, 0, 30 and 55. 55 equals the used bytes,
// and from there the position no longer moves.
template <class Record>
int32_t BplusTree2<Record>::NextPosition(const uint8_t* node, int32_t position) noexcept {
    if (position < 0) {
        return 0;
    }
    return position < Used(node) ? position + EntryAt(node, position)[14] : Used(node);
}

// The pointer to a cached node is good only until its slot is needed for another block, so callers
// load again by block number after moving on. Slots are replaced in turn, starting behind the one
// used last.
template <class Record> const uint8_t* BplusTree2<Record>::LoadNode(int32_t block) {
    if (block == m_rootBlock) {
        return m_root.data();
    }
    for (int32_t slot = 0; slot < kCacheSlots; ++slot) {
        if (m_slotBlocks[static_cast<size_t>(slot)] == block) {
            m_lastSlot = slot;
            return m_cache[static_cast<size_t>(slot)].bytes.data();
        }
    }
    const int32_t slot = (m_lastSlot + 1) % kCacheSlots;
    Node& node = m_cache[static_cast<size_t>(slot)];
    if (node.dirty) {
        WriteBlock(m_slotBlocks[static_cast<size_t>(slot)], node.bytes.data());
    }
    node.dirty = false;
    // The slot is given up before the read and claimed after CheckNode, so a failure in between
    // cannot leave a broken node under a valid block number.
    m_slotBlocks[static_cast<size_t>(slot)] = -1;
    ReadBlock(block, node.bytes.data());
    CheckNode(node.bytes.data());
    m_slotBlocks[static_cast<size_t>(slot)] = block;
    m_lastSlot = slot;
    return node.bytes.data();
}

template <class Record> void BplusTree2<Record>::Descend(int32_t level, int32_t block) {
    // Also ends a descent through child offsets that form a circle, which would otherwise go on
    // for ever.
    if (level >= kMaxLevels) {
        throw Exception("ERROR - While reading file");
    }
    m_level = level;
    m_path[static_cast<size_t>(level)] = {block, -1};
}

template <class Record> void BplusTree2<Record>::First() {
    int32_t block = m_rootBlock;
    int32_t level = 0;
    while (block != -1) {
        Descend(level, block);
        block = Leftmost(LoadNode(block));
        ++level;
    }
}

// Inner levels stand on their last entry and the leaf stands behind its last, so Next climbs to
// the root and finds nothing more.
template <class Record> void BplusTree2<Record>::Last() {
    int32_t block = m_rootBlock;
    int32_t level = 0;
    while (block != -1) {
        Descend(level, block);
        const uint8_t* node = LoadNode(block);
        int32_t last = -1;
        for (int32_t at = 0; at < Used(node); at = NextPosition(node, at)) {
            last = at;
        }
        const int32_t child = ChildRightOf(node, last);
        m_path[static_cast<size_t>(level)].position = child == -1 ? Used(node) : last;
        block = child;
        ++level;
    }
}

// At each level the position ends on the last entry smaller than the key, and the search goes on
// in the child right of it. When m_duplicates is 0, the first equal entry ends it; otherwise the
// search continues left of an equal entry, because a deeper node may hold an earlier one. When no
// key is equal, the answer is 0, the record is unchanged, and Next continues with the first
// greater key.
template <class Record> int32_t BplusTree2<Record>::Find(Record& record) {
    const std::string_view key = record.Postcode();
    int32_t block = m_rootBlock;
    int32_t level = 0;
    int32_t matchLevel = -1;
    while (block != -1) {
        Descend(level, block);
        const uint8_t* node = LoadNode(block);
        int32_t position = -1;
        for (int32_t at = 0; at < Used(node); at = NextPosition(node, at)) {
            const int32_t order = CompareKeys(EntryKey(EntryAt(node, at)), key);
            if (order == 0 && m_duplicates == 0) {
                m_path[static_cast<size_t>(level)].position = at;
                record.Assign(EntryAt(node, at), EntryAt(node, at)[14]);
                return 1;
            }
            if (order >= 0) {
                matchLevel = order == 0 ? level : matchLevel;
                break;
            }
            position = at;
        }
        m_path[static_cast<size_t>(level)].position = position;
        block = ChildRightOf(node, position);
        ++level;
    }
    if (matchLevel < 0) {
        return 0;
    }
    // The deepest match is the first in key order. Its level still points at the smaller entry
    // before it: with keys 100, 200 and 300 in one node and a search for 200, the position is that
    // of 100 and one step reaches 200. The node is loaded again because its slot may have been
    // reused on the way down.
    m_level = matchLevel;
    PathStep& step = m_path[static_cast<size_t>(matchLevel)];
    const uint8_t* node = LoadNode(step.block);
    step.position = NextPosition(node, step.position);
    record.Assign(EntryAt(node, step.position), EntryAt(node, step.position)[14]);
    return 1;
}

template <class Record> int32_t BplusTree2<Record>::Next(Record& record) {
    if (m_level < 0) {
        return -2;
    }
    const uint8_t* node = LoadNode(m_path[static_cast<size_t>(m_level)].block);
    // What follows an entry in key order is the leftmost entry below the child on its right; only
    // without such a child is it the next entry of the same node.
    int32_t child = ChildRightOf(node, m_path[static_cast<size_t>(m_level)].position);
    while (child != -1) {
        Descend(m_level + 1, child);
        node = LoadNode(child);
        child = Leftmost(node);
    }
    PathStep* step = &m_path[static_cast<size_t>(m_level)];
    step->position = NextPosition(node, step->position);
    // A finished node hands over to its parent, whose next entry follows the whole child. Past the
    // last entry of the root, Last parks the cursor, so further calls answer -2 again.
    while (step->position >= Used(node)) {
        if (m_level == 0) {
            Last();
            return -2;
        }
        --m_level;
        step = &m_path[static_cast<size_t>(m_level)];
        node = LoadNode(step->block);
        step->position = NextPosition(node, step->position);
    }
    record.Assign(EntryAt(node, step->position), EntryAt(node, step->position)[14]);
    return 1;
}

template <class Record> bool BplusTree2<Record>::HasPostcodeLength(int32_t length) const noexcept {
    return std::find(m_lengths.begin(), m_lengths.end(), length) != m_lengths.end();
}

// An exception while writing leaves m_open set, so that a later Close or the destructor tries
// again; only a failure to close the file comes after the flag is cleared.
template <class Record> int32_t BplusTree2<Record>::Close() {
    if (!m_open) {
        return 1;
    }
    if (!m_readOnly) {
        WriteBlock(m_rootBlock, m_root.data());
        uint8_t value[4] = {};
        WriteInt32(value, m_levels);
        if (!m_directory.Set("levels", value, 4)) {
            throw Exception("ERROR - While closing file: Couldn't write number of levels");
        }
        WriteInt32(value, m_firstFree);
        if (!m_directory.Set("FirstFreeBlockHandle", value, 4)) {
            throw Exception("ERROR - While closing file: Couldn't write first free block handle");
        }
        const uint8_t version[4] = {1, 0, 0, 0};
        bool configured = m_directory.Set("Version", version, 4);
        if (configured && !m_lengths.empty()) {
            std::string info;
            // The lengths 4 and 5 become "4,5" with a stored size of 4, which includes the
            // terminator. An empty list leaves the stored entries as they are.
            for (size_t i = 0; i < m_lengths.size(); ++i) {
                info += (i > 0 ? "," : "") + std::to_string(m_lengths[i]);
            }
            const auto size = static_cast<int32_t>(info.size() + 1);
            WriteInt32(value, size);
            configured = m_directory.Set("PcdLengthInfo", info.c_str(), size) &&
                         m_directory.Set("sizePcdLengthInfo", value, 4);
        }
        if (!configured) {
            throw Exception("ERROR - While closing file: Couldn't write configuration");
        }
        try {
            BlockChainStream writer(m_file.Get(), true);
            if (!m_directory.Store(writer)) {
                throw Exception("ERROR - While Creating file: Couldn't write TableDirectory");
            }
        } catch (const BlockStreamError&) {
            throw Exception("ERROR - While writing file");
        }
        for (int32_t slot = 0; slot < kCacheSlots; ++slot) {
            Node& node = m_cache[static_cast<size_t>(slot)];
            if (node.dirty) {
                WriteBlock(m_slotBlocks[static_cast<size_t>(slot)], node.bytes.data());
                node.dirty = false;
            }
        }
    }
    m_slotBlocks.fill(-1);
    m_open = false;
    if (!m_file.Close()) {
        throw Exception("ERROR - While closing file");
    }
    return 1;
}

template class BplusTree2<CExtPlzIdx2>;

} // namespace geoquery
