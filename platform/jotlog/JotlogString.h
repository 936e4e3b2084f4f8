#pragma once
// How the library reads the Utf8String objects its clients hand over by address, without
// linking the base library that defines them: the object is four pointer-sized words
// {vtable, record pointer, cached index (32 bits, padded), cached byte position}, and the
// record it points at starts with {data pointer, 32-bit reference count}. Only the record
// pointer and the data pointer are read; the data is a zero-terminated UTF-8 text.

#include <cstddef>
#include <cstdint>

namespace jotlog {

struct StringWords {
    const void* vtable;
    const void* record;
    uint32_t cachedIndex;
    const char* cachedPosition;
};

struct RecordWords {
    const char* data;
    int32_t count;
};

static_assert(sizeof(StringWords) == 4 * sizeof(void*));
static_assert(alignof(StringWords) == alignof(void*));
static_assert(offsetof(StringWords, record) == sizeof(void*));
static_assert(offsetof(StringWords, cachedIndex) == 2 * sizeof(void*));
static_assert(offsetof(StringWords, cachedPosition) == 3 * sizeof(void*));
static_assert(offsetof(RecordWords, data) == 0);
static_assert(offsetof(RecordWords, count) == sizeof(void*));

// The text of the string object at `object`; "" for a null object, a null record or a record
// without data. The result lives as long as the caller's object.
const char* ReadString(const void* object) noexcept;

} // namespace jotlog
