#pragma once
// The town view's render set-up: brings the town view's own settings (symbol sizes, kind and
// colour, name colour, four fonts for town names) into the render configuration before towns
// are painted. The view marks it changed on every Refresh and asks it to update when painting
// is prepared; Update does its work only after a change.
//
// Ownership: the render configuration and the settings source (the town view) are borrowed;
// both outlive the object, which the view owns. Errors: none; a font the mapper cannot add
// gives the index -1 and is skipped by the font assignment. Threads: the paint thread, under
// the renderer's lock.

#include "kernel/layers/RenderedLayerView.h"
#include "platform/gdi/GdiTypes.h"

#include <array>
#include <cstdint>
#include <vector>

class CRenderConfiguration;

// What the town view supplies to its render set-up.
class ITownViewSettings {
public:
    static constexpr int kFonts = 4;

    virtual double GetDimFactor() const = 0;
    // The view's visible state, which switches town names.
    virtual bool IsVisible() const = 0;
    virtual int32_t GetSymbolSizeMin() const = 0;
    virtual int32_t GetSymbolSizeMax() const = 0;
    virtual int32_t GetSymbolKind() const = 0;
    virtual uint32_t GetSymbolColor() const = 0;
    virtual uint32_t GetNameColor() const = 0;
    // Font 0 ... 3 of the town names.
    virtual LOGFONTW GetFont(int index) const = 0;

protected:
    ~ITownViewSettings() = default;
};

class CTownRenderSetup : public CRenderSetup {
public:
    // The symbol kind drawn with a white symbol whatever colour the view chose.
    static constexpr int32_t kWhiteSymbolKind = 3;
    static constexpr int32_t kMaxSymbolKind = 4;

    CTownRenderSetup(CRenderConfiguration* configuration, const ITownViewSettings* view);

    void MarkChanged() override { m_changed = true; }
    // The view's fonts changed too: the next Update brings the four descriptions in again.
    void MarkFontsChanged() {
        m_changed = true;
        m_firstUpdatePending = true;
    }
    // Makes the four fonts once; then, when marked changed, brings every setting in.
    bool Update() override;
    // Replaces the four fonts by the view's current descriptions.
    void FirstUpdate() override;
    // Town classes up to a use font 0, up to b font 1, above c font 3, the rest font 2, in
    // every town region. Nothing before the fonts exist.
    void AssignFontsByClass(int32_t a, int32_t b, int32_t c);

    const std::vector<int32_t>& FontIndexes() const { return m_fontIndexes; }

private:
    void CreateFonts();

    bool m_changed = true;
    bool m_firstUpdatePending = true;
    CRenderConfiguration* m_configuration; // borrowed from the view's renderer
    const ITownViewSettings* m_view;       // the town view; borrowed
    std::vector<int32_t> m_fontIndexes;
};
