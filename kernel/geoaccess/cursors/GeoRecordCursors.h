#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Cursors over the regions and cities of a map data set's geocoding file (".gcd"), bound to a
// GeoAccessSource: they walk the tiles of the file's tile set (one tile or a rectangle), hand
// each tile's region section (0) or city section (2) to the file's reader and step through
// its records. The global regions follow the tiled regions.
//
// Object id (low, high): a tiled record is (tile number, record number), where a region's
// record number is the slot of its own reference and a city's the slot of its second
// reference (main record number << 16 | sub-record number); a global region is (0, its
// number from 1 in reading order); no current record is (-1, -1); 0 before any positioning.
//
// Results: 0; geoerr::NotOpen no source, no open ".gcd" or a reader that cannot be made;
// geoerr::NoSuchTile a tile or rectangle without tiles; geoerr::EndOfData no current record, and
// the end of the city walk; geoerr::Unknown the end of the region walk; geoerr::NotFound GetID of
// an unpositioned cursor; geoerr::NotImplemented a name type a tiled region does not have; and the
// readers' codes. The source stays accessed while a cursor reads it. One thread per cursor.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/gcd/GcdTileSet.h"

#include <cstdint>
#include <memory>

class CGcdCityReader;
class CGcdDataAccess;
class CGcdGlobalRegionReader;
class CGcdRegionReader;
class GeoAccessSource;

struct GeoObjectId {
    int32_t low = 0;
    int32_t high = 0;
    static GeoObjectId None() { return {-1, -1}; }
    bool operator==(const GeoObjectId&) const = default;
};

// A rectangle of tiles of the ".gcd" tile set and the lock of one section of its current tile.
class GcdTileRange {
public:
    static constexpr uint16_t kMaxCoordinate = 0xFFFF;

    GcdTileRange() = default;
    ~GcdTileRange() { Release(); }
    GcdTileRange(const GcdTileRange&) = delete;
    GcdTileRange& operator=(const GcdTileRange&) = delete;

    void Bind(GcdTileSetImpl* tiles) { m_pTiles = tiles; }
    // The rectangle and its first tile; false without one.
    bool First(uint16_t xMin, uint16_t yMax, uint16_t xMax, uint16_t yMin);
    bool Next();
    bool MoveToTile(uint32_t tile);
    uint32_t Tile() const;
    // Locks the section of the current tile.
    int32_t Lock(int32_t section, const uint8_t*& begin, const uint8_t*& end);
    void Unlock();
    void Release();

private:
    GcdTileSetImpl* m_pTiles = nullptr; // borrowed
    GcdHandlePtr m_handle;
    GcdCachePtr m_lock;
    uint16_t m_rect[4] = {0, kMaxCoordinate, kMaxCoordinate, 1};
};

class GeoRecordCursor {
public:
    explicit GeoRecordCursor(GeoAccessSource* source) : m_pSource(source) {}
    virtual ~GeoRecordCursor() = default;
    GeoRecordCursor(const GeoRecordCursor&) = delete;
    GeoRecordCursor& operator=(const GeoRecordCursor&) = delete;

    int32_t GetID(GeoObjectId& id) const;
    GeoAccessSource* GetSource() const { return m_pSource; }
    // Resets the cursor and binds it to the source (null leaves it unbound).
    void SetSource(GeoAccessSource* source) {
        Reset();
        m_pSource = source;
    }
    // Releases the readers and leaves the cursor without a current record.
    virtual void Reset() { m_id = GeoObjectId::None(); }
    // True without a source or a current record (before positioning, or after the end).
    bool IsAtEnd() const {
        return m_pSource == nullptr || m_id == GeoObjectId::None() || m_id == GeoObjectId{};
    }
    virtual int32_t GetName(int32_t /*language*/, Utf8String& /*text*/, int32_t& /*found*/) {
        return geoerr::NotFound;
    }
    virtual int32_t GetParentID(GeoObjectId& /*id*/) { return geoerr::NotFound; }
    // The name of a kind; found is set only on 0 and geoerr::NoLanguageInfo.
    virtual int32_t GetNameOfKind(int32_t /*language*/, int32_t /*kind*/, Utf8String& /*text*/,
                                  int32_t& /*found*/) {
        return geoerr::NotFound;
    }

protected:
    // The open ".gcd" of the accessed source; null with the code in result.
    CGcdDataAccess* Open(int32_t& result);

    GeoAccessSource* m_pSource; // borrowed
    GeoObjectId m_id;
};

