#pragma once
// What the road network reads of the road editor's objects: its link data (per country a list
// of items, a disabled flag, a paged tile set with one record per tile and a decoder of those
// records) and its link modifier (per attribute code an active flag, and the override list of
// a link). The road editor implements these classes and hands them to a routing map data set;
// the network only borrows them, never owns or deletes them, and calls them from the thread
// that uses the set.

#include <cstddef>
#include <cstdint>

class TileSet2;

// Decodes one tile record of the road editor's link data.
class RoadEditorLinkDecoder {
public:
    // 0 or the road editor's code.
    virtual int32_t SetRecord(const uint8_t* begin, const uint8_t* end) = 0;
    // The 7 flag bytes of a link of the record set last.
    virtual int32_t GetLinkFlags(uint16_t link, uint8_t (&flags)[7]) = 0;

protected:
    ~RoadEditorLinkDecoder() = default;
};

struct RoadEditorCountry {
    uint16_t countryCode = 0;
    size_t itemCount = 0;
    bool disabled = false;
    TileSet2* tileSet = nullptr;              // owned by the road editor
    RoadEditorLinkDecoder* decoder = nullptr; // owned by the road editor
};

class RoadEditorLinkData {
public:
    virtual size_t GetCountryCount() const = 0;
    // Null for an index at or past the count.
    virtual const RoadEditorCountry* GetCountry(size_t index) const = 0;
    // The link data that the road editor currently works on (the toll flags read through it),
    // or null.
    virtual const RoadEditorLinkData* GetCurrentLinkData() const = 0;

protected:
    ~RoadEditorLinkData() = default;
};

class LinkModifier {
public:
    static constexpr uint8_t kListEnd = 255;
    // Whether overrides of an attribute code apply.
    virtual bool IsActive(uint8_t code) const = 0;
    // The link's override list: 3-byte entries {code, uint16 value} ended by code 255, owned
    // by the modifier; null when the link has none.
    virtual const uint8_t* GetOverrides(uint16_t countryCode, uint32_t tile, uint16_t link) = 0;

protected:
    ~LinkModifier() = default;
};
