#include "common/ini/IniDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/ini/TextFileReader.h"
#include "platform/fs/TextCodec.h"

namespace {

bool EqualsNoCase(const AnsiString& text, const char* word) {
    return text.CompareNoCase(word) == 0;
}

// atol: optional sign, then decimal digits up to the first other character; 0 when there is
// no digit. Values outside the 32-bit range are clamped.
int32_t LeadingDecimal(const AnsiString& text) {
    const char* p = text.CStr();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = std::min(value * 10 + (*p - '0'), kLimit);
    }
    if (negative) {
        return static_cast<int32_t>(-value);
    }
    return static_cast<int32_t>(std::min<int64_t>(value, kLimit - 1));
}

// Eight bytes a step and without a test per byte: every line of a file is looked at once or
// twice.
bool IsAscii(std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    uint64_t bits = 0;
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        bits |= word;
    }
    for (; left > 0; ++p, --left) {
        bits |= static_cast<unsigned char>(*p);
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

bool AllValidUtf8(const std::vector<std::string_view>& lines) {
    for (const std::string_view line : lines) {
        // ASCII is UTF-8 as it stands; only other lines need decoding to tell.
        if (!IsAscii(line) && !platform::fs::IsValidUtf8(line)) {
            return false;
        }
    }
    return true;
}

// The text without the blanks (space, tab, carriage return, line feed) at its ends, as
// AnsiString::Trim removes them.
// Stepped over by hand: a text seldom has more than a blank or two at its ends, and each line
// is trimmed three times.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && IsBlank(*first)) {
        ++first;
    }
    while (last != first && IsBlank(last[-1])) {
        --last;
    }
    return {first, static_cast<size_t>(last - first)};
}

AnsiString TextOf(std::string_view text) {
    AnsiString result;
    result.Assign(text.data(), text.data() + text.size());
    return result;
}

// The part of a line up to its first zero byte.
std::string_view UpToZero(std::string_view line) {
    return line.substr(0, line.find('\0'));
}

} // namespace

// The state of one load. Parameter files repeat a few short values by the thousand ("0", "-1",
// "true", "false"): a line whose value one of the recent lines had shares that line's text
// instead of a copy of its own (texts are copied on write, so a later change to one of them
// leaves the others alone).
class IniDocument::LoadState {
public:
    SectionRecord* m_section = nullptr;
    // The folded name of m_section and a zero: how the index keys of its keys begin.
    std::string m_prefix;
    AnsiString m_comment;

    // The text of a value that is not empty, shared with a recent line that had it; valid
    // until the next call.
    const AnsiString& Value(std::string_view text) {
        if (text.size() > kLongest) {
            m_long = TextOf(text);
            return m_long;
        }
        // Length and end bytes tell the common values apart well enough for the slot.
        const size_t hash = text.size() * 7 + size_t{static_cast<unsigned char>(text.front())} * 3 +
                            static_cast<unsigned char>(text.back());
        Slot& slot = m_values[hash % kSlots];
        if (slot.length != text.size() ||
            std::memcmp(slot.text.CStr(), text.data(), text.size()) != 0) {
            slot.text = TextOf(text);
            slot.length = text.size();
        }
        return slot.text;
    }

private:
    static constexpr size_t kLongest = 16;
    static constexpr size_t kSlots = 32;
    struct Slot {
        AnsiString text;
        size_t length = kLongest + 1; // no text yet
    };
    Slot m_values[kSlots];
    AnsiString m_long; // the last value too long to share
};

IniDocument::IniDocument() {
    m_sectionIndex.emplace(std::string(), &m_sections.emplace_back());
}

std::string IniDocument::Folded(const AnsiString& name) {
    std::string folded;
    AppendFolded(folded, name);
    return folded;
}