class RegionRecordCursor : public GeoRecordCursor {
public:
    static constexpr int32_t kRegionTypeCount = 32;

    explicit RegionRecordCursor(GeoAccessSource* source);
    ~RegionRecordCursor() override;

    static int32_t GetRegionTypeCount() { return kRegionTypeCount; }
    int32_t MoveToRecord(uint32_t tile, int32_t record);
    int32_t MoveFirst() { return MoveToRecord(0, 1); }
    int32_t SelectTileRange(int32_t xMin, int32_t yMax, int32_t xMax, int32_t yMin);
    int32_t MoveNext();
    int32_t GetName(int32_t language, Utf8String& text, int32_t& found) override;
    int32_t GetNameByType(int32_t type, int32_t language, Utf8String& text, int32_t& found);
    // Kind: a tiled region's alias type (1 to 4), a global region's code (0 to 3).
    int32_t GetNameOfKind(int32_t language, int32_t kind, Utf8String& text,
                          int32_t& found) override;
    // A tiled region's first further name, a global region's second name.
    int32_t GetSecondText(int32_t language, Utf8String& text, int32_t& found);
    int32_t GetParentID(GeoObjectId& id) override;
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetType() const { return m_type; }
    void Reset() override;

private:
    int32_t Readers(CGcdDataAccess& gcd, bool global);
    // Binds the reader to the current tile and moves to its first record.
    int32_t FirstOfTile();
    void TakeTiled();
    int32_t FirstGlobal(CGcdDataAccess& gcd);

    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_type = 0;
    GcdTileRange m_range;
    std::unique_ptr<CGcdRegionReader> m_pReader;
    std::unique_ptr<CGcdGlobalRegionReader> m_pGlobal;
};

class CityRecordCursor : public GeoRecordCursor {
public:
    explicit CityRecordCursor(GeoAccessSource* source);
    ~CityRecordCursor() override;

    int32_t MoveToRecord(uint32_t tile, int32_t record);
    int32_t SelectTileRange(int32_t xMin, int32_t yMax, int32_t xMax, int32_t yMin);
    int32_t MoveNext();
    int32_t GetName(int32_t language, Utf8String& text, int32_t& found) override;
    int32_t GetParentID(GeoObjectId& id) override;
    // Kind: the alias type (1 to 4).
    int32_t GetNameOfKind(int32_t language, int32_t kind, Utf8String& text,
                          int32_t& found) override;
    // Whether the record is part of another city (a district); false when not positioned.
    bool HasParent();
    // The city the record is part of as an id; (0, 0) for a main city, whose parent reference
    // names the region it lies in.
    int32_t GetParentRecord(GeoObjectId& id);
    // The record's first further name.
    int32_t GetText(int32_t language, Utf8String& text, int32_t& found);
    int32_t GetPostcode(Utf8String& text);
    int32_t GetType(uint8_t& type);
    // The main record of the current one (0 for a main record itself).
    int32_t GetMainRecordID(GeoObjectId& id) const;
    // The main postcode the reader keeps with the record.
    int32_t GetPostcodeFallback(Utf8String& text);
    // Values G and H of the record.
    int32_t GetAttribute(uint8_t& value);
    int32_t GetAttribute2(uint8_t& value);
    int32_t GetFixedPoint(int32_t& x, int32_t& y) const;
    // Whether a point record of the same ".lv1" tile lies at the city's offsets. Records of
    // kind 15 (those with an extra code, such as link points) do not count: they are the
    // records that the readers of map points pass over (the geo searches skip them too), and
    // they are no mark of a town on the map.
    int32_t HasPointAtPosition(bool& found);
    // 1 for a city without postcode and without a point at its position, else 2 (also when the
    // point test fails, whose code is then returned); 0 with geoerr::CannotOpenLv1 without
    // ".lv1" data.
    int32_t Classify(int32_t& value);
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    void Reset() override;

private:
    int32_t Positioned();
    int32_t Reader(CGcdDataAccess& gcd);
    int32_t FirstOfTile();
    void Take();
    GeoObjectId ParentCity();

    int32_t m_x = 0;
    int32_t m_y = 0;
    GcdTileRange m_range;
    std::unique_ptr<CGcdCityReader> m_pReader;
    // The parent city of the record m_parentOf, looked up once per record.
    GeoObjectId m_parentOf = GeoObjectId::None();
    GeoObjectId m_parentCity;
};
