#include "kernel/geoaccess/tiles/KeyValueData.h"

#include <cstring>

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"

int32_t KeyValueData::Find(const char* key, KeyValuePair& pair) const {
    if (key == nullptr || *key == '\0') {
        return geoerr::Unknown;
    }
    for (const KeyValuePair& p : m_pairs) {
        if (p.KeyEquals(key)) {
            pair = p;
            return 0;
        }
    }
    return geoerr::NotFound;
}

int32_t KeyValueData::Set(const char* key, KeyValuePair pair, int32_t setResult) {
    if (setResult != 0) {
        return setResult;
    }
    for (KeyValuePair& p : m_pairs) {
        if (p.KeyEquals(key)) {
            p = std::move(pair);
            return 0;
        }
    }
    m_pairs.push_back(std::move(pair));
    return 0;
}

int32_t KeyValueData::SetInt(const char* key, int32_t value) {
    if (key == nullptr) {
        return geoerr::Unknown;
    }
    int32_t result = 0;
    KeyValuePair pair(key, value, result);
    return Set(key, std::move(pair), result);
}

int32_t KeyValueData::SetString(const char* key, const char* text) {
    if (key == nullptr) {
        return geoerr::Unknown;
    }
    int32_t result = 0;
    KeyValuePair pair(key, text, result);
    return Set(key, std::move(pair), result);
}

template <typename Store>
int32_t KeyValueData::SetOfKind(const char* key, int32_t kind, Store store) {
    if (key == nullptr) {
        return geoerr::Unknown;
    }
    int32_t result = 0;
    KeyValuePair pair(key, 0, result);
    if (result == 0) {
        result = pair.SetKind(kind);
    }
    if (result == 0) {
        result = store(pair.Value());
    }
    return Set(key, std::move(pair), result);
}

int32_t KeyValueData::SetBool(const char* key, bool value) {
    return SetOfKind(key, 1, [value](KeyValueBase& v) { return v.SetBool(value); });
}

int32_t KeyValueData::SetGuid(const char* key, const GUID& value) {
    return SetOfKind(key, 9, [&value](KeyValueBase& v) { return v.SetGuid(value); });
}

int32_t KeyValueData::SetGuidArray(const char* key, const std::vector<GUID>& value) {
    return SetOfKind(key, 10, [&value](KeyValueBase& v) { return v.SetGuidArray(value); });
}

int32_t KeyValueData::GetSize() const {
    int64_t pairs = 0;
    for (const KeyValuePair& p : m_pairs) {
        const int32_t size = p.GetSize();
        if (size < 0) {
            return -1;
        }
        pairs += size;
    }
    // The smallest k for which k is the length of the form of L = 4 + pairs + k.
    int64_t k = 1;
    while (CWriterHelper::UnsignedLebSize(static_cast<uint64_t>(4 + pairs + k)) != k) {
        ++k;
    }
    const int64_t total = 5 + pairs + k;
    return total <= INT32_MAX ? static_cast<int32_t>(total) : -1;
}

int32_t KeyValueData::Write(uint8_t* first, uint8_t* last) const {
    if (last < first) {
        return geoerr::CannotWriteBuffer;
    }
    const auto length = static_cast<size_t>(last - first);
    if (length != 0) {
        std::memset(first, 0, length);
    }
    const int32_t n = GetSize();
    // Compared unsigned, so that a size that cannot be computed (-1) fails here too.
    if (static_cast<uint32_t>(n - 1) >= length) {
        return geoerr::EndOfData;
    }
    CWriterHelper writer(first, last);
    if (const int32_t rc = writer.WriteInt32(0); rc != 0) {
        return rc;
    }
    writer.WriteUnsignedLeb(static_cast<uint64_t>(n - 1));
    for (const KeyValuePair& p : m_pairs) {
        if (const int32_t rc = p.Write(writer); rc != 0) {
            return rc;
        }
    }
    return writer.WriteByte(0);
}

int32_t KeyValueData::Read(const uint8_t* first, const uint8_t* last) {
    if (last < first) {
        return geoerr::CannotReadBuffer;
    }
    ReaderHelper reader(first, last);
    int32_t version = 0;
    if (const int32_t rc = reader.ReadInt32(version); rc != 0) {
        return rc;
    }
    if (version != 0) {
        return geoerr::VersionMismatch;
    }
    uint64_t end = 0; // L, the offset of the terminator
    if (const int32_t rc = reader.ReadUnsignedLeb(end); rc != 0) {
        return rc;
    }
    if (end >= reader.Size()) {
        return geoerr::BadKeyValueFormat;
    }
    const auto listEnd = static_cast<size_t>(end) + 1;
    while (reader.Offset() < end) {
        KeyValuePair pair;
        const int32_t rc = pair.Read(reader, listEnd);
        m_pairs.push_back(std::move(pair));
        if (rc != 0) {
            return rc;
        }
    }
    if (reader.Offset() > end) {
        return geoerr::BadKeyValueFormat;
    }
    uint8_t terminator = 0;
    if (const int32_t rc = reader.ReadByte(terminator); rc != 0) {
        return rc;
    }
    return terminator == 0 ? 0 : geoerr::BadKeyValueFormat;
}