namespace {

// Lower-cases the ASCII letters of [begin, end), eight bytes a step: names are looked up by
// the thousand when a configuration is read.
void FoldAsciiLetters(char* begin, char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    char* c = begin;
    for (; end - c >= 8; c += 8) {
        uint64_t word = 0;
        std::memcpy(&word, c, sizeof word);
        // Per byte, without carries between bytes: its low seven bits plus an offset sets the
        // top bit from 'A' on, and from above 'Z' on; bytes with the top bit set are no ASCII.
        const uint64_t low = word & ~kHigh;
        const uint64_t fromA = low + (0x80 - 'A') * kOnes;
        const uint64_t aboveZ = low + (0x7F - 'Z') * kOnes;
        const uint64_t upper = fromA & ~aboveZ & ~word & kHigh;
        word |= upper >> 2; // 0x80 >> 2 is the case bit 0x20
        std::memcpy(c, &word, sizeof word);
    }
    for (; c != end; ++c) {
        if (static_cast<unsigned char>(*c - 'A') < 26) {
            *c = static_cast<char>(*c - 'A' + 'a');
        }
    }
}

} // namespace

void IniDocument::AppendFolded(std::string& out, const AnsiString& name) {
    const char* text = name.CStr();
    if (text == nullptr) {
        return;
    }
    const size_t start = out.size();
    out.append(text);
    FoldAsciiLetters(out.data() + start, out.data() + out.size());
}

void IniDocument::AppendFolded(std::string& out, std::string_view name) {
    const size_t start = out.size();
    out.append(UpToZero(name));
    FoldAsciiLetters(out.data() + start, out.data() + out.size());
}

std::string& IniDocument::LookupKey() {
    // Lookups fold their names into this buffer, so that they allocate nothing once it has
    // grown; one per thread, as documents on different threads are looked up at once.
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

IniDocument::IniDocument(const WideString& path) : IniDocument() {
    Load(path);
}

IniDocument::~IniDocument() = default;

bool IniDocument::Load(const WideString& path) {
    m_path = path;
    TextFileReader reader;
    if (!reader.Open(path)) {
        return false;
    }
    // The whole file at once, split as TextFileReader::ReadLine splits it: at each line feed,
    // a line up to its first zero byte and without one carriage return at its end. A read
    // error ends the file, and the line it cut short is left out.
    std::string bytes;
    const bool complete = reader.ReadRest(bytes);
    const bool utf8Mark = reader.GetMarkKind() == 0;
    reader.Close();
    std::vector<std::string_view> lines;
    const std::string_view text(bytes);
    for (size_t start = 0; start < text.size();) {
        size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            if (!complete) {
                break;
            }
            feed = text.size();
        }
        std::string_view line = UpToZero(text.substr(start, feed - start));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = feed + 1;
    }
    // An ASCII file reads the same either way: one look at it spares two at each line.
    ParseLines(lines, !IsAscii(text) && (utf8Mark || AllValidUtf8(lines)));
    return true;
}

void IniDocument::LoadText(const char* text) {
    const char* p = text;
    if (p == nullptr) {
        return;
    }
    bool utf8Mark = false;
    if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) {
        utf8Mark = true;
        p += 3;
    }
    const bool ascii = IsAscii(p);
    std::vector<std::string_view> lines;
    while (*p != 0) {
        const size_t length = std::strcspn(p, "\r\n");
        lines.emplace_back(p, length);
        p += length;
        while (*p == '\r' || *p == '\n') {
            ++p;
        }
    }
    ParseLines(lines, !ascii && (utf8Mark || AllValidUtf8(lines)));
}

void IniDocument::ParseLines(const std::vector<std::string_view>& lines, bool utf8) {
    // A load creates whatever the text holds, whatever the caller's creation flags.
    const int32_t savedFlags = m_flags;
    m_flags |= kCreateSections | kCreateKeys;
    // At most one key a line: the index grows once rather than step by step.
    m_keyIndex.Reserve(m_keyIndex.Size() + lines.size());
    LoadState state;
    state.m_section = FindSection(AnsiString());
    AppendFolded(state.m_prefix, state.m_section->m_name);
    state.m_prefix.push_back('\0');
    for (const std::string_view raw : lines) {
        // Decoding leaves ASCII text as it is; only other lines need a decoded copy.
        if (utf8 && !IsAscii(raw)) {
            const AnsiString decoded = AnsiString::FromUtf8(std::string(raw).c_str());
            ParseLine(decoded.CStr() != nullptr ? decoded.CStr() : "", state);
        } else {
            ParseLine(raw, state);
        }
    }
    m_flags = savedFlags;
}

