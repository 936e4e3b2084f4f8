#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The head of a ".kx" archive: the first 1024 bytes of a file that packs up to 30 read-only map
// data files. The head lists its members by name with their byte ranges in the archive; the
// file cache opens the archive and serves each member like a file of its own.
//
// Head layout (little-endian): byte 0 version 4, bytes 1 to 3 zero, int32 head size 1024 at 4,
// int32 member count N (0 to 30) at 8, then N + 1 records from 12 on: an int64 offset from the
// start of the archive and a zero-terminated UTF-8 name. Record i starts member i, record N
// ends the last one; record 0 starts at 1024, right after the head.
//
// A head that fails a check opens as an archive without members, and a head whose records run
// past its 1024 bytes keeps the members read before that, the last of them empty. Names keep
// their first 16 UTF-16 units. A name is decoded as UTF-8, not widened byte by byte, so that a
// member with a non-ASCII name matches the file name the cache looks for (paths are UTF-8 on
// this platform); a byte that starts no valid sequence stands for itself, which is what the
// byte-by-byte widening gives, so ASCII and single-byte names read as before. After construction
// the object holds no pointer into the head and is read-only, so any thread may query it.

#include <array>
#include <cstdint>

class WideString;

class KxFile {
public:
    static constexpr int32_t kHeadSize = 1024;
    static constexpr int32_t kMaxMembers = 30;
    static constexpr int32_t kNameUnits = 16;
    static constexpr uint8_t kVersion = 4;

    virtual ~KxFile() = default;
    KxFile(const KxFile&) = delete;
    KxFile& operator=(const KxFile&) = delete;

    // The number of members (0 for a damaged head); returns 0.
    int32_t GetCount(uint16_t& count) const noexcept;
    // The first member whose name equals the first 16 units of `name`, ignoring case: 0 and
    // its index; geoerr::NoSuchElement with index 31 when none does. A null name finds nothing.
    int32_t Find(const char16_t* name, uint16_t& index) const noexcept;
    // The member's name (up to 16 units); geoerr::NoSuchElement (name unchanged) for an index not
    // below the count. Allocates the text (std::bad_alloc).
    int32_t GetName(uint16_t index, WideString& name) const;
    // Start and end of the member in the archive; geoerr::NoSuchElement (value unchanged) for an
    // index not below the count.
    int32_t GetBegin(uint16_t index, int64_t& offset) const noexcept;
    int32_t GetEnd(uint16_t index, int64_t& offset) const noexcept;

    // The names the file cache uses for the same queries.
    int32_t FindMember(const char16_t* name, uint16_t& index) const noexcept {
        return Find(name, index);
    }
    int32_t GetMemberStart(uint16_t index, int64_t& offset) const noexcept {
        return GetBegin(index, offset);
    }
    int32_t GetMemberEnd(uint16_t index, int64_t& offset) const noexcept {
        return GetEnd(index, offset);
    }

    // What parsing the head reported: 0; geoerr::BadFileFrame for a wrong version byte, head size,
    // member count or first offset; geoerr::VersionMismatch for reserved bytes that are not zero;
    // geoerr::FileTooSmall when the records ran past the head. Callers need not look: a damaged
    // head has no members.
    int32_t ParseResult() const noexcept { return m_parseResult; }

protected:
    KxFile() noexcept = default;

    // Hands out the head bytes (kHeadSize of them) for the parse, and takes them back.
    virtual int32_t AcquireHead() noexcept = 0;
    virtual int32_t ReleaseHead() noexcept = 0;

    // Reads the member table from [m_head, m_headEnd), which AcquireHead sets.
    int32_t Parse() noexcept;

    const uint8_t* m_head = nullptr;
    const uint8_t* m_headEnd = nullptr;

private:
    struct Entry {
        int64_t offset = 0;
        std::array<char16_t, kNameUnits + 1> name = {}; // zero-terminated
    };

    int32_t m_headSize = kHeadSize;
    int32_t m_maxMembers = kMaxMembers;
    int32_t m_count = -1; // -1 until parsed
    int32_t m_parseResult = 0;
    std::array<Entry, kMaxMembers + 1> m_entries = {};
};

// The read-only archive head, parsed from a buffer of 1024 bytes (borrowed for the
// constructor only; a null buffer gives an archive without members).
class KxFileRO final : public KxFile {
public:
    explicit KxFileRO(const uint8_t* head) noexcept;

protected:
    int32_t AcquireHead() noexcept override;
    int32_t ReleaseHead() noexcept override;

private:
    const uint8_t* m_buffer; // borrowed during construction only
};
