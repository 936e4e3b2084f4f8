#pragma once
// The records of the address index files, with their packed form on disk: one Codec per file
// kind gives the record size the system writes, the sizes it reads (Accepts), Pack and
// Unpack. Unpack reads exactly the accepted size it is given; it never fails.
//
//   ".con" 4 bytes: u32, low 24 bits the first list entry, high 8 bits the extra count
//          (read also: 5 bytes, i32 first and u8 count)
//   ".lst" 8 bytes: u16 language, 24-bit first index record, byte 5 bits 16-23 and bytes 6-7
//          bits 0-15 of the last index record (read also: 10 bytes, i16, i32, i32)
//   ".idx" 5 bytes as they stand; multi-word ".idx" 11 bytes (bytes 0-4, 24-bit first value,
//          byte 8 bits 16-23 and bytes 9-10 bits 0-15 of the second); ".mwe" an i32
//   ".lan" 6 bytes: u32 name offset, u16 language
//   ".hdl" the handle entry of the level (LevelHandles below)
//
// Connector and list records have two stored forms. The packed 4- and 8-byte forms above are
// the layout of the index data files, and the only one this system writes (building, appends).
// The 5- and 10-byte forms are the same records with every field at its full width (first
// list entry i32 and count u8; language i16 and two i32 index entries), as an index database
// describes them when it creates its connector and list files; a data set built that way is
// read as it stands rather than refused with RecordSize, since nothing is lost by reading it.
// The two forms of one file kind never meet those of the other (a ".con" opened as a ".lst"
// is still refused), and a file keeps its form: appending packed records to a wide file
// answers RecordSize.

#include <array>
#include <cstdint>
#include <cstring>

namespace locbytes {
inline uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t U64(const uint8_t* p) {
    return U32(p) | (uint64_t{U32(p + 4)} << 32);
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline void Put64(uint8_t* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
} // namespace locbytes

struct ConnectorRecord {
    uint32_t first = 0; // 24 bits used; 0 means none
    uint8_t extraCount = 0;
    bool operator==(const ConnectorRecord&) const = default;
};

struct ListRecord {
    uint16_t language = 0;
    uint32_t firstIndex = 0; // 24 bits used
    uint32_t lastIndex = 0;  // 24 bits used
    bool operator==(const ListRecord&) const = default;
};

struct IndexWordRecord {
    std::array<uint8_t, 5> head{};
    uint32_t first = 0;  // 24 bits used
    uint32_t second = 0; // 24 bits used
    bool operator==(const IndexWordRecord&) const = default;
};

using IndexRecord = std::array<uint8_t, 5>;
using PostingRecord = int32_t;

struct LanguageEntry {
    uint32_t NameOffset = 0;
    uint16_t Language = 0;
    bool operator==(const LanguageEntry&) const = default;
};

struct ConnectorCodec {
    using Record = ConnectorRecord;
    static constexpr uint32_t kSize = 4;
    static constexpr uint32_t kWideSize = 5;
    static constexpr uint32_t kMaxSize = kWideSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize || size == kWideSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put32(out, (r.first & 0xFFFFFFu) | (uint32_t{r.extraCount} << 24));
    }
    static void Unpack(const uint8_t* in, uint32_t size, Record& r) {
        if (size == kWideSize) {
            r.first = locbytes::U32(in);
            r.extraCount = in[4];
        } else {
            r.first = locbytes::U32(in) & 0xFFFFFFu;
            r.extraCount = in[3];
        }
    }
};

struct ListCodec {
    using Record = ListRecord;
    static constexpr uint32_t kSize = 8;
    static constexpr uint32_t kWideSize = 10;
    static constexpr uint32_t kMaxSize = kWideSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize || size == kWideSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put16(out, r.language);
        out[2] = static_cast<uint8_t>(r.firstIndex);
        out[3] = static_cast<uint8_t>(r.firstIndex >> 8);
        out[4] = static_cast<uint8_t>(r.firstIndex >> 16);
        out[5] = static_cast<uint8_t>(r.lastIndex >> 16);
        locbytes::Put16(out + 6, static_cast<uint16_t>(r.lastIndex));
    }
    static void Unpack(const uint8_t* in, uint32_t size, Record& r) {
        r.language = locbytes::U16(in);
        if (size == kWideSize) {
            r.firstIndex = locbytes::U32(in + 2);
            r.lastIndex = locbytes::U32(in + 6);
        } else {
            r.firstIndex = uint32_t{in[2]} | (uint32_t{in[3]} << 8) | (uint32_t{in[4]} << 16);
            r.lastIndex = (uint32_t{in[5]} << 16) | locbytes::U16(in + 6);
        }
    }
};

