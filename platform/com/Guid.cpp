/*
 * Converts identifiers between their binary form and the 38-character braced text, and makes new
 * random ones. Writing and parsing both work on fixed character positions, so the offsets in
 * StringFromGUID2 and ParseGuid must change together. The two FromString functions add their own
 * treatment of null text and their own error codes on top of ParseGuid.
 */
#include "platform/com/Guid.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Memory.h"

#include <cstring>
#include <sys/random.h>

namespace {

constexpr int kBracedLength = 38; // "{8-4-4-4-12}" without the terminator

// Fills from the last digit backwards, taking the low four bits each time, so leading zeros appear
// by themselves: 0x2B with 4 digits gives "002B". No terminator is written.
void WriteHex(char16_t* out, uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char16_t>(kDigits[value & 0xF]);
        value >>= 4;
    }
}

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

// Eight digits are the most a uint32_t holds. After a failure value keeps the digits read so far,
// so callers must not use it.
bool ReadHex(const char16_t* text, int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = DigitValue(text[i]);
        if (d < 0) {
            return false;
        }
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

size_t Length(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

HRESULT AllocGuidText(REFGUID guid, LPOLESTR* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc((kBracedLength + 1) * sizeof(OLECHAR)));
    if (*text == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The block has exactly the 39 characters required, so this call cannot return 0.
    StringFromGUID2(guid, *text, kBracedLength + 1);
    return S_OK;
}

} // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) noexcept {
    if (buffer == nullptr || cchMax < kBracedLength + 1) {
        return 0;
    }
    buffer[0] = u'{';
    WriteHex(buffer + 1, guid.Data1, 8);
    buffer[9] = u'-';
    WriteHex(buffer + 10, guid.Data2, 4);
    buffer[14] = u'-';
    WriteHex(buffer + 15, guid.Data3, 4);
    buffer[19] = u'-';
    // The first two bytes of Data4 form the fourth group; the other six follow the dash at 24 and
    // end at index 36, just before the closing brace.
    WriteHex(buffer + 20, guid.Data4[0], 2);
    WriteHex(buffer + 22, guid.Data4[1], 2);
    buffer[24] = u'-';
    for (int i = 0; i < 6; ++i) {
        WriteHex(buffer + 25 + ptrdiff_t{2} * i, guid.Data4[2 + i], 2);
    }
    buffer[37] = u'}';
    buffer[38] = 0;
    return kBracedLength + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) noexcept {
    return AllocGuidText(clsid, text);
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) noexcept {
    return AllocGuidText(iid, text);
}

namespace com {

bool ParseGuid(const char16_t* text, size_t length, GUID& guid) noexcept {
    // The length test comes before the indexing, so a shorter text is rejected before a fixed
    // position is read.
    if (text == nullptr || length != kBracedLength || text[0] != u'{' || text[37] != u'}' ||
        text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return false;
    }
    // Parsed into a local, so the caller's guid is unchanged when a later digit turns out to be
    // wrong.
    GUID g{};
    uint32_t v = 0;
    if (!ReadHex(text + 1, 8, g.Data1)) {
        return false;
    }
    if (!ReadHex(text + 10, 4, v)) {
        return false;
    }
    g.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text + 15, 4, v)) {
        return false;
    }
    g.Data3 = static_cast<uint16_t>(v);
    // Start of each Data4 byte in the text; the step from 22 to 25 skips the dash at 24.
    const int offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text + offsets[i], 2, v)) {
            return false;
        }
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    guid = g;
    return true;
}

} // namespace com

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) noexcept {
    if (clsid == nullptr) {
        return E_POINTER;
    }
    if (text == nullptr) {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    if (com::ParseGuid(text, Length(text), *clsid)) {
        return S_OK;
    }
    // A text that starts with a brace is not tried as a program id, so a malformed identifier
    // fails without a lookup.
    if (text[0] != u'{' && SUCCEEDED(CLSIDFromProgID(text, clsid))) {
        return S_OK;
    }
    *clsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) noexcept {
    if (iid == nullptr) {
        return E_POINTER;
    }
    if (text == nullptr) {
        *iid = IID_NULL;
        return S_OK;
    }
    if (!com::ParseGuid(text, Length(text), *iid)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT CoCreateGuid(GUID* guid) noexcept {
    if (guid == nullptr) {
        return E_INVALIDARG;
    }
    uint8_t bytes[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop continues behind those already
    // received.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            *guid = GUID_NULL;
            return E_FAIL;
        }
        got += static_cast<size_t>(n);
    }
    GUID g{};
    std::memcpy(&g.Data1, bytes, 4);
    std::memcpy(&g.Data2, bytes + 4, 2);
    std::memcpy(&g.Data3, bytes + 6, 2);
    std::memcpy(g.Data4, bytes + 8, 8);
    // Version 4 (random) and the standard variant, as the platform generates them.
    g.Data3 = static_cast<uint16_t>((g.Data3 & 0x0FFF) | 0x4000);
    // Keeps the low six bits and forces the top two to 10: 0xFF becomes 0xBF. The Data3 line above
    // likewise turns 0xABCD into 0x4BCD.
    g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    *guid = g;
    return S_OK;
}
