/*
 * Stores named root values and numbered blocks in one file of 512-byte units, growing it at the
 * end whenever space is needed. The directory of root values is a chain of 4096-byte blocks walked
 * by a stream that calls back into the file's unit reads, writes and growth. The allocation table
 * is a second chain, found through the root value "FirstBatBlock", so the directory must be read
 * before the table when opening and written after it when closing. Both live in memory in between,
 * while block data goes straight to its units. Chains read back are checked for repeated units, so
 * a loop ends in an error.
 */
#include "rasterviewer/storage/BlockStorageFile.h"

#include "common/log/LogClient.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/ShareReadFile.h"
#include "rasterviewer/storage/DirectoryStream.h"
#include "rasterviewer/storage/LittleEndian.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace rasterviewer {

namespace {

// ReadUnits asks for at most 64 * 512 = 32768 bytes at a time.
constexpr int32_t kReadPieceUnits = 64;
constexpr char kFirstBatBlock[] = "FirstBatBlock";

// Takes 64-bit values so that the sum of two int32 arguments cannot overflow before the
// comparison. With kMaxUnits 4194304, eight units at 4194296 still fit and eight at 4194297 do
// not.
bool PositionFits(int64_t unit, int64_t count) {
    return unit >= 0 && count >= 0 && unit + count <= kMaxUnits;
}

} // namespace

