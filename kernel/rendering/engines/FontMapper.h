#pragma once
// The font mapper: every font map labels can use. Label styles (0 ... 999) map to font groups;
// each group holds a numbered list of fonts; a label names its font by style and font index.
// The mapper keeps a GDI font for each entry and re-creates them when the scale or the print
// state changes.
//
// Failures: AddFont answers -1 when a full group cannot grow; a GDI font that cannot be made
// leaves a null font, and the labelers keep their previous one.
//
// Ownership: the mapper owns its fonts (LOGFONTW records and HFONTs); GetFont hands out a
// pointer that lives until the font is replaced, the group emptied or the mapper destroyed.
// The labeler is borrowed. Threads: the painting thread, under the renderer's lock.

#include "kernel/rendering/engines/GraphicEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct FontRecord {
    static constexpr size_t kFaceNameBytes = 50;

    FontRecord() = default;
    ~FontRecord();
    FontRecord(FontRecord&& other) noexcept;
    FontRecord& operator=(FontRecord&& other) noexcept;
    FontRecord(const FontRecord&) = delete;
    FontRecord& operator=(const FontRecord&) = delete;
    void FreeFont();

    std::array<char, kFaceNameBytes> faceName{};
    int8_t size = 0; // height before scaling; negative as in lfHeight
    int32_t weight = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t italic = 0;
    uint8_t attribute = 0; // stored only
    uint8_t halo = 0;
    uint8_t noGdi = 0; // no HFONT: a font for the FreeType labeler only
    uint8_t antiAliased = 0;
    int32_t freeTypeIndex = 0; // the font's index in the FreeType labeler's engine
    std::unique_ptr<LOGFONTW> logFont;
    HFONT font = nullptr; // owned
};

// The fields of a font as AddFont and SetFont take them.
struct FontFields {
    const char* faceName = "";
    int8_t size = 0;
    int32_t weight = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t italic = 0;
    uint8_t attribute = 0;
    uint8_t halo = 0;
    uint8_t noGdi = 0;
    uint8_t antiAliased = 0;
};

struct FontSettings {
    bool nt = true;
    bool fontSmoothing = false;
    double scale = 1.0;
    uint8_t directDevice = 0;
    uint8_t print = 0;
    double printCorrection = 1.0;
};

class FontGroup {
public:
    static constexpr int32_t kGrowth = 32;

    explicit FontGroup(const FontSettings* settings);
    int32_t Capacity() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t Count() const { return m_count; }
    FontRecord& At(int32_t index) { return m_slots[static_cast<size_t>(index)]; }
    int32_t FindOrAdd(const FontFields& fields, bool reuse);
    void SetFontRecord(FontRecord& record, const FontFields& fields, bool counting);
    void CreateFont(FontRecord& record) const;
    void Clear();

private:
    std::vector<FontRecord> m_slots;
    int32_t m_count = 0;
    const FontSettings* m_settings; // the mapper's
};

class CFontMapper {
public:
    static constexpr int32_t kStyleCount = 1000;
    static constexpr int32_t kGroupStep = 2;

    CFontMapper();
    virtual ~CFontMapper() = default;
    CFontMapper(const CFontMapper&) = delete;
    CFontMapper& operator=(const CFontMapper&) = delete;

    int32_t AddFont(const FontFields& fields, bool reuse, int32_t styleIndex);
    void SetFont(int32_t fontIndex, const FontFields& fields, int32_t styleIndex);
    // True only when the style and font index name an existing font; otherwise record gets
    // a fallback font (see the header of the group list) and the answer is false. record is
    // null only when group 0 holds no font.
    bool GetFont(int32_t fontIndex, int32_t styleIndex, FontRecord** record);
    int32_t GetGroup(int32_t styleIndex) const;
    int32_t FindStyle(int32_t group) const;
    void MapStyle(int32_t group, int32_t styleIndex);
    void SetGroupCount(int16_t n) { m_configuredGroups = n; }
    void SetPrintCorrection(double factor) { m_settings.printCorrection = factor; }
    void SetLabeler(CLabeler* labeler, int32_t kind) {
        m_labeler = labeler;
        m_labelerKind = kind;
    }
    void ResetFonts();
    void SetScale(double scale);
    void SetDirectDeviceFlag(uint8_t flag) { m_settings.directDevice = flag; }
    void SetPrintFlag(uint8_t flag) { m_settings.print = flag; }

    int32_t GroupCount() const { return static_cast<int32_t>(m_groups.size()); }
    FontGroup& Group(int32_t index) { return m_groups[static_cast<size_t>(index)]; }
    const FontSettings& Settings() const { return m_settings; }

private:
    static int32_t ClampStyle(int32_t styleIndex) {
        return styleIndex < 0 || styleIndex >= kStyleCount ? 0 : styleIndex;
    }

    std::array<uint16_t, kStyleCount> m_styleMap{};
    std::unique_ptr<FontSettings> m_settingsHolder;
    FontSettings& m_settings;
    std::vector<FontGroup> m_groups;
    int16_t m_configuredGroups = 0;
    CLabeler* m_labeler = nullptr; // borrowed
    int32_t m_labelerKind = 1;
};
