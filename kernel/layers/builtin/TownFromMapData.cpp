/*
 * Builds town records directly from map data cursors. FillTownRecord does the reading, and both
 * searches end in it: FindTownById goes straight to a tile and index, while FindTownForObject
 * scores the cities in the object's tile and fills the record each time a better one turns up. The
 * cursors are positioned step by step and the sources are borrowed, so a source must stay valid
 * throughout a call.
 */
#include "kernel/layers/builtin/TownFromMapData.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/layers/GeoLanguage.h"
#include "platform/base/Utf.h"

#include <cmath>
#include <string>

namespace builtinlayers {

namespace {

constexpr int32_t kFoundInMapData = 3;
constexpr int32_t kFallbackPostcodeFlag = 0x1;
constexpr size_t kMaxTownName = 40;
constexpr size_t kMaxPostcode = 10;
// The country record of a source and the name by which its country code is looked up.
constexpr uint32_t kCountryTile = 0;
constexpr int32_t kCountryRecord = 1;
constexpr int32_t kCountryNameType = 3;
constexpr int32_t kCountryNameLanguage = 48;
// Scores of a city against a map object.
constexpr int32_t kSameDataSet = 16;
// The weights are ranked by size. The same data set (16) outweighs position, name and postcode
// together (9 + 4 + 2 = 15), and the same position outweighs name, postcode and nearness together
// (7). Changing one weight can upset this order and the conclusive score.
constexpr int32_t kSamePosition = 9;
constexpr int32_t kNearer = 1;
constexpr int32_t kSameName = 4;
constexpr int32_t kSamePostcode = 2;
// A score must exceed this to end the search. Data set, position and name reach exactly 29, so
// only a city that also has the postcode, with 31, gets past it.
constexpr int32_t kConclusiveScore = 29;
// Start value for the smallest distance; a city this far away or farther earns no point for
// nearness.
constexpr int32_t kNoDistance = 65535;

std::u16string Wide(const Utf8String& text) {
    return platform::base::Utf8ToUtf16(text.CStr());
}

// The length counts UTF-16 units, so the cut comes after the conversion from UTF-8.
std::u16string Limited(std::u16string text, size_t length) {
    if (text.size() > length) {
        text.resize(length);
    }
    return text;
}

// The answer -1 lies outside the 16-bit range of data set numbers, so a source without data access
// never equals an object's data set.
int32_t DataSetOf(GeoAccessSource* source) {
    CDataAccess* access = source != nullptr ? source->GetDataAccess() : nullptr;
    return access != nullptr ? static_cast<uint16_t>(access->GetMetaInfo().GetDataSetId()) : -1;
}

// Answers 0 when the country record or its name cannot be read.
uint16_t CountryOfSource(GeoAccessSource* source) {
    RegionRecordCursor country(source);
    Utf8String name;
    int32_t found = 0;
    if (country.MoveToRecord(kCountryTile, kCountryRecord) != 0 ||
        country.GetNameByType(kCountryNameType, kCountryNameLanguage, name, found) != 0) {
        return 0;
    }
    return geoquery::CountryCodeOfText(Wide(name), geoquery::cctVehicle);
}

// Both halves pass through unsigned 32-bit values, so a negative low half cannot spill into the
// high one. High 1 and low 2 give 0x100000002, the same layout ConvertResult builds from IDHigh
// and IDLow.
int64_t HandleOf(const GeoObjectId& id) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(id.high)) << 32 |
                                static_cast<uint32_t>(id.low));
}

} // namespace

