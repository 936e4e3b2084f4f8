#pragma once
// The leaf predicates behind the query's predicate forms. They hold what the query said and
// know how two of them narrow each other under an AND node (CombineAnd); a layer derives its
// own classes from them to add the actual search (Cost, Reset, FetchNext, Execute, and
// LoadRecord of the ID list). The record's category is its GetType slot (-1: none), its
// bounding rectangle GetMBR, its reference point GetReferencePoint and its handle GetID.

#include "common/coord/GeoRect.h"
#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/geoquery/GeoQueryParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IGeoParameter;

namespace geoquery {

// True when right < left or top < bottom.
bool IsEmptyRect(const GeoRect& r) noexcept;
// {larger left, smaller top, smaller right, larger bottom}.
GeoRect Intersect(const GeoRect& a, const GeoRect& b) noexcept;

// The common base of the range and nearest predicates: category bounds (inclusive) and map
// level. Never created on its own.
class AttributePredicate : public GeoPredicate {
public:
    AttributePredicate(int32_t kind, int32_t categoryMin, int32_t categoryMax,
                       int32_t mapLevel) noexcept
        : GeoPredicate(kind), m_categoryMax(categoryMax), m_categoryMin(categoryMin),
          m_mapLevel(mapLevel) {}

    int32_t CombineAnd(GeoPredicate& other) override;
    void Print(int32_t indent) override;

    int32_t CategoryMin() const noexcept { return m_categoryMin; }
    int32_t CategoryMax() const noexcept { return m_categoryMax; }
    int32_t MapLevel() const noexcept { return m_mapLevel; }

protected:
    // Both levels become the larger, both bounds their intersection: 0 when that is empty.
    int32_t CombineAttributes(GeoPredicate& other);
    // Whether the record's category (unless -1) lies within the bounds.
    bool CategoryMatches(const GeoRecord& record) const;

    int32_t m_categoryMax;
    int32_t m_categoryMin;
    int32_t m_mapLevel;
};

class RangePredicate : public AttributePredicate {
public:
    // shape: tokELLIPSE, tokPOLYGON or tokRECTANGLE; any other shape keeps an empty rectangle.
    RangePredicate(const PointList& points, int32_t shape, int32_t categoryMin, int32_t categoryMax,
                   bool wholeExtent, int32_t mapLevel);

    bool Matches(GeoRecord& record) override;
    int32_t CombineAnd(GeoPredicate& other) override;
    void Print(int32_t indent) override;
    virtual bool ShapeMatches(GeoRecord& record);

    const GeoRect& BoundingRect() const noexcept { return m_boundingRect; }
    void SetBoundingRect(const GeoRect& rect) noexcept { m_boundingRect = rect; }
    bool WholeExtent() const noexcept { return m_wholeExtent; }
    int32_t Shape() const noexcept { return m_shape; }

protected:
    GeoRect m_boundingRect;
    PointList m_points;
    bool m_wholeExtent;
    int32_t m_shape;
};

class NearestPredicate : public AttributePredicate {
public:
    NearestPredicate(const POINT& point, int32_t categoryMin, int32_t categoryMax,
                     int32_t minElements, int32_t maxElements, int32_t mapLevel,
                     const GeoRect& searchLimit) noexcept
        : AttributePredicate(epkNearest, categoryMin, categoryMax, mapLevel), m_point(point),
          m_searchLimit(searchLimit), m_minElements(minElements), m_maxElements(maxElements) {}

    int32_t CombineAnd(GeoPredicate& other) override;
    void Print(int32_t indent) override;

    const GeoRect& SearchLimit() const noexcept { return m_searchLimit; }
    void SetSearchLimit(const GeoRect& limit) noexcept { m_searchLimit = limit; }

protected:
    POINT m_point;
    GeoRect m_searchLimit;
    int32_t m_minElements;
    int32_t m_maxElements;
};

// Filters the layer's AllRecord predicate by type; the type test is the layer's. Without an
// AllRecord predicate it delivers nothing.
class TypePredicate : public GeoPredicate {
public:
    TypePredicate(int32_t typeMin, int32_t typeMax, std::unique_ptr<GeoPredicate> allRecords)
        : GeoPredicate(epkType), m_typeMin(typeMin), m_typeMax(typeMax),
          m_allRecords(std::move(allRecords)) {}

    double Cost() override;
    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    void Print(int32_t indent) override;

protected:
    int32_t m_typeMin;
    int32_t m_typeMax;
    std::unique_ptr<GeoPredicate> m_allRecords;
    bool m_sourceStarted = false;
};

struct TextCondition {
    std::u16string value; // upper case
    std::string columnName;
    int32_t columnToken = tokIdentifier;
    uint16_t options = textoption::Default;
};

// A list of column conditions; text conditions joined by AND merge into one so a layer can
// answer them with one search.
class TextPredicate : public GeoPredicate {
public:
    explicit TextPredicate(TextCondition condition);

    double Cost() override;
    int32_t CombineAnd(GeoPredicate& other) override;
    void Print(int32_t indent) override;
    virtual bool CanMerge();

    const std::vector<TextCondition>& Conditions() const noexcept { return m_conditions; }

protected:
    std::vector<TextCondition> m_conditions;
};

// Selects objects by their handles: a list in the text ("1,2 3") or, for the placeholder "%P"
// or "@P", the Value of the layer's parameter: an IHandleSet2, or a two-dimensional array of
// VARIANTs of 32-bit integers with the handles along the second dimension and the two halves
// along the first (element (half, position): half 0 the high, half 1 the low 32 bits). A
// failure while reading leaves a predicate without handles that delivers and matches nothing.
class IdListPredicate : public TextPredicate {
public:
    // parameter is borrowed for the call; layerData is the layer's, borrowed for the
    // predicate's life.
    IdListPredicate(void* layerData, IGeoParameter* parameter, const std::u16string& value,
                    const std::string& columnName, int32_t columnToken);

    double Cost() override;
    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    bool Matches(GeoRecord& record) override;
    bool CanMerge() override;
    // Fills the record with the object of that handle; the base loads nothing.
    virtual bool LoadRecord(int64_t handle, GeoRecord& record);

    const std::vector<int64_t>& Handles() const noexcept { return m_handles; }

protected:
    void* m_layerData;
    std::vector<int64_t> m_handles;
    size_t m_cursor = 0;
};

// Reads the handles of a handle text: "," counts as a blank; reading stops at the first item
// that is not a signed 64-bit decimal.
std::vector<int64_t> ParseHandleText(const std::u16string& text);

} // namespace geoquery
