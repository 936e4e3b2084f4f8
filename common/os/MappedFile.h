#pragma once
// Memory-mapped access to one existing file: any number of views over parts of it are mapped,
// flushed and unmapped by the caller, who owns the view records. The file can grow or shrink
// only while no view is mapped. Sizes and offsets are 32 bits; files of 4 GiB and more are
// refused. Every failure is a false result. One object is used by one thread at a time.

#include "common/text/WideString.h"
#include "platform/fs/MappedRegion.h"

#include <cstddef>
#include <cstdint>

// One view, owned by the caller. Destroying a record that is still mapped unmaps it; the file
// object's view count is then the caller's to keep right with UnmapView.
struct MappedView {
    // Address of the requested offset inside the view; null when not mapped.
    std::byte* data = nullptr;
    // Bytes requested from the offset; 0 maps up to the end of the file.
    uint32_t length = 0;
    // The platform's view, which starts at the offset rounded down to the granularity.
    platform::fs::MappedRegion region;

    // The address of the view's start; null when not mapped.
    std::byte* Base() const { return region.Data(); }
};

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    virtual ~MappedFile();

    // Closes what was open, then opens an existing, non-empty file read-only or read-write
    // and prepares its mapping. False leaves the object closed.
    bool Open(const WideString& path, bool readOnly);
    // Closes what was open, then creates the file read-write (or empties the existing one),
    // sets its size (zero bytes) and prepares its mapping; views of it are writable and shared
    // with every process that maps the file. False leaves the object closed.
    bool Create(const WideString& path, uint32_t size);
    // Holds a shared lock on the open file until it is closed, so that a process asking for
    // an exclusive lock tells the file is in use. False when nothing is open or it is refused.
    bool LockShared();
    // Maps length bytes from offset (see MappedView). False when nothing is open or the range
    // does not lie inside the file.
    bool MapView(MappedView& view, uint32_t offset);
    // False when the view is not mapped or the platform refuses.
    bool UnmapView(MappedView& view);
    // Writes a mapped view back to the file and waits for it; nothing for an unmapped view.
    void Flush(MappedView& view);
    // Sets the file's size (new bytes are zero) and prepares the mapping again. False while a
    // view is mapped, when the size cannot be set, or when the mapping cannot be prepared
    // again (a size of 0: the object is then closed).
    bool Resize(uint32_t newSize);
    // Closes the file; views the caller still holds stay valid until it unmaps them.
    void CloseMapping();

    bool IsOpen() const { return m_file.Valid(); }
    const WideString& Path() const { return m_path; }
    bool IsReadOnly() const { return m_bReadOnly; }
    uint32_t Size() const { return m_nSize; }
    uint32_t ViewCount() const { return m_nViews; }

private:
    bool CreateMapping();

    WideString m_path;
    platform::fs::FileDescriptor m_file;
    // Linux maps straight from the descriptor; the flag stands for the mapping object.
    bool m_bMapping = false;
    bool m_bReadOnly = false;
    uint32_t m_nSize = 0;
    uint32_t m_nViews = 0;
};
