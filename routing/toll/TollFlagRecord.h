#pragma once
// The flag record of a toll flag data file: a small table that gives seven flags to entries
// addressed by position or by a 16-bit key.
//     uint8 header (bits 4-5: 0 one flag byte per entry by position, 1 keyed entries);
//     uint16 N; then N flag bytes, or N entries {int16 key; uint8 flags}.
// Lookups never read past the record's end: an entry that lies beyond it is not there, and a
// record too short to hold its header and count gives -7007 for the count and every lookup.
// A failed SetRecord keeps the record set before.
// Codes are plain return values: 0, -7006 without a record, -7007 bad range or index out of
// the entries, -7009 key not found or an unknown layout. One reader belongs to one thread; the
// bytes are borrowed from the caller, who keeps them alive while the record is set.

#include <array>
#include <cstdint>

namespace toll {

class CTollFlagReader {
public:
    static constexpr int32_t kFlagCount = 7;
    using Flags = std::array<bool, kFlagCount>;

    virtual ~CTollFlagReader() = default;
    virtual int32_t SetRecord(const uint8_t* begin, const uint8_t* end);
    // Layout 0: the entry at the index; layout 1: the first entry whose key equals the value
    // taken as int16. Bit 0 of the flag byte is flags[0].
    virtual int32_t GetFlags(int32_t indexOrKey, Flags& flags) const;
    virtual int32_t GetEntryCount(uint16_t& count) const;

private:
    const uint8_t* m_begin = nullptr;
    const uint8_t* m_end = nullptr;
};

} // namespace toll
