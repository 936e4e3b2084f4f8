#pragma once
// The recursive-descent parser of the geo query language:
//   SELECT (* | column {, column}) WHERE condition [ORDER BY column {, column}]
// It fills the select list, the order-by list and the root of the predicate tree. The
// predicate objects come from the virtual factory operations, so each layer's recordset
// decides which predicates it supports: the base answers most of them with no predicate
// (null), and a factor without predicate sets the empty-predicate flag. Every failure throws
// ParseException with its message; nodes and point lists under construction are freed on the
// way out. One parse at a time per object.

#include "common/coord/GeoRect.h"
#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/geoquery/GeoQueryLexer.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace geoquery {

// The bits of the text predicate's option word.
namespace textoption {
inline constexpr uint16_t Umlaut = 0x0005;
inline constexpr uint16_t Phonetic = 0x000A;
inline constexpr uint16_t BestMatchOnly = 0x0030;
inline constexpr uint16_t AllStreets = 0x0040;
inline constexpr uint16_t Near = 0x0080;
inline constexpr uint16_t Like = 0x0100;
inline constexpr uint16_t StreetSection = 0x0200;
inline constexpr uint16_t Fuzzy = 0x0400;
inline constexpr uint16_t Default = 0x040F;
} // namespace textoption

struct SelectColumn {
    std::string name;
    int32_t token = tokIdentifier;
};

using PointList = std::vector<POINT>;

class GeoQueryParser {
public:
    // A parse failure; the message holds at most 255 narrow characters.
    class ParseException : public std::runtime_error {
    public:
        explicit ParseException(const std::string& message);
    };

    static constexpr size_t kMaxMessage = 255;

    GeoQueryParser() = default;
    GeoQueryParser(const GeoQueryParser&) = delete;
    GeoQueryParser& operator=(const GeoQueryParser&) = delete;
    GeoQueryParser(GeoQueryParser&&) = delete;
    GeoQueryParser& operator=(GeoQueryParser&&) = delete;
    virtual ~GeoQueryParser() = default;

    // Parses the text (null counts as empty); true or throws ParseException. The lists and the
    // root of a previous query must have been cleared by ClearQuery.
    bool ParseQuery(const char16_t* commandText);
    void ClearQuery() noexcept;
    // Replaces the query by a ready predicate tree (no select or order-by list).
    void SetQueryRoot(std::unique_ptr<GeoPredicate> root) noexcept {
        ClearQuery();
        m_root = std::move(root);
    }

    bool IsStar() const noexcept { return m_star; }
    const std::vector<SelectColumn>& SelectList() const noexcept { return m_selectList; }
    const std::vector<std::string>& OrderBy() const noexcept { return m_orderBy; }
    GeoPredicate* Root() const noexcept { return m_root.get(); }
    std::unique_ptr<GeoPredicate> TakeRoot() noexcept { return std::move(m_root); }
    bool EmptyPredicate() const noexcept { return m_emptyPredicate; }

    // The factory. Returned predicates belong to the caller; null means no predicate.
    virtual std::unique_ptr<GeoPredicate> CreateNotPredicate();
    virtual std::unique_ptr<GeoPredicate> CreateAndPredicate();
    virtual std::unique_ptr<GeoPredicate> CreateOrPredicate();
    virtual std::unique_ptr<GeoPredicate> CreateAllRecordPredicate();
    virtual void GetExtent(GeoRect& out);
    virtual void GetCategoryRange(int32_t& min, int32_t& max);
    virtual std::unique_ptr<GeoPredicate>
    CreateCutPredicate(const PointList& points, int32_t categoryMin, int32_t categoryMax);
    virtual std::unique_ptr<GeoPredicate> CreateCorridorPredicate(const PointList& points,
                                                                  int32_t radius);
    virtual std::unique_ptr<GeoPredicate>
    CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                        std::unique_ptr<GeoPredicate>& allRecords);
    // shape: the token tokELLIPSE, tokPOLYGON or tokRECTANGLE.
    virtual std::unique_ptr<GeoPredicate> CreateRangePredicate(const PointList& points,
                                                               int32_t shape, int32_t categoryMin,
                                                               int32_t categoryMax,
                                                               bool wholeExtent, int32_t mapLevel);
    virtual std::unique_ptr<GeoPredicate>
    CreateNearestPredicate(const POINT& point, int32_t minElements, int32_t maxElements,
                           int32_t mapLevel, const GeoRect& searchLimit);
    // value: the string constant in upper case; columnName upper case.
    virtual std::unique_ptr<GeoPredicate> CreateTextPredicate(const std::u16string& value,
                                                              const std::string& columnName,
                                                              int32_t columnToken,
                                                              uint16_t options);

protected:
    int32_t Advance();
    int32_t CurrentToken() const noexcept;

    bool ParseStatement();
    bool ParseSelectList();
    bool ParseColumn(std::string& name, int32_t& token);
    bool ParseOrderBy();
    bool ParseCondition(std::unique_ptr<GeoPredicate>& out);
    bool ParseTerm(std::unique_ptr<GeoPredicate>& out);
    bool ParseNegFactor(std::unique_ptr<GeoPredicate>& out);
    bool ParseFactor(std::unique_ptr<GeoPredicate>& out);
    bool ParsePointList(size_t minimum, PointList& points);
    bool ParseSignedNumber(bool flag, int32_t& value);

    virtual bool ParsePredicate(std::unique_ptr<GeoPredicate>& out);
    // The hook for predicate forms of a derived recordset; the base recognises nothing.
    virtual bool ParseExtensionPredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseAttributePredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseMapLevelPredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseRangePredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseNearestPredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseCorridorPredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseCutPredicate(std::unique_ptr<GeoPredicate>& out);
    bool ParseTextPredicate(std::unique_ptr<GeoPredicate>& out);

    // Throws message unless the current token is `token`; then advances.
    void Expect(int32_t token, const char* message);
    [[noreturn]] static void Fail(const char* message);

private:
    // Builds a logic node of the children the loop parses and reduces it.
    template <typename ParseChild>
    bool ParseLogic(std::unique_ptr<GeoPredicate>& out, int32_t op, ParseChild parseChild,
                    const char* message);
    void CornerPoints(PointList& points);

    std::unique_ptr<GeoQueryLexer> m_lexer;
    bool m_star = false;
    std::vector<SelectColumn> m_selectList;
    std::vector<std::string> m_orderBy;
    std::unique_ptr<GeoPredicate> m_root;
    bool m_emptyPredicate = false;
};

// Keeps the node when Reduce answers it, else answers what Reduce released.
std::unique_ptr<GeoPredicate> ReduceNode(std::unique_ptr<GeoPredicate> node);

} // namespace geoquery
