/*
 * Keeps address fields by name and fills them from one free text by walking a template and the
 * text side by side. Both are split into arrays of characters first, with one position each, so
 * every comparison and delimiter search is a plain array read. Values found go through SetString,
 * so a field named twice in the template ends with its later value.
 */
#include "kernel/locating/search/AddressInputObject.h"

#include <vector>

#include "kernel/locating/index/LocatingError.h"

namespace {

constexpr uint32_t kFieldMark = '%';

std::vector<uint32_t> CodePoints(const Utf8String& text) {
    Utf8String copy = text;
    std::vector<uint32_t> points;
    const int32_t length = copy.Length();
    points.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        points.push_back(copy.CharAt(i));
    }
    return points;
}

// The first position at or after from that holds the character; -1 when none.
int32_t FindFrom(const std::vector<uint32_t>& text, size_t from, uint32_t character) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == character) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace

int32_t AddressInputObject::GetString(const std::string& name, Utf8String& value) const {
    const auto found = m_values.find(name);
    // Looks up without inserting, so HasString stays false for a field that was only read.
    value = found == m_values.end() ? Utf8String() : found->second;
    return 0;
}

void AddressInputObject::SetString(const std::string& name, const Utf8String& value) {
    m_values[name] = value;
}

int32_t AddressInputObject::ParseAddressTemplate(const Utf8String& addressTemplate) {
    Utf8String address;
    const int32_t code = GetString("Address", address);
    address.Trim();
    const std::vector<uint32_t> t = CodePoints(addressTemplate);
    // The text is copied and split before the first store, so a template that itself names the
    // field "Address" does not change the text being read.
    const std::vector<uint32_t> r = CodePoints(address);
    size_t b = 0;
    size_t s = 0;
    while (b < t.size()) {
        // Text that ends before the template does is a mismatch, even when only a final field is
        // left.
        if (s >= r.size() || (r[s] != t[b] && t[b] != kFieldMark)) {
            return locerr::InvalidAddressField;
        }
        if (t[b] == kFieldMark) {
            const int32_t close = FindFrom(t, b + 1, kFieldMark);
            if (close < 0) {
                return locerr::InvalidAddressField;
            }
            const Utf8String name = addressTemplate.Mid(static_cast<int32_t>(b + 1),
                                                        close - static_cast<int32_t>(b + 1));
            b = static_cast<size_t>(close) + 1;
            size_t m = r.size();
            // Template "%PostalCode% %City%" on "76131 Karlsruhe": the blank is found at 5,
            // PostalCode takes positions 0 to 4, both sides step over the blank, and City takes
            // position 6 to the end.
            if (b < t.size()) {
                const int32_t delimiter = FindFrom(r, s, t[b]);
                if (delimiter < 0) {
                    return locerr::InvalidAddressField;
                }
                m = static_cast<size_t>(delimiter);
            }
            // A delimiter right at s stores an empty value, and HasString is then true for the
            // field.
            SetString(name.CStr(),
                      m > s ? address.Mid(static_cast<int32_t>(s), static_cast<int32_t>(m - s))
                            : Utf8String());
            s = m;
        }
        ++s;
        ++b;
    }
    return code;
}
