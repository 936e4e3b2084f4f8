#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// A small self-describing property list stored inside file sections: text keys with typed
// values, in insertion or reading order. Its serialized form is a file format:
//
//   offset 0  format version, 32-bit, always 0
//   offset 4  L, unsigned variable-length form: the offset of the terminating zero byte
//             (the total length minus 1)
//   then      the pairs in list order (KeyValuePair.h)
//   offset L  terminator, one zero byte
//
// Read checks every length against the bytes present: geoerr::CannotReadBuffer for an end before
// the start, geoerr::EndOfData for missing bytes, geoerr::VersionMismatch for another format
// version, geoerr::BadKeyValueFormat for a declared length that the buffer cannot hold, pairs that
// do not end on the terminator, or a raw payload that does not fill its length. After a failed Read
// the list holds the pairs read so far, the failing one included. A list belongs to one user at a
// time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/geoaccess/tiles/KeyValuePair.h"

class KeyValueData {
public:
    void Clear() noexcept { m_pairs.clear(); }
    size_t Count() const noexcept { return m_pairs.size(); }
    const KeyValuePair& At(size_t i) const { return m_pairs.at(i); }

    // Copies the first pair whose key equals the text byte for byte: geoerr::Unknown for a null or
    // empty key, geoerr::NotFound when no pair has it.
    int32_t Find(const char* key, KeyValuePair& pair) const;
    // Replaces the first pair with that key by a kind 5 (kind 7) pair, or appends one; the
    // text is taken as UTF-8 bytes. geoerr::Unknown for a null key. An empty key never equals
    // another, so each such call appends.
    int32_t SetInt(const char* key, int32_t value);
    int32_t SetString(const char* key, const char* text);
    // The same for a kind 1 (boolean), kind 9 (GUID) and kind 10 (array of GUIDs) pair.
    int32_t SetBool(const char* key, bool value);
    int32_t SetGuid(const char* key, const GUID& value);
    int32_t SetGuidArray(const char* key, const std::vector<GUID>& value);

    // Serialized length: 5 + T + k, T the pairs' sizes, k the length of the form of
    // L = 4 + T + k; -1 when a pair has no size.
    int32_t GetSize() const;
    // Serializes into [first, last), zeroing it first: geoerr::CannotWriteBuffer for last before
    // first, geoerr::EndOfData when the list does not fit or has no size, geoerr::Unknown for a
    // pair without key, geoerr::InconsistentType for a pair whose kind the form cannot hold.
    int32_t Write(uint8_t* first, uint8_t* last) const;
    // Appends the pairs of the serialized list in [first, last); callers Clear first.
    int32_t Read(const uint8_t* first, const uint8_t* last);

private:
    int32_t Set(const char* key, KeyValuePair pair, int32_t setResult);
    template <typename Store> int32_t SetOfKind(const char* key, int32_t kind, Store store);

    std::vector<KeyValuePair> m_pairs;
};
