/*
 * Stores font records in groups, with a style map choosing the group for each style, and builds a
 * logical font and, where wanted, a GDI font for each record. Adding a font goes from the clamped
 * style to its group, which reuses an equal record or fills the next slot, and the FreeType
 * labeler is then told the index. All groups read scale and print correction from one shared
 * settings object, so a new scale means rebuilding the fonts in use. Callers name a font by its
 * index within the group, which holds until the group is cleared or the group list is rebuilt.
 */
#include "kernel/rendering/engines/FontMapper.h"

#include "common/os/RegistryKey.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// A logical font's face name has 32 units, the last kept for the terminating zero.
constexpr int32_t kFaceNameUnits = 31;
constexpr int32_t kFreeTypeKind = 0;
constexpr DWORD kSmoothingUnits = 8;

// Toward zero, held at the ends of a font height's range: the print correction comes from the
// configuration and the scale from the host, so their product may lie far outside it.
LONG TruncateHeight(double v) {
    // Only NaN differs from itself. Clamping would let it through, and converting it to an integer
    // is undefined.
    if (!(v == v)) {
        return 0;
    }
    return static_cast<LONG>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

// True only when the value is exactly the text "2"; a key or value that cannot be read counts as
// off.
bool DesktopFontSmoothing() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    char16_t value[kSmoothingUnits] = {};
    const bool on =
        RegistryKey::QueryString(key, u"FontSmoothing", value, kSmoothingUnits) == ERROR_SUCCESS &&
        value[0] == u'2' && value[1] == u'\0';
    RegCloseKey(key);
    return on;
}

// The face name is compared without regard to case. The attribute takes no part, so a request
// differing only there gets the existing record.
bool SameFont(const FontRecord& r, const FontFields& f) {
    // A missing face name is stored as an empty one, so it is compared as one.
    const char* face = f.faceName != nullptr ? f.faceName : "";
    return strcasecmp(r.faceName.data(), face) == 0 && r.size == f.size && r.weight == f.weight &&
           r.underline == f.underline && r.strikeOut == f.strikeOut && r.italic == f.italic &&
           r.halo == f.halo && r.noGdi == f.noGdi && r.antiAliased == f.antiAliased;
}

} // namespace

FontRecord::~FontRecord() {
    FreeFont();
}

FontRecord::FontRecord(FontRecord&& other) noexcept {
    *this = std::move(other);
}

FontRecord& FontRecord::operator=(FontRecord&& other) noexcept {
    // Without this test a self-move would delete the very font it is about to keep.
    if (this != &other) {
        FreeFont();
        faceName = other.faceName;
        size = other.size;
        weight = other.weight;
        underline = other.underline;
        strikeOut = other.strikeOut;
        italic = other.italic;
        attribute = other.attribute;
        halo = other.halo;
        noGdi = other.noGdi;
        antiAliased = other.antiAliased;
        freeTypeIndex = other.freeTypeIndex;
        logFont = std::move(other.logFont);
        font = other.font;
        // Ownership of the GDI object passes over here; otherwise both destructors would delete
        // it.
        other.font = nullptr;
    }
    return *this;
}

void FontRecord::FreeFont() {
    if (font != nullptr) {
        DeleteObject(font);
        font = nullptr;
    }
    logFont.reset();
}

FontGroup::FontGroup(const FontSettings* settings) : m_slots(kGrowth), m_settings(settings) {}