void IniDocument::ParseLine(std::string_view line, LoadState& state) {
    line = TrimBlanks(line);
    if (line.empty()) {
        return;
    }
    const char first = line.front();
    if (first == '#' || first == ';') {
        if (!state.m_comment.IsEmpty()) {
            state.m_comment.Append("\r\n");
        }
        state.m_comment.Append(TextOf(line));
        return;
    }
    if (first == '[') {
        const AnsiString text = TextOf(line);
        int32_t close = -1;
        AnsiString name =
            text.ReverseFind(']', -1, close) ? text.Mid(1, close - 1) : text.Mid(1, -1);
        name.Trim();
        AddSection(name, state.m_comment);
        state.m_section = FindSection(name);
        state.m_prefix.clear();
        AppendFolded(state.m_prefix, state.m_section->m_name);
        state.m_prefix.push_back('\0');
        state.m_comment.Clear();
        return;
    }
    const size_t equals = line.find('=');
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(equals + 1));
    if (!key.empty() && !value.empty()) {
        StoreLoadedKey(state, key, value);
        state.m_comment.Clear();
    }
}

void IniDocument::StoreLoadedKey(LoadState& state, std::string_view key, std::string_view value) {
    // As StoreKey, with the section's part of the index key folded once for all its lines.
    const std::string_view prefix = state.m_prefix;
    std::string& indexKey = LookupKey();
    indexKey.resize(prefix.size() + key.size());
    char* const out = indexKey.data();
    std::memcpy(out, prefix.data(), prefix.size());
    std::memcpy(out + prefix.size(), key.data(), key.size());
    FoldAsciiLetters(out + prefix.size(), out + indexKey.size());
    KeyRecord* const found = m_keyIndex.Find(indexKey);
    if (found != nullptr) {
        found->m_value = state.Value(value);
        found->m_comment = state.m_comment;
    } else {
        // Filled in place: a record made first and copied in would take and drop a share of
        // each of its texts.
        KeyRecord& entry = state.m_section->m_keys.emplace_back();
        entry.m_key.Assign(key.data(), key.data() + key.size());
        entry.m_value = state.Value(value);
        entry.m_comment = state.m_comment;
        m_keyIndex.Insert(KeepIndexKey(indexKey), &entry);
    }
    m_modified = true;
}

IniDocument::SectionRecord* IniDocument::FindSection(const AnsiString& name) {
    std::string& folded = LookupKey();
    AppendFolded(folded, name);
    const auto found = m_sectionIndex.find(folded);
    return found == m_sectionIndex.end() ? nullptr : found->second;
}

const IniDocument::SectionRecord* IniDocument::FindSection(const AnsiString& name) const {
    return const_cast<IniDocument*>(this)->FindSection(name);
}

IniDocument::KeyRecord* IniDocument::FindKey(const AnsiString& key, const AnsiString& section) {
    const SectionRecord* record = FindSection(section);
    if (record == nullptr) {
        return nullptr;
    }
    std::string& indexKey = LookupKey();
    AppendFolded(indexKey, record->m_name);
    indexKey.push_back('\0');
    AppendFolded(indexKey, key);
    return m_keyIndex.Find(indexKey);
}

const IniDocument::KeyRecord* IniDocument::FindKey(const AnsiString& key,
                                                   const AnsiString& section) const {
    return const_cast<IniDocument*>(this)->FindKey(key, section);
}

