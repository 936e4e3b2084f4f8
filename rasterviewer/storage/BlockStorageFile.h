#pragma once
// The raster database file: 512-byte units, a directory of named root values from unit 0
// (DirectoryStream) and, in BlockStorageFileWithBAT, numbered blocks through an allocation
// table of {first unit, unit count} entries kept in a chain of 8-unit table blocks
// {8, bytes in use 12 + 8n, next unit or -1, n entries}. Integers are little-endian int32.
//
// Directory and table live in memory while the file is open and reach the file at Close
// (the directory also at Create). Create always starts with an empty directory, also on an
// object that held another file before, whose directory would describe blocks the new file
// does not have. The file is opened with the share mode "others may read":
// while any open holds it, a writer's Create or read-write Open of the same file fails.
//
// Every operation reports failure by its result (false or -1) and throws nothing. A file
// being opened is outside input: its chains, links, table entries and counts are checked
// against the file and the 4096-byte blocks, and a damaged file fails Open with a line on
// "CVN.RV" at level 20; a failed Open leaves the file closed. Reads that the end of the file
// cuts short fail. One thread at a time per object; the block cache locks around it.

#include "platform/base/FileDescriptor.h"
#include "rasterviewer/storage/NamedValueBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rasterviewer {

inline constexpr int32_t kUnitBytes = 512;
// Units from here on lie beyond the 32-bit byte offsets of the format.
inline constexpr int64_t kMaxUnits = 4194304;
inline constexpr char kLogChannel[] = "CVN.RV";

// Logs a formatted line on "CVN.RV" (the text is formatted here, so the log holds it whole).
void RvLog(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

class BlockStorageFile {
public:
    BlockStorageFile() = default;
    virtual ~BlockStorageFile() = default;
    BlockStorageFile(const BlockStorageFile&) = delete;
    BlockStorageFile& operator=(const BlockStorageFile&) = delete;

    void SetFileName(const std::string& name) { m_fileName = name; }
    const std::string& FileName() const noexcept { return m_fileName; }
    // mode bit 0 must be set. Makes one missing folder level, replaces an existing file and
    // writes the directory held.
    virtual bool Create(int32_t mode);
    // mode 0 read-only, else read-write.
    virtual bool Open(int32_t mode);
    // Writes the directory unless read-only; false (and still open) when that fails.
    virtual bool Close();
    bool IsOpen() const noexcept { return m_open; }
    bool IsReadOnly() const noexcept { return m_mode == 0; }

    // First unit of n new zero units at the end of the file, or -1.
    int32_t Grow(int32_t n);
    // count units at unit; the buffer holds count * 512 bytes. A short read fails.
    bool ReadUnits(int32_t unit, int32_t count, uint8_t* buffer);
    bool WriteUnits(int32_t unit, int32_t count, const uint8_t* buffer);
    // The file's size in whole units, or -1.
    int64_t FileUnits() const;

    bool SetRootValue(const std::string& name, const uint8_t* value, int32_t length);
    int32_t GetRootValue(const std::string& name, uint8_t* buffer, int32_t bufferLength) const;
    virtual bool CopyRootValues(const BlockStorageFile& other);
    virtual bool Check(int32_t unit);

protected:
    bool WriteDirectory();
    bool ReadDirectory();
    // Closes the descriptor without writing (after a failed open).
    void Abandon();

    bool m_open = false;
    std::string m_fileName;
    int32_t m_mode = 0;
    platform::base::FileDescriptor m_fd;
    NamedValueBuffer m_root;
};

struct BatEntry {
    int32_t first = -1;
    int32_t count = 0;
};

class BlockStorageFileWithBAT : public BlockStorageFile {
public:
    static constexpr int32_t kBatEntriesPerBlock = 510;
    static constexpr int32_t kBatHeader = 12;

    bool Create(int32_t mode) override;
    bool Open(int32_t mode) override;
    bool Close() override;
    bool CopyRootValues(const BlockStorageFile& other) override;
    bool Check(int32_t handle) override;

    // A new handle with units new zero units, or -1.
    int32_t AllocBlock(int32_t units);
    // The whole block of the handle; false for a handle without storage or a buffer of fewer
    // units than the block.
    bool ReadBlock(int32_t handle, int32_t bufferUnits, uint8_t* buffer);
    bool WriteBlock(int32_t handle, int32_t bufferUnits, const uint8_t* buffer);
    // {-1, 0} for a handle outside the table.
    BatEntry LookupHandle(int32_t handle) const;
    int32_t NewHandle();
    int32_t TableSize() const noexcept { return static_cast<int32_t>(m_bat.size()); }
    bool SaveBat();
    bool LoadBat();

private:
    int32_t FirstBatBlock() const;

    std::vector<BatEntry> m_bat;
};

} // namespace rasterviewer
