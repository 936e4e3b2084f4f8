#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// One entry of a key-value list: a text key and a typed value (KeyValueBase.h).
//
// Serialized: the key's bytes and its zero byte; S, the unsigned variable-length form of the
// payload length + 1; the kind in the signed form (one byte, since lists hold kinds 0 to 63);
// the payload. The payload ends S bytes after the end of S.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/geoaccess/tiles/KeyValueBase.h"

class CWriterHelper;
class ReaderHelper;
class Utf8String;

class KeyValuePair {
public:
    // No key, kind 0 (raw bytes, none).
    KeyValuePair();
    KeyValuePair(const KeyValuePair& other);
    KeyValuePair& operator=(const KeyValuePair& other);
    KeyValuePair(KeyValuePair&&) noexcept = default;
    KeyValuePair& operator=(KeyValuePair&&) noexcept = default;
    ~KeyValuePair() = default;
    // A pair of kind 5 or kind 7; result receives the value's Set result. A null key gives a
    // pair without key; a null text an empty text.
    KeyValuePair(const char* key, int32_t value, int32_t& result);
    KeyValuePair(const char* key, const char* text, int32_t& result);

    // Makes a new value of the kind unless the pair already holds one of that kind. 0.
    int32_t SetKind(int32_t kind);
    int32_t GetKind() const noexcept { return m_kind; }
    KeyValueBase& Value() noexcept { return *m_value; }
    const KeyValueBase& Value() const noexcept { return *m_value; }

    // geoerr::Unknown when the pair has no key or an empty one.
    int32_t GetKey(Utf8String& key) const;
    // True when the pair has a non-empty key equal to the text byte for byte.
    bool KeyEquals(const char* key) const noexcept;
    // The value's GetInt and GetString: geoerr::NotImplemented for a value of another kind.
    int32_t GetInt(int32_t& value) const { return m_value->GetInt(value); }
    int32_t GetString(Utf8String& value) const { return m_value->GetString(value); }

    // Serialized size; -1 when it cannot be computed: a kind outside 0 to 63, which the
    // one-byte kind field cannot hold, or a value without a size.
    int32_t GetSize() const;
    // geoerr::Unknown without a key, geoerr::InconsistentType for a kind outside 0 to 63 (nothing
    // written); otherwise the first failing write's code.
    int32_t Write(CWriterHelper& writer) const;
    // Reads one pair at the reader's position. The key's zero byte must lie before keyLimit
    // (an offset from the reader's Begin: the end of the list); a text value's before the
    // payload end. Returns the first error; the kind is 0 when it could not be read.
    int32_t Read(ReaderHelper& reader, size_t keyLimit = SIZE_MAX);

private:
    std::vector<char> m_key; // the key and its zero byte; empty when there is no key
    int32_t m_kind = 0;
    std::unique_ptr<KeyValueBase> m_value; // never null but in a moved-from pair
};