const IniDocument::SectionRecord* IniDocument::FindSectionNamed(std::string_view name) const {
    std::string& folded = LookupKey();
    AppendFolded(folded, name);
    const auto found = m_sectionIndex.find(folded);
    return found == m_sectionIndex.end() ? nullptr : found->second;
}

const IniDocument::KeyRecord* IniDocument::FindEntry(std::string_view key,
                                                     std::string_view section) const {
    const SectionRecord* record = FindSectionNamed(section);
    return record == nullptr ? nullptr : FindKey(key, *record);
}

const IniDocument::KeyRecord* IniDocument::FindKey(std::string_view key,
                                                   const SectionRecord& section) const {
    // Laid out and folded in one go: a configuration is read by thousands of these.
    const std::string_view name = section.m_name.CStr();
    key = UpToZero(key);
    std::string& indexKey = LookupKey();
    indexKey.resize(name.size() + 1 + key.size());
    char* const out = indexKey.data();
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    std::memcpy(out + name.size() + 1, key.data(), key.size());
    FoldAsciiLetters(out, out + indexKey.size());
    return m_keyIndex.Find(indexKey);
}

AnsiString IniDocument::GetString(const AnsiString& key, const AnsiString& section,
                                  const AnsiString& defaultValue) const {
    const KeyRecord* entry = FindKey(key, section);
    if (entry == nullptr || entry->m_value.IsEmpty()) {
        return defaultValue;
    }
    return entry->m_value;
}

bool IniDocument::GetDouble(double& value, const AnsiString& key, const AnsiString& section,
                            double defaultValue) const {
    return ReadDouble(FindKey(key, section), value, defaultValue);
}

bool IniDocument::ReadDouble(const KeyRecord* entry, double& value, double defaultValue) {
    if (entry == nullptr || entry->m_value.IsEmpty()) {
        value = defaultValue;
        return false;
    }
    value = entry->m_value.ToDouble(0.0);
    return true;
}

bool IniDocument::GetLong(int32_t& value, const AnsiString& key, const AnsiString& section,
                          int32_t defaultValue) const {
    return ReadLong(FindKey(key, section), value, defaultValue);
}

bool IniDocument::ReadLong(const KeyRecord* entry, int32_t& value, int32_t defaultValue) {
    if (entry == nullptr || entry->m_value.IsEmpty()) {
        value = defaultValue;
        return false;
    }
    value = LeadingDecimal(entry->m_value);
    return true;
}

int32_t IniDocument::GetLongValue(const AnsiString& key, const AnsiString& section,
                                  int32_t defaultValue) const {
    int32_t value = defaultValue;
    GetLong(value, key, section, defaultValue);
    return value;
}

bool IniDocument::GetBool(bool& value, const AnsiString& key, const AnsiString& section,
                          bool defaultValue) const {
    return ReadBool(FindKey(key, section), value, defaultValue);
}

bool IniDocument::ReadBool(const KeyRecord* entry, bool& value, bool defaultValue) {
    value = defaultValue;
    if (entry == nullptr || entry->m_value.IsEmpty()) {
        return false;
    }
    const AnsiString& text = entry->m_value;
    if (text == AnsiString("1") || EqualsNoCase(text, "true") || EqualsNoCase(text, "yes") ||
        EqualsNoCase(text, "on")) {
        value = true;
    } else if (text == AnsiString("0") || EqualsNoCase(text, "false") || EqualsNoCase(text, "no") ||
               EqualsNoCase(text, "off")) {
        value = false;
    }
    return true;
}

bool IniDocument::AddSection(const AnsiString& name, const AnsiString& comment) {
    AnsiString trimmed(name);
    trimmed.Trim();
    if (FindSection(trimmed) != nullptr) {
        return false;
    }
    SectionRecord& record = m_sections.emplace_back();
    record.m_name = trimmed;
    record.m_comment = comment;
    m_sectionIndex.emplace(Folded(trimmed), &record);
    m_modified = true;
    return true;
}