bool FillTownRecord(TownRecord& record, CityRecordCursor& cursor, const MapSources& /*sources*/,
                    GeoAccessSource* current) {
    // FindTownForObject may fill the same record several times, so it starts fresh and nothing of
    // a weaker candidate remains.
    record = TownRecord();
    record.m_language = geoquery::LanguageIdOfLangId(layers::GeoLanguageID());
    const int32_t language = record.m_language;

    GeoObjectId id;
    cursor.GetID(id);
    record.m_handle = HandleOf(id);
    record.m_x = coord::ScaleToMercatorOrigin(cursor.GetX());
    record.m_y = coord::ScaleToMercatorOrigin(cursor.GetY());

    Utf8String name;
    int32_t found = 0;
    cursor.GetName(language, name, found);
    std::u16string town = Wide(name);
    // For a city with a parent the name just read becomes the district, and the parent supplies
    // the town. If the parent cannot be read, the town stays empty and the district is kept.
    if (cursor.HasParent()) {
        record.m_district.Set(Limited(town, kMaxTownName));
        town.clear();
        GeoObjectId parentId;
        // The parent is read through a cursor of its own, because the caller may be walking a tile
        // with the one passed in.
        CityRecordCursor parent(current);
        if (cursor.GetParentRecord(parentId) == 0 &&
            parent.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) == 0) {
            Utf8String parentName;
            parent.GetName(language, parentName, found);
            town = Wide(parentName);
        }
    }
    record.m_town.Set(Limited(town, kMaxTownName));

    uint8_t type = 0;
    cursor.GetType(type);
    record.m_objectType = type;
    record.m_category = kFoundInMapData;
    record.m_valueA = 0;

    Utf8String postcode;
    cursor.GetPostcode(postcode);
    // The flag records that the city had no postcode of its own; it is set even if the fallback
    // turns out empty too.
    if (postcode.Length() == 0) {
        cursor.GetPostcodeFallback(postcode);
        record.m_valueA |= kFallbackPostcodeFlag;
    }
    std::u16string code = Limited(Wide(postcode), kMaxPostcode);
    // Uses the same wildcard sign as records made from search hits, where ConvertResult also turns
    // asterisks into dots.
    for (char16_t& unit : code) {
        if (unit == u'*') {
            unit = u'.';
        }
    }
    record.m_postcode.Set(code);
    record.m_postcodeCopy.Set(code);

    record.m_countryCode = CountryOfSource(current);

    GeoObjectId regionId;
    RegionRecordCursor region(current);
    // Without a readable region the administrative point and m_valueC keep the values of a new
    // record.
    if (cursor.GetParentID(regionId) == 0 &&
        region.MoveToRecord(static_cast<uint32_t>(regionId.low), regionId.high) == 0) {
        record.m_adminPoint.x = coord::ScaleToMercatorOrigin(region.GetX());
        record.m_adminPoint.y = coord::ScaleToMercatorOrigin(region.GetY());
        // Same packing as in ConvertResult. The masks cut off sign bits: x -256 becomes -1 after
        // the shift and 0xFFFF after the mask, so with y 512 the result is 0xFFFF0002.
        record.m_valueC = static_cast<int32_t>(
            (static_cast<uint32_t>((record.m_adminPoint.x >> 8) & 0xFFFF) << 16) |
            (static_cast<uint32_t>(record.m_adminPoint.y >> 8) & 0xFFFF));
    }

    uint8_t population = 0;
    cursor.GetAttribute(population);
    record.m_valueB = population;
    record.m_street.Set(u"@");
    return true;
}

// The order of the sources decides: when several have a city at this tile and index, the first one
// wins.
bool FindTownById(TownRecord& record, uint32_t tile, int32_t index, const MapSources& sources) {
    for (GeoAccessSource* source : sources) {
        CityRecordCursor cursor(nullptr);
        cursor.SetSource(source);
        if (cursor.MoveToRecord(tile, index) == 0 && !cursor.IsAtEnd()) {
            return FillTownRecord(record, cursor, sources, source);
        }
    }
    return false;
}