// The buffer holds 1024 characters with the terminator, so vsnprintf cuts a longer line to 1023.
void RvLog(int32_t level, const char* format, ...) {
    std::array<char, 1024> text{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    LogText(kLogChannel, level, text.data());
}

// ---- DirectoryStream -------------------------------------------------------------------

DirectoryStream::DirectoryStream(BlockStorageFile& file, bool writer)
    : m_file(file), m_writer(writer) {}

// Writes a block still pending when the stream goes away. The result is lost here, so a writer
// that must know about failure calls Flush itself first, as WriteDirectory does.
DirectoryStream::~DirectoryStream() {
    Flush();
}

// Stamps the two leading words and writes the current block, for a writer only; a reader just
// drops its block. The state is reset even when the write fails, so a second call writes nothing
// and returns true. Since the block is zeroed here, anything needed from it, such as the link,
// must be read before.
bool DirectoryStream::Flush() {
    bool ok = true;
    if (m_writer && m_unit >= 0) {
        WriteLE32(m_block.data(), kBlockUnits);
        WriteLE32(m_block.data() + 4, kBlockBytes);
        ok = m_file.WriteUnits(m_unit, kBlockUnits, m_block.data());
    }
    m_block.fill(0);
    m_unit = -1;
    m_area = {};
    return ok;
}

// A negative unit is the end of the chain: it leaves an empty block and counts as success.
// Otherwise the unit is recorded before it is read, so a failed read also leaves it in m_seen. A
// writer loads existing blocks too, which keeps their links and lets a rewritten directory reuse
// its old chain.
bool DirectoryStream::Load(int32_t unit) {
    if (unit < 0) {
        m_block.fill(0);
        m_unit = -1;
        return true;
    }
    if (!m_seen.insert(unit).second) {
        RvLog(loglevel::Error, "BlockStorageFile: directory chain returns to unit %d\n", unit);
        return false;
    }
    if (!m_file.ReadUnits(unit, kBlockUnits, m_block.data())) {
        return false;
    }
    m_unit = unit;
    return true;
}

int32_t DirectoryStream::Allocate() {
    return m_writer ? m_file.Grow(kBlockUnits) : -1;
}

// The area excludes the two leading words and the link: 4092 - 8 = 4084 bytes. It points into
// m_block, so the next Load or Flush changes the bytes behind an Area handed out earlier.
void DirectoryStream::SetArea() {
    if (m_unit < 0) {
        m_area = {};
    } else {
        m_area = {m_block.data() + kAreaOffset, kLinkOffset - kAreaOffset};
    }
}

bool DirectoryStream::Rewind() {
    if (!Flush()) {
        return false;
    }
    m_seen.clear();
    if (!Load(0)) {
        // The failed Load has already recorded unit 0, and without this clear the second Load(0)
        // would report a loop. Allocate must return exactly 0, which happens only when the file
        // holds no whole unit; a reader gets -1 and fails.
        m_seen.clear();
        if (Allocate() != 0 || !Load(0)) {
            return false;
        }
    }
    SetArea();
    return true;
}

bool DirectoryStream::Next() {
    if (m_unit < 0) {
        return true;
    }
    int32_t link = ReadLE32(m_block.data() + kLinkOffset);
    if (link >= 1) {
        const int64_t units = m_file.FileUnits();
        if (units < 0 || static_cast<int64_t>(link) + kBlockUnits > units) {
            RvLog(loglevel::Error, "BlockStorageFile: directory link %d lies beyond the file\n",
                  link);
            return false;
        }
    } else {
        // Reached when the stored link is 0 or less, the end of the chain; unit 0 is the first
        // block and so never a successor. A writer gets a new block and stores its unit in the
        // current one before the Flush below writes it. A reader gets -1, which Load turns into an
        // empty area, and later calls return true at once.
        link = Allocate();
        if (link > 0) {
            WriteLE32(m_block.data() + kLinkOffset, link);
        } else if (m_writer) {
            return false;
        }
    }
    if (!Flush() || !Load(link)) {
        return false;
    }
    SetArea();
    return true;
}

// ---- BlockStorageFile --------------------------------------------------------------------

bool BlockStorageFile::Create(int32_t mode) {
    if (m_open || (mode & 1) == 0 || m_fileName.empty()) {
        return false;
    }
    // Set before any unit is written, because WriteUnits refuses while the mode is 0.
    m_mode = mode;
    // A new file starts with an empty directory. What the object still holds from a file it
    // closed before names that file's table block and tree, which the new file does not have:
    // written into it, they would make its Close fail and leave it unreadable.
    m_root = NamedValueBuffer();
    const size_t slash = m_fileName.find_last_of("\\/");
    // A slash at position 0 is skipped, as the folder would be the root. The result of mkdir is
    // not used: the folder usually exists already, and if it is really missing, opening the file
    // fails.
    if (slash != std::string::npos && slash > 0) {
        ::mkdir(platform::fs::NativePath(m_fileName.substr(0, slash)).c_str(), 0755);
    }
    m_fd = platform::fs::OpenShareRead(m_fileName, platform::fs::ShareOpen::CreateAlways);
    if (!m_fd.Valid()) {
        return false;
    }
    m_open = true;
    return WriteDirectory();
}

bool BlockStorageFile::Open(int32_t mode) {
    if (m_open || m_fileName.empty()) {
        return false;
    }
    m_mode = mode;
    m_fd =
        platform::fs::OpenShareRead(m_fileName, mode == 0 ? platform::fs::ShareOpen::ReadExisting
                                                          : platform::fs::ShareOpen::WriteExisting);
    if (!m_fd.Valid()) {
        return false;
    }
    // ReadUnits refuses while m_open is false, so the flag is set before the directory is read and
    // taken back by Abandon when that fails.
    m_open = true;
    if (!ReadDirectory()) {
        RvLog(loglevel::Error, "BlockStorageFile: the directory of %s cannot be read\n",
              m_fileName.c_str());
        Abandon();
        return false;
    }
    return true;
}

void BlockStorageFile::Abandon() {
    m_fd.Close();
    m_open = false;
}

bool BlockStorageFile::Close() {
    if (!m_open) {
        return false;
    }
    // The directory is written while the descriptor is still open; on failure the file stays open
    // with its values in memory, so Close can be called again.
    if (!IsReadOnly() && !WriteDirectory()) {
        return false;
    }
    if (!m_fd.Close()) {
        return false;
    }
    m_open = false;
    return true;
}

int64_t BlockStorageFile::FileUnits() const {
    uint64_t size = 0;
    if (!m_fd.Size(&size)) {
        return -1;
    }
    return static_cast<int64_t>(size / kUnitBytes);
}

// Returns the first new unit, counted in whole units of the old size. If a 1000-byte file grows by
// 8, first is 1, the size becomes 5096 and units 1 to 8 are zeroed, which also overwrites the
// partial unit that began at byte 512. With n = 0 nothing changes and the current end is returned.
int32_t BlockStorageFile::Grow(int32_t n) {
    if (!m_open || n < 0) {
        return -1;
    }
    uint64_t size = 0;
    if (!m_fd.Size(&size)) {
        return -1;
    }
    const auto first = static_cast<int64_t>(size / kUnitBytes);
    if (!PositionFits(first, n) || !m_fd.Resize(size + static_cast<uint64_t>(n) * kUnitBytes)) {
        return -1;
    }
    const std::array<uint8_t, kUnitBytes> zeros{};
    for (int32_t i = 0; i < n; ++i) {
        if (!WriteUnits(static_cast<int32_t>(first + i), 1, zeros.data())) {
            return -1;
        }
    }
    return static_cast<int32_t>(first);
}

bool BlockStorageFile::ReadUnits(int32_t unit, int32_t count, uint8_t* buffer) {
    // A count of 0 fails here, whereas WriteUnits accepts it and writes nothing.
    if (!m_open || !PositionFits(unit, count) || count == 0) {
        return false;
    }
    int64_t offset = static_cast<int64_t>(unit) * kUnitBytes;
    int64_t remaining = static_cast<int64_t>(count) * kUnitBytes;
    while (remaining > 0) {
        const int64_t piece = std::min<int64_t>(remaining, int64_t{kReadPieceUnits} * kUnitBytes);
        int64_t done = 0;
        while (done < piece) {
            const ssize_t got = ::pread(m_fd.Get(), buffer + done, piece - done, offset + done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // pread returns 0 at the end of the file, so a range only partly inside the file
            // fails, though the buffer may already hold its first bytes.
            if (got <= 0) {
                return false;
            }
            done += got;
        }
        buffer += piece;
        offset += piece;
        remaining -= piece;
    }
    return true;
}

bool BlockStorageFile::WriteUnits(int32_t unit, int32_t count, const uint8_t* buffer) {
    if (!m_open || IsReadOnly() || !PositionFits(unit, count)) {
        return false;
    }
    const int64_t offset = static_cast<int64_t>(unit) * kUnitBytes;
    const int64_t total = static_cast<int64_t>(count) * kUnitBytes;
    int64_t done = 0;
    while (done < total) {
        const ssize_t put = ::pwrite(m_fd.Get(), buffer + done, total - done, offset + done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += put;
    }
    return true;
}

bool BlockStorageFile::SetRootValue(const std::string& name, const uint8_t* value, int32_t length) {
    if (!m_open) {
        return false;
    }
    if (m_root.Set(name, value, length)) {
        return true;
    }
    // The value buffer has no room until first used; it then gets one data area of 4084 bytes and
    // the value is tried once more. With room already reserved, a refused value is reported as
    // failure and the buffer is not enlarged here.
    if (m_root.Capacity() == 0) {
        m_root.Resize(
            m_root.Capacity() + DirectoryStream::kLinkOffset - DirectoryStream::kAreaOffset, true);
        return m_root.Set(name, value, length);
    }
    return false;
}

int32_t BlockStorageFile::GetRootValue(const std::string& name, uint8_t* buffer,
                                       int32_t bufferLength) const {
    if (!m_open) {
        return -1;
    }
    return m_root.Get(name, buffer, bufferLength);
}

bool BlockStorageFile::CopyRootValues(const BlockStorageFile& other) {
    m_root.CopyFrom(other.m_root);
    return true;
}

// Units count from 0, so a 4096-byte file accepts 0 to 7.
bool BlockStorageFile::Check(int32_t unit) {
    if (unit < 0) {
        RvLog(loglevel::Error, "BlockStorageFile::Check() : BlockNo ist negativ!\n");
        return false;
    }
    uint64_t size = 0;
    m_fd.Size(&size);
    if (static_cast<uint64_t>(unit) < size / kUnitBytes) {
        return true;
    }
    RvLog(loglevel::Error, "BlockStorageFile::Check() : BlockNo ist zu gross:\n");
    RvLog(loglevel::Error, " %ld >= %ld / %ld\n", static_cast<long>(unit), static_cast<long>(size),
          static_cast<long>(kUnitBytes));
    return false;
}

bool BlockStorageFile::WriteDirectory() {
    DirectoryStream stream(*this, true);
    if (!m_root.WriteTo(&stream)) {
        return false;
    }
    // Flushed explicitly so that a failed write of the last block reaches the caller.
    return stream.Flush();
}

bool BlockStorageFile::ReadDirectory() {
    DirectoryStream stream(*this, false);
    return m_root.ReadFrom(&stream);
}

// ---- BlockStorageFileWithBAT ---------------------------------------------------------------

int32_t BlockStorageFileWithBAT::FirstBatBlock() const {
    std::array<uint8_t, 4> value{};
    if (GetRootValue(kFirstBatBlock, value.data(), 4) != 4) {
        return -1;
    }
    return ReadLE32(value.data());
}

bool BlockStorageFileWithBAT::Create(int32_t mode) {
    if (!BlockStorageFile::Create(mode)) {
        return false;
    }
    // The base Create has already placed the directory, which must start at unit 0, so the table
    // block grown by SaveBat comes behind it. Clearing the table drops entries of a file this
    // object held before.
    m_bat.clear();
    SaveBat();
    return true;
}

bool BlockStorageFileWithBAT::Open(int32_t mode) {
    if (!BlockStorageFile::Open(mode)) {
        return false;
    }
    if (!LoadBat()) {
        RvLog(loglevel::Error, "BlockStorageFileWithBAT: the allocation table of %s is damaged\n",
              m_fileName.c_str());
        Abandon();
        return false;
    }
    return true;
}

bool BlockStorageFileWithBAT::Close() {
    // SaveBat goes before the base Close because it may set "FirstBatBlock", which reaches the
    // file only with the directory written there.
    if (m_open && !IsReadOnly() && !SaveBat()) {
        return false;
    }
    return BlockStorageFile::Close();
}

bool BlockStorageFileWithBAT::CopyRootValues(const BlockStorageFile& other) {
    // Read before the copy overwrites it: the other file's value names a unit in that file, and
    // following it here would load or overwrite unrelated units.
    const int32_t own = FirstBatBlock();
    BlockStorageFile::CopyRootValues(other);
    std::array<uint8_t, 4> value{};
    WriteLE32(value.data(), own);
    return SetRootValue(kFirstBatBlock, value.data(), 4);
}

bool BlockStorageFileWithBAT::Check(int32_t handle) {
    if (handle < 0) {
        RvLog(loglevel::Error, "BlockStorageFileWithBAT::Check() : BlockHdl ist negativ\n");
        return false;
    }
    if (handle < TableSize()) {
        return BlockStorageFile::Check(m_bat[handle].first);
    }
    RvLog(loglevel::Error, "BlockStorageFileWithBat::Check() : BlockHdl ist zu gross:\n");
    RvLog(loglevel::Error, " %ld <= %ld \n", static_cast<long>(TableSize()),
          static_cast<long>(handle));
    return false;
}

// A handle is an index into m_bat, and its entry stays {-1, 0}, a handle without storage, until
// units are assigned. Entries are only appended while the file is open, so handles keep their
// meaning.
int32_t BlockStorageFileWithBAT::NewHandle() {
    m_bat.push_back({});
    return TableSize() - 1;
}

int32_t BlockStorageFileWithBAT::AllocBlock(int32_t units) {
    if (units <= 0) {
        return -1;
    }
    // The file grows before the handle is made, so a failed Grow leaves no empty entry in the
    // table.
    const int32_t first = Grow(units);
    if (first < 0) {
        return -1;
    }
    const int32_t handle = NewHandle();
    m_bat[handle] = {first, units};
    return handle;
}

BatEntry BlockStorageFileWithBAT::LookupHandle(int32_t handle) const {
    if (handle < 0 || handle >= TableSize()) {
        return {};
    }
    return m_bat[handle];
}

bool BlockStorageFileWithBAT::ReadBlock(int32_t handle, int32_t bufferUnits, uint8_t* buffer) {
    const BatEntry entry = LookupHandle(handle);
    // The buffer may be larger than the block: a 3-unit block read into an 8-unit buffer fills the
    // first 1536 bytes and leaves the rest as it was.
    if (entry.first == -1 || bufferUnits < entry.count) {
        return false;
    }
    return ReadUnits(entry.first, entry.count, buffer);
}

bool BlockStorageFileWithBAT::WriteBlock(int32_t handle, int32_t bufferUnits,
                                         const uint8_t* buffer) {
    const BatEntry entry = LookupHandle(handle);
    if (entry.first == -1 || bufferUnits < entry.count) {
        return false;
    }
    return WriteUnits(entry.first, entry.count, buffer);
}

// Rewrites the table along its existing chain and appends blocks when it runs out. Entry i lands
// in table block i / 510 at byte 12 + 8 * (i % 510), so handle 600 is in the second block at byte
// 732.
bool BlockStorageFileWithBAT::SaveBat() {
    std::array<uint8_t, DirectoryStream::kBlockBytes> block{};
    int32_t cur = FirstBatBlock();
    std::set<int32_t> seen;
    // No table yet: one block is grown and prepared as {8 units, 12 bytes in use, no next}, and
    // its unit is recorded as a root value. That value is only in memory until the directory is
    // written.
    if (cur == -1) {
        cur = Grow(DirectoryStream::kBlockUnits);
        if (cur < 0) {
            return false;
        }
        WriteLE32(block.data(), DirectoryStream::kBlockUnits);
        WriteLE32(block.data() + 4, kBatHeader);
        WriteLE32(block.data() + 8, -1);
        std::array<uint8_t, 4> value{};
        WriteLE32(value.data(), cur);
        if (!SetRootValue(kFirstBatBlock, value.data(), 4)) {
            return false;
        }
    } else if (!ReadUnits(cur, DirectoryStream::kBlockUnits, block.data())) {
        return false;
    }
    seen.insert(cur);
    const auto linkOf = [&block] { return ReadLE32(block.data() + 8); };
    const auto readAt = [&](int32_t unit) {
        if (!seen.insert(unit).second) {
            RvLog(loglevel::Error, "BlockStorageFileWithBAT: table chain returns to unit %d\n",
                  unit);
            return false;
        }
        return ReadUnits(unit, DirectoryStream::kBlockUnits, block.data());
    };
    size_t i = 0;
    for (;;) {
        const size_t n = std::min<size_t>(kBatEntriesPerBlock, m_bat.size() - i);
        if (n > 0) {
            for (size_t k = 0; k < n; ++k) {
                WriteLE32(block.data() + kBatHeader + 8 * k, m_bat[i + k].first);
                WriteLE32(block.data() + kBatHeader + 8 * k + 4, m_bat[i + k].count);
            }
            // A full block has 12 + 8 * 510 = 4092 bytes in use. The link at byte 8 is left alone,
            // so a block read from the file still leads to its successor.
            WriteLE32(block.data() + 4, static_cast<int32_t>(kBatHeader + 8 * n));
            i += n;
        }
        // Tested before a successor is sought, so exactly 510 entries need one block, while 511
        // need a second with 20 bytes in use.
        if (i >= m_bat.size()) {
            break;
        }
        const int32_t link = linkOf();
        if (link != -1) {
            if (!WriteUnits(cur, DirectoryStream::kBlockUnits, block.data())) {
                return false;
            }
            cur = link;
            if (!readAt(cur)) {
                return false;
            }
        } else {
            // The successor is grown first because its unit has to be in the current block when
            // that is written; only then is the buffer reset for the new block.
            const int32_t next = Grow(DirectoryStream::kBlockUnits);
            if (next < 0) {
                return false;
            }
            WriteLE32(block.data() + 8, next);
            if (!WriteUnits(cur, DirectoryStream::kBlockUnits, block.data())) {
                return false;
            }
            cur = next;
            seen.insert(cur);
            block.fill(0);
            WriteLE32(block.data(), DirectoryStream::kBlockUnits);
            WriteLE32(block.data() + 4, kBatHeader);
            WriteLE32(block.data() + 8, -1);
        }
    }
    // The loop leaves with the last filled block still unwritten.
    if (!WriteUnits(cur, DirectoryStream::kBlockUnits, block.data())) {
        return false;
    }
    // Blocks left over behind the last entry stay linked for later growth but are marked as
    // holding none. Otherwise LoadBat would append their old entries as extra handles.
    while (linkOf() != -1) {
        cur = linkOf();
        if (!readAt(cur)) {
            return false;
        }
        WriteLE32(block.data() + 4, kBatHeader);
        if (!WriteUnits(cur, DirectoryStream::kBlockUnits, block.data())) {
            return false;
        }
    }
    return true;
}

// Rebuilds the table in chain order, so each entry gets back the index it was saved under. Without
// a "FirstBatBlock" value the table is empty and the result true. On failure m_bat keeps the
// entries read so far; Open then abandons the file.
bool BlockStorageFileWithBAT::LoadBat() {
    m_bat.clear();
    int32_t cur = FirstBatBlock();
    const int64_t units = FileUnits();
    std::array<uint8_t, DirectoryStream::kBlockBytes> block{};
    std::set<int32_t> seen;
    while (cur != -1) {
        if (cur < 0 || static_cast<int64_t>(cur) + DirectoryStream::kBlockUnits > units) {
            RvLog(loglevel::Error, "BlockStorageFileWithBAT: table block %d lies beyond the file\n",
                  cur);
            return false;
        }
        if (!seen.insert(cur).second) {
            RvLog(loglevel::Error, "BlockStorageFileWithBAT: table chain returns to unit %d\n",
                  cur);
            return false;
        }
        if (!ReadUnits(cur, DirectoryStream::kBlockUnits, block.data())) {
            return false;
        }
        const int32_t used = ReadLE32(block.data() + 4);
        // Whole 8-byte entries must fill the used bytes: 20 gives one entry, 4092 gives 510, and
        // 24 is rejected. The upper bound also keeps the entry reads inside the block.
        if (used < kBatHeader || used > DirectoryStream::kLinkOffset ||
            (used - kBatHeader) % 8 != 0) {
            RvLog(loglevel::Error, "BlockStorageFileWithBAT: table block %d has %d bytes in use\n",
                  cur, used);
            return false;
        }
        const int32_t n = (used - kBatHeader) / 8;
        for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
            BatEntry entry{ReadLE32(block.data() + kBatHeader + 8 * k),
                           ReadLE32(block.data() + kBatHeader + 8 * k + 4)};
            // An entry {-1, 0} is valid and is kept, since skipping it would shift all later
            // handles down by one.
            const bool none = entry.first == -1 && entry.count == 0;
            if (!none && (entry.first < 0 || entry.count <= 0 ||
                          static_cast<int64_t>(entry.first) + entry.count > units)) {
                RvLog(loglevel::Error,
                      "BlockStorageFileWithBAT: table entry %zu {%d, %d} lies beyond the file\n",
                      m_bat.size(), entry.first, entry.count);
                return false;
            }
            m_bat.push_back(entry);
        }
        cur = ReadLE32(block.data() + 8);
    }
    return true;
}

} // namespace rasterviewer