bool IniDocument::SetString(const AnsiString& key, const AnsiString& value,
                            const AnsiString& comment, const AnsiString& section) {
    AnsiString trimmedKey(key);
    trimmedKey.Trim();
    AnsiString trimmedValue(value);
    trimmedValue.Trim();

    SectionRecord* record = FindSection(section);
    if (record == nullptr) {
        if ((m_flags & kCreateSections) == 0) {
            return false;
        }
        AnsiString name(section);
        name.Trim();
        AddSection(name, AnsiString());
        record = FindSection(name);
        if (record == nullptr) {
            return false;
        }
    }
    return StoreKey(*record, trimmedKey, trimmedValue, comment);
}

bool IniDocument::StoreKey(SectionRecord& record, const AnsiString& key, const AnsiString& value,
                           const AnsiString& comment) {
    std::string& indexKey = LookupKey();
    AppendFolded(indexKey, record.m_name);
    indexKey.push_back('\0');
    AppendFolded(indexKey, key);
    KeyRecord* const found = m_keyIndex.Find(indexKey);
    if (found != nullptr) {
        found->m_value = value;
        found->m_comment = comment;
        m_modified = true;
        return true;
    }
    if (value.IsEmpty() || (m_flags & kCreateKeys) == 0) {
        return false;
    }
    KeyRecord& entry = record.m_keys.emplace_back(KeyRecord{key, value, comment});
    m_keyIndex.Insert(KeepIndexKey(indexKey), &entry);
    m_modified = true;
    return true;
}

IniDocument::KeyRecord* IniDocument::KeyIndex::Find(std::string_view key) const noexcept {
    if (m_slots.empty()) {
        return nullptr;
    }
    const size_t hash = std::hash<std::string_view>{}(key);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.record == nullptr) {
            return nullptr;
        }
        if (slot.hash == hash && slot.key == key) {
            return slot.record;
        }
    }
}

void IniDocument::KeyIndex::Insert(std::string_view key, KeyRecord* record) {
    Reserve(m_used + 1);
    const size_t hash = std::hash<std::string_view>{}(key);
    FreeSlot(hash) = Slot{hash, key, record};
    ++m_used;
}

void IniDocument::KeyIndex::Reserve(size_t count) {
    size_t slots = 16;
    while (slots - slots / 4 < count) {
        slots *= 2;
    }
    if (slots <= m_slots.size()) {
        return;
    }
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    for (const Slot& slot : old) {
        if (slot.record != nullptr) {
            FreeSlot(slot.hash) = slot;
        }
    }
}

IniDocument::KeyIndex::Slot& IniDocument::KeyIndex::FreeSlot(size_t hash) noexcept {
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].record != nullptr) {
        i = (i + 1) & mask;
    }
    return m_slots[i];
}

std::string_view IniDocument::KeepIndexKey(std::string_view key) {
    // Blocks grow from 1 KB to 16 KB, so that a small document stays small.
    if (key.size() > m_indexKeyLeft) {
        const size_t block = size_t{1024} << std::min<size_t>(m_indexKeyBlocks.size(), 4);
        const size_t size = std::max(block, key.size());
        m_indexKeyBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_indexKeyFree = m_indexKeyBlocks.back().get();
        m_indexKeyLeft = size;
    }
    char* const kept = m_indexKeyFree;
    std::memcpy(kept, key.data(), key.size());
    m_indexKeyFree += key.size();
    m_indexKeyLeft -= key.size();
    return {kept, key.size()};
}

bool IniDocument::SetDouble(const AnsiString& key, double value, const AnsiString& comment,
                            const AnsiString& section) {
    return SetString(key, AnsiString(value), comment, section);
}

bool IniDocument::SetLong(const AnsiString& key, int32_t value, const AnsiString& comment,
                          const AnsiString& section) {
    return SetString(key, AnsiString(value), comment, section);
}

bool IniDocument::SetBool(const AnsiString& key, bool value, const AnsiString& comment,
                          const AnsiString& section) {
    return SetString(key, AnsiString(value ? "true" : "false"), comment, section);
}