bool FindTownForObject(TownRecord& record, CGeoSearch& search, int64_t handle,
                       const MapSources& sources) {
    if (sources.empty()) {
        return false;
    }
    GeoDataCursor object;
    uint16_t dataSet = 0;
    uint8_t namePart = 0;
    const auto objectHandle = static_cast<ObjectHandle>(handle);
    if (!search.FindObjectByHandle(objectHandle, object, dataSet, namePart)) {
        return false;
    }
    CPointReader* reader = object.PointReader();
    if (reader == nullptr || reader->IsEOF()) {
        return false;
    }
    // The tile is part of the handle: x in bits 49 to 63 and y in bits 34 to 48. The shifts are
    // done unsigned so that a negative handle brings in no sign bits. Tile x 5 and y 7 combine to
    // 0x00050007.
    const auto bits = static_cast<uint64_t>(handle);
    const auto tileX = static_cast<uint32_t>((bits >> 49) & 0x7FFF);
    const auto tileY = static_cast<uint32_t>((bits >> 34) & 0x7FFF);
    const uint32_t tile = tileX << 16 | tileY;
    TilePoint offset;
    reader->GetPosition(offset.x, offset.y);
    TilePoint at;
    // The reader gives a position within the tile; it is made absolute so that it can be compared
    // with the city positions below.
    TileCoordsToAbsolute(tile, &offset, &at, 1);

    const int32_t language = geoquery::LanguageIdOfLangId(layers::GeoLanguageID());
    Utf8String nameText;
    int32_t found = 0;
    reader->GetName(language, nameText, found);
    const std::u16string name = Wide(nameText);
    std::u16string alternative;
    // A name part below kWholeObject selects one particular name of the object. That text is later
    // compared with the cities' postcodes.
    if (namePart < objecthandle::kWholeObject) {
        Utf8String text;
        if (reader->GetNameByIndex(namePart, text, found) >= 0) {
            alternative = Wide(text);
        }
    }

    // Both values run on across all sources, so nearness means nearer than every city seen so far.
    // Distances 50, 30 and 40 in that order earn 1, 1 and 0 points.
    int32_t best = 0;
    int32_t smallest = kNoDistance;
    for (GeoAccessSource* source : sources) {
        const bool sameDataSet = DataSetOf(source) == dataSet;
        CityRecordCursor city(source);
        const auto x = static_cast<int32_t>(tileX);
        const auto y = static_cast<int32_t>(tileY);
        // The range is the object's own tile alone, so a city in a neighbouring tile is not
        // considered however close it lies.
        for (int32_t step = city.SelectTileRange(x, y, x, y); step == 0 && !city.IsAtEnd();
             step = city.MoveNext()) {
            int32_t score = sameDataSet ? kSameDataSet : 0;
            // With the smallest distance at 0, no later city can earn the point for nearness.
            if (city.GetX() == at.x && city.GetY() == at.y) {
                score += kSamePosition;
                smallest = 0;
            } else {
                const double dx = static_cast<double>(city.GetX()) - at.x;
                const double dy = static_cast<double>(city.GetY()) - at.y;
                const auto distance = static_cast<int32_t>(std::round(std::hypot(dx, dy)));
                if (distance < smallest) {
                    score += kNearer;
                    smallest = distance;
                }
            }
            // A name or postcode counts only when the object has one: two missing texts say
            // nothing about whether the city is the object's town.
            Utf8String cityName;
            city.GetName(language, cityName, found);
            if (!name.empty() && Wide(cityName) == name) {
                score += kSameName;
            }
            Utf8String postcode;
            city.GetPostcode(postcode);
            // Falls back like FillTownRecord, but the text is compared as stored, with asterisks
            // left in place.
            if (postcode.Length() == 0) {
                city.GetPostcodeFallback(postcode);
            }
            if (!alternative.empty() && Wide(postcode) == alternative) {
                score += kSamePostcode;
            }
            // Only a strictly higher score replaces the record, so among equals the earlier city
            // stays.
            if (score > best) {
                FillTownRecord(record, city, sources, source);
                best = score;
                if (score > kConclusiveScore) {
                    return true;
                }
            }
        }
    }
    // A city that scored only for nearness is not accepted, yet the record may already hold it.
    // Callers must go by the return value and not by the record's content.
    return best > kNearer;
}

} // namespace builtinlayers
