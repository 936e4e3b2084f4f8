#pragma once
// Memory-mapped access to one existing file: any number of views over parts of it are mapped,
// flushed and unmapped by the caller, who owns the view records. The file can grow or shrink
// only while no view is mapped. Sizes and offsets are 32 bits; files of 4 GiB and more are
// refused. Every failure is a false result. One object is used by one thread at a time. A view
// must lie inside the file: an offset at or past the end, or a length that reaches past it, is
// refused instead of mapping pages whose bytes would fault when touched (a length of 0 or one
// above the file size still means "to the end of the file").
// OpenMemory serves bytes held in memory the same way, in place of a file on disk.

#include "common/text/WideString.h"
#include "platform/fs/MappedRegion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One view, owned by the caller. Destroying a record that is still mapped unmaps it; the file
// object's view count is then the caller's to keep right with UnmapView.
struct MappedView {
    // Address of the requested offset inside the view; null when not mapped.
    std::byte* data = nullptr;
    // Bytes requested from the offset; 0 maps up to the end of the file.
    uint32_t length = 0;
    // The platform's view, which starts at the offset rounded down to the granularity.
    platform::fs::MappedRegion region;
    // A view of a read-only file is a part of the file's one mapping of all of it, which
    // lives as long as the file is open or a view of it is held.
    std::shared_ptr<const platform::fs::MappedRegion> whole;
    // A view of bytes in memory (OpenMemory) points into them and keeps them alive.
    std::shared_ptr<std::vector<std::byte>> memory;

    // The address of the view's start; null when not mapped.
    std::byte* Base() const {
        if (memory != nullptr) {
            return data; // bytes in memory need no alignment
        }
        if (whole == nullptr) {
            return region.Data();
        }
        const size_t offset = static_cast<size_t>(data - whole->Data());
        return data - offset % platform::fs::MappingGranularity();
    }
    bool Mapped() const { return region.Mapped() || whole != nullptr || memory != nullptr; }
    // Lets the view go without its file (one that outlived the file's close).
    void Release() {
        region.Unmap();
        whole.reset();
        memory.reset();
        data = nullptr;
    }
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
    // Closes what was open, then serves `bytes` as the file named `name`, read-only or
    // read-write: views point into the bytes (and keep them alive), writes through them change
    // the bytes, Resize puts resized copies in their place (Memory() gives them; a size of 0
    // closes the object), and flushing does nothing. Nothing on disk is touched.
    // False, leaving the object closed, for an empty or null buffer, as for an empty file.
    bool OpenMemory(const WideString& name, std::shared_ptr<std::vector<std::byte>> bytes,
                    bool readOnly);
    // Holds a shared lock on the open file until it is closed, so that a process asking for
    // an exclusive lock tells the file is in use. False when nothing is open or it is refused.
    bool LockShared();
    // Maps length bytes from offset (see MappedView). False when nothing is open or the range
    // does not lie inside the file. A read-only file is mapped whole at its first view and
    // every view points into that mapping, so views come and go without a system call.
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

    bool IsOpen() const { return m_file.Valid() || m_memory != nullptr; }
    // True while the object serves bytes in memory (OpenMemory).
    bool IsMemory() const { return m_memory != nullptr; }
    // The bytes served in memory; null for a file on disk.
    const std::shared_ptr<std::vector<std::byte>>& Memory() const { return m_memory; }
    const WideString& Path() const { return m_path; }
    bool IsReadOnly() const { return m_bReadOnly; }
    uint32_t Size() const { return m_nSize; }
    uint32_t ViewCount() const { return m_nViews; }

private:
    bool CreateMapping();
    // Makes the mapping of the whole read-only file; false leaves views to be mapped one by one.
    bool MapWhole();

    WideString m_path;
    platform::fs::FileDescriptor m_file;
    // Linux maps straight from the descriptor; the flag stands for the mapping object.
    bool m_bMapping = false;
    bool m_bReadOnly = false;
    uint32_t m_nSize = 0;
    uint32_t m_nViews = 0;
    // The mapping of the whole read-only file, made at its first view.
    std::shared_ptr<platform::fs::MappedRegion> m_whole;
    // The bytes served in place of a file (OpenMemory); null for a file on disk.
    std::shared_ptr<std::vector<std::byte>> m_memory;
};