struct WordCodec {
    using Record = IndexWordRecord;
    static constexpr uint32_t kSize = 11;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        std::memcpy(out, r.head.data(), 5);
        out[5] = static_cast<uint8_t>(r.first);
        out[6] = static_cast<uint8_t>(r.first >> 8);
        out[7] = static_cast<uint8_t>(r.first >> 16);
        out[8] = static_cast<uint8_t>(r.second >> 16);
        locbytes::Put16(out + 9, static_cast<uint16_t>(r.second));
    }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) {
        std::memcpy(r.head.data(), in, 5);
        r.first = uint32_t{in[5]} | (uint32_t{in[6]} << 8) | (uint32_t{in[7]} << 16);
        r.second = (uint32_t{in[8]} << 16) | locbytes::U16(in + 9);
    }
};

// Single-word ".idx" records; the house-number index uses the same codec at 4 bytes.
template <uint32_t N> struct BytesCodec {
    using Record = std::array<uint8_t, N>;
    static constexpr uint32_t kSize = N;
    static constexpr uint32_t kMaxSize = N;
    static constexpr bool Accepts(uint32_t size) { return size == N; }
    static void Pack(const Record& r, uint8_t* out) { std::memcpy(out, r.data(), N); }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) { std::memcpy(r.data(), in, N); }
};

struct PostingCodec {
    using Record = PostingRecord;
    static constexpr uint32_t kSize = 4;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put32(out, static_cast<uint32_t>(r));
    }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) {
        r = static_cast<int32_t>(locbytes::U32(in));
    }
};

struct LanguageCodec {
    using Record = LanguageEntry;
    static constexpr uint32_t kSize = 6;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put32(out, r.NameOffset);
        locbytes::Put16(out + 4, r.Language);
    }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) {
        r.NameOffset = locbytes::U32(in);
        r.Language = locbytes::U16(in + 4);
    }
};

// The 64-bit object handle that stands for no map object.
inline constexpr uint64_t kNoneGeoAccessHandle = 0x00000000FFFFFFFFull;

struct RegionHandle {
    uint32_t LanguageIndex = 0;
    uint8_t Length = 0;
    std::array<uint8_t, 3> Reserved{};
    uint64_t GeoAccessHandle = 0;
    std::array<uint32_t, 5> NameOffset{}; // name types 1 to 5
    bool operator==(const RegionHandle&) const = default;
};

struct CityHandle {
    uint32_t LanguageIndex = 0;
    uint8_t Length = 0;
    std::array<uint8_t, 3> Reserved{};
    uint64_t GeoAccessHandle = 0;
    uint32_t PhonemeIndex = 0;
    uint8_t LengthPhoneme = 0;
    bool operator==(const CityHandle&) const = default;
};

struct City2Handle : CityHandle {
    uint32_t Reserved2 = 0;
    uint32_t PostcodeOffset = 0;
    uint32_t RepPostcodeOffset = 0;
    bool operator==(const City2Handle&) const = default;
};

// The town entry: the City2 layout with its word at 21 in use as the linked town's handle
// number and one word more.
struct TownHandle : CityHandle {
    uint32_t LinkedIndex = 0;
    uint32_t PostcodeOffset = 0;
    uint32_t RepPostcodeOffset = 0;
    uint32_t ExtraValue = 0;
    bool operator==(const TownHandle&) const = default;
};

// The in-memory street entry; on disk Length and LengthPhoneme ride in the top bytes of
// LanguageIndex and Reserved1. Packing works on the bytes written, so the caller's entry keeps
// its own fields (it is not left with the length bytes ORed into LanguageIndex and Reserved1).
struct StreetHandle {
    uint32_t LanguageIndex = 0; // below 2^24
    uint64_t GeoAccessHandle = 0;
    uint32_t Reserved1 = 0; // low 24 bits carried
    uint32_t Reserved2 = 0;
    uint32_t RepPostcodeOffset = 0;
    uint8_t Length = 0;
    uint8_t LengthPhoneme = 0;
    bool operator==(const StreetHandle&) const = default;
};

struct HNrHandle {
    uint64_t GeoAccessHandle = 0;
    uint32_t Reserved = 0;
    bool operator==(const HNrHandle&) const = default;
};

struct RegionHandleCodec {
    using Record = RegionHandle;
    static constexpr uint32_t kSize = 36;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put32(out, r.LanguageIndex);
        out[4] = r.Length;
        std::memcpy(out + 5, r.Reserved.data(), 3);
        locbytes::Put64(out + 8, r.GeoAccessHandle);
        for (int i = 0; i < 5; ++i) {
            locbytes::Put32(out + 16 + 4 * i, r.NameOffset[i]);
        }
    }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) {
        r.LanguageIndex = locbytes::U32(in);
        r.Length = in[4];
        std::memcpy(r.Reserved.data(), in + 5, 3);
        r.GeoAccessHandle = locbytes::U64(in + 8);
        for (int i = 0; i < 5; ++i) {
            r.NameOffset[i] = locbytes::U32(in + 16 + 4 * i);
        }
    }
};