// Gives the index of the record, or -1 when the group is full and cannot grow, in which case the
// count is unchanged. Without reuse an equal font still gets a record of its own.
int32_t FontGroup::FindOrAdd(const FontFields& fields, bool reuse) {
    if (reuse) {
        for (int32_t i = 0; i < m_count; ++i) {
            if (SameFont(At(i), fields)) {
                return i;
            }
        }
    }
    if (m_count == Capacity()) {
        try {
            m_slots.resize(m_slots.size() + kGrowth);
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    // Counting is on, so the call raises the count and the new record's index is the count less
    // one.
    SetFontRecord(At(m_count), fields, true);
    return m_count - 1;
}

// Fills a slot and builds its font. Counting is true only for an appended record; replacing one in
// place must leave the count alone.
void FontGroup::SetFontRecord(FontRecord& record, const FontFields& fields, bool counting) {
    // Clears the rest of a longer former name and leaves the terminating zero that the bounded
    // copy below may not write.
    record.faceName.fill('\0');
    if (fields.faceName != nullptr) {
        std::strncpy(record.faceName.data(), fields.faceName, FontRecord::kFaceNameBytes - 1);
    }
    record.size = fields.size;
    record.weight = fields.weight;
    record.underline = fields.underline;
    record.strikeOut = fields.strikeOut;
    record.italic = fields.italic;
    record.attribute = fields.attribute;
    record.halo = fields.halo;
    record.noGdi = fields.noGdi;
    record.antiAliased = fields.antiAliased;
    record.FreeFont();
    CreateFont(record);
    if (counting) {
        ++m_count;
    }
}

void FontGroup::CreateFont(FontRecord& record) const {
    if (record.font != nullptr) {
        DeleteObject(record.font);
        record.font = nullptr;
    }
    auto logFont = std::make_unique<LOGFONTW>();
    logFont->lfHeight = TruncateHeight(record.size * m_settings->scale);
    // The correction works on the height already truncated: size 13 at scale 1.5 gives 19.5, so
    // 19, and a correction of 1.1 gives 20.9, so 20. At scale 1 it is not applied.
    if (m_settings->print != 0 && m_settings->printCorrection != 1.0 && m_settings->scale != 1.0) {
        logFont->lfHeight = TruncateHeight(m_settings->printCorrection * logFont->lfHeight);
    }
    logFont->lfWeight = record.weight;
    logFont->lfItalic = record.italic;
    logFont->lfUnderline = record.underline;
    logFont->lfStrikeOut = record.strikeOut;
    logFont->lfQuality = record.antiAliased != 0 ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
    // Face names are Latin-1 texts of the configuration, widened unit by unit.
    for (int32_t i = 0; i < kFaceNameUnits && record.faceName[static_cast<size_t>(i)] != '\0';
         ++i) {
        // Going through unsigned char keeps a byte such as 0xE9 at U+00E9 where char is signed.
        // The structure starts zeroed and the loop stops after 31 units, so the name stays
        // terminated.
        logFont->lfFaceName[i] = static_cast<char16_t>(
            static_cast<unsigned char>(record.faceName[static_cast<size_t>(i)]));
    }
    record.logFont = std::move(logFont);
    // With noGdi set the logical font is still filled in, but no GDI object is made.
    record.font = record.noGdi != 0 ? nullptr : CreateFontIndirectW(record.logFont.get());
}

// Destroying the records deletes their fonts. The fresh slots keep At(0) usable in an empty group,
// which GetFont's last fallback relies on.
void FontGroup::Clear() {
    m_slots.clear();
    m_slots.resize(kGrowth);
    m_count = 0;
}

// The groups keep a pointer to the settings, so these must exist before the first group is made
// and outlive them all.
CFontMapper::CFontMapper()
    : m_settingsHolder(std::make_unique<FontSettings>()), m_settings(*m_settingsHolder) {
    m_settings.fontSmoothing = DesktopFontSmoothing();
    for (int32_t i = 0; i < kGroupStep; ++i) {
        m_groups.emplace_back(&m_settings);
    }
}

int32_t CFontMapper::AddFont(const FontFields& fields, bool reuse, int32_t styleIndex) {
    styleIndex = ClampStyle(styleIndex);
    const int32_t index = Group(GetGroup(styleIndex)).FindOrAdd(fields, reuse);
    // A reused record is registered again, since the same index may now be asked for under another
    // style. A failed add, -1, is not passed on.
    if (m_labeler != nullptr && m_labelerKind == kFreeTypeKind && index >= 0) {
        m_labeler->RegisterFont(index, styleIndex);
    }
    return index;
}

void CFontMapper::SetFont(int32_t fontIndex, const FontFields& fields, int32_t styleIndex) {
    FontGroup& group = Group(GetGroup(ClampStyle(styleIndex)));
    // An index outside the group replaces its first record.
    if (fontIndex < 0 || fontIndex >= group.Count()) {
        fontIndex = 0;
    }
    group.SetFontRecord(group.At(fontIndex), fields, false);
}

// True only for an exact hit. On a miss the record is still set: a style out of range tries the
// same index in the group of style 0, and everything else gets the first slot of group 0. Only a
// null record pointer leaves nothing set.
bool CFontMapper::GetFont(int32_t fontIndex, int32_t styleIndex, FontRecord** record) {
    if (record == nullptr) {
        return false;
    }
    const bool inside = styleIndex >= 0 && styleIndex < kStyleCount;
    if (inside && fontIndex >= 0) {
        FontGroup& group = Group(GetGroup(styleIndex));
        if (fontIndex < group.Count()) {
            *record = &group.At(fontIndex);
            return true;
        }
    }
    if (!inside) {
        FontGroup& group = Group(GetGroup(0));
        if (fontIndex >= 0 && fontIndex < group.Count()) {
            *record = &group.At(fontIndex);
            return false;
        }
    }
    *record = &Group(0).At(0);
    return false;
}

int32_t CFontMapper::GetGroup(int32_t styleIndex) const {
    const int32_t group = m_styleMap[static_cast<size_t>(ClampStyle(styleIndex))];
    // A map entry always names an existing group (MapStyle grows the list first).
    return group < static_cast<int32_t>(m_groups.size()) ? group : 0;
}

// Finds the lowest style mapped to the group. 0 is also the answer when no style uses it, so 0
// alone does not prove a mapping.
int32_t CFontMapper::FindStyle(int32_t group) const {
    for (int32_t i = 0; i < kStyleCount; ++i) {
        if (m_styleMap[static_cast<size_t>(i)] == group) {
            return i;
        }
    }
    return 0;
}

void CFontMapper::MapStyle(int32_t group, int32_t styleIndex) {
    // The map holds 16-bit entries, so a larger group number would be cut to a different one.
    if (group < 0 || group > UINT16_MAX) {
        return;
    }
    m_styleMap[static_cast<size_t>(ClampStyle(styleIndex))] = static_cast<uint16_t>(group);
    if (group >= GroupCount()) {
        int32_t count = GroupCount();
        // Grows in whole steps until the count exceeds the group number, which makes that number a
        // valid index.
        while (count <= group) {
            count += kGroupStep;
        }
        // The list is made anew: every group starts empty.
        m_groups.clear();
        for (int32_t i = 0; i < count; ++i) {
            m_groups.emplace_back(&m_settings);
        }
    }
}

// The groups themselves stay, emptied, and every style goes back to group 0. The labeler is told
// last, when both are in their new state.
void CFontMapper::ResetFonts() {
    for (FontGroup& group : m_groups) {
        group.Clear();
    }
    m_styleMap.fill(0);
    if (m_labeler != nullptr && m_labelerKind == kFreeTypeKind) {
        m_labeler->FontGroupChanged();
    }
}

void CFontMapper::SetScale(double scale) {
    // Stored first because CreateFont reads it through the shared settings. Indices stay valid,
    // but each old GDI font is deleted, so a font handle fetched earlier must be fetched again.
    m_settings.scale = scale;
    for (FontGroup& group : m_groups) {
        for (int32_t i = 0; i < group.Count(); ++i) {
            group.CreateFont(group.At(i));
        }
    }
}