struct CityHandleCodec {
    using Record = CityHandle;
    static constexpr uint32_t kSize = 21;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const CityHandle& r, uint8_t* out) {
        locbytes::Put32(out, r.LanguageIndex);
        out[4] = r.Length;
        std::memcpy(out + 5, r.Reserved.data(), 3);
        locbytes::Put64(out + 8, r.GeoAccessHandle);
        locbytes::Put32(out + 16, r.PhonemeIndex);
        out[20] = r.LengthPhoneme;
    }
    static void Unpack(const uint8_t* in, uint32_t, CityHandle& r) {
        r.LanguageIndex = locbytes::U32(in);
        r.Length = in[4];
        std::memcpy(r.Reserved.data(), in + 5, 3);
        r.GeoAccessHandle = locbytes::U64(in + 8);
        r.PhonemeIndex = locbytes::U32(in + 16);
        r.LengthPhoneme = in[20];
    }
};

struct City2HandleCodec {
    using Record = City2Handle;
    static constexpr uint32_t kSize = 33;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        CityHandleCodec::Pack(r, out);
        locbytes::Put32(out + 21, r.Reserved2);
        locbytes::Put32(out + 25, r.PostcodeOffset);
        locbytes::Put32(out + 29, r.RepPostcodeOffset);
    }
    static void Unpack(const uint8_t* in, uint32_t size, Record& r) {
        CityHandleCodec::Unpack(in, size, r);
        r.Reserved2 = locbytes::U32(in + 21);
        r.PostcodeOffset = locbytes::U32(in + 25);
        r.RepPostcodeOffset = locbytes::U32(in + 29);
    }
};

struct TownHandleCodec {
    using Record = TownHandle;
    static constexpr uint32_t kSize = 37;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        CityHandleCodec::Pack(r, out);
        locbytes::Put32(out + 21, r.LinkedIndex);
        locbytes::Put32(out + 25, r.PostcodeOffset);
        locbytes::Put32(out + 29, r.RepPostcodeOffset);
        locbytes::Put32(out + 33, r.ExtraValue);
    }
    static void Unpack(const uint8_t* in, uint32_t size, Record& r) {
        CityHandleCodec::Unpack(in, size, r);
        r.LinkedIndex = locbytes::U32(in + 21);
        r.PostcodeOffset = locbytes::U32(in + 25);
        r.RepPostcodeOffset = locbytes::U32(in + 29);
        r.ExtraValue = locbytes::U32(in + 33);
    }
};

struct StreetHandleCodec {
    using Record = StreetHandle;
    static constexpr uint32_t kSize = 24;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put32(out, r.LanguageIndex | (uint32_t{r.Length} << 24));
        locbytes::Put64(out + 4, r.GeoAccessHandle);
        locbytes::Put32(out + 12, r.Reserved1 | (uint32_t{r.LengthPhoneme} << 24));
        locbytes::Put32(out + 16, r.Reserved2);
        locbytes::Put32(out + 20, r.RepPostcodeOffset);
    }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) {
        const uint32_t first = locbytes::U32(in);
        const uint32_t reserved = locbytes::U32(in + 12);
        r.LanguageIndex = first & 0xFFFFFFu;
        r.Length = static_cast<uint8_t>(first >> 24);
        r.GeoAccessHandle = locbytes::U64(in + 4);
        r.Reserved1 = reserved & 0xFFFFFFu;
        r.LengthPhoneme = static_cast<uint8_t>(reserved >> 24);
        r.Reserved2 = locbytes::U32(in + 16);
        r.RepPostcodeOffset = locbytes::U32(in + 20);
    }
};

struct HNrHandleCodec {
    using Record = HNrHandle;
    static constexpr uint32_t kSize = 12;
    static constexpr uint32_t kMaxSize = kSize;
    static constexpr bool Accepts(uint32_t size) { return size == kSize; }
    static void Pack(const Record& r, uint8_t* out) {
        locbytes::Put64(out, r.GeoAccessHandle);
        locbytes::Put32(out + 8, r.Reserved);
    }
    static void Unpack(const uint8_t* in, uint32_t, Record& r) {
        r.GeoAccessHandle = locbytes::U64(in);
        r.Reserved = locbytes::U32(in + 8);
    }
};
