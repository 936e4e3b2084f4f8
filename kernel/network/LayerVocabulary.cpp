/*
 * Holds the name tables of the layer configuration and the small conversions that turn its texts
 * into numbers the rules can compare. A name's position in its table is its numeric value, which
 * ties the tables to the enumerations in the header. ParseTypedValue brings a text of any
 * supported type into one signed 64-bit form, PropertyValue::ReadInteger yields the same form from
 * a feature's property, and CompareValues works on two such values. Nothing here changes shared
 * state.
 */
#include "kernel/network/LayerVocabulary.h"

#include "common/text/AnsiString.h"

#include <sstream>
#include <string>

namespace layer {

// The order must match ActionKind, since FindActionKind returns the position as the kind. The
// array size rejects surplus names at compile time, but a missing one would only leave a null
// pointer at the end.
const std::array<const char*, 10> kActionKindNames = {
    "UNDEFINED",          "BONUS_MALUS",   "SET_ABSOLUTE_SPEED", "CHANGE_ATTRIBUTE_VALUE",
    "APPLY_TIME_PENALTY", "SET_LOS_SPEED", "SET_LOS_DISPLAY",    "SET_LOS_HBEFA",
    "SET_TIME_ZONE",      "SEND_EVENT"};
const std::array<const char*, 5> kCallerKindNames = {"Undefined", "Linker", "Router", "Lister",
                                                     "Renderer"};
const std::array<const char*, 3> kReferenceTimeKindNames = {
    "Undefined", "CallerContextReferenceTime", "SegmentReferenceTime"};
const std::array<const char*, 5> kConnectorOperatorNames = {"UNDEFINED", "EQUALS", "GREATER_THAN",
                                                            "LESS_THAN", "MAPPING"};
// Positions are the operator codes that CompareValues switches on: "LESS_THAN" is at 4, which is
// compareLessThan.
const std::array<const char*, 12> kComparisonOperatorNames = {"NONE",
                                                              "EQUALS",
                                                              "NOT_EQUALS",
                                                              "GREATER_THAN",
                                                              "LESS_THAN",
                                                              "GREATER_THAN_OR_EQUALS",
                                                              "LESS_THAN_OR_EQUALS",
                                                              "LOGICAL_AND",
                                                              "LOGICAL_OR",
                                                              "BITWISE_AND",
                                                              "BITWISE_OR",
                                                              "BITWISE_XOR"};
// Positions are the type codes that ParseTypedValue takes: "INT_16" is at 4, which is valueInt16.
const std::array<const char*, 10> kLayerValueTypeNames = {"NONE",   "BOOL",    "INT_8",  "UINT_8",
                                                          "INT_16", "UINT_16", "INT_32", "UINT_32",
                                                          "INT_64", "UINT_64"};
// The @ sign is part of the name and must be present in a text compared with it.
const std::array<const char*, 3> kOperandKindNames = {"NONE", "@FIXED", "@AT_WAYPOINT"};
const std::array<const char*, 11> kTimeDomainKindNames = {
    "NONE",        "COMPLEX",      "SINGLETON", "UNION", "SUBTRACTION", "INTERSECTION",
    "INTER_UNION", "DOUBLE_INTER", "3U2I",      "2U2I",  "U2I"};
const std::array<const char*, 4> kProfileMatchKindNames = {
    "NONE", "PROFILE_AND_FEATURE", "PROFILE_AND_VALUE", "FEATURE_AND_VALUE"};
// From this table on the header declares no matching enumeration, so the position alone defines
// the value and inserting a name in the middle renumbers those after it.
const std::array<const char*, 2> kLayerPurposeNames = {"NONE", "ROUTING"};
const std::array<const char*, 5> kLayerDetailKindNames = {"NONE", "DETAILED", "EXTRACTED",
                                                          "TRANSIT", "CONTOUR"};
const std::array<const char*, 3> kTextEncodingNames = {"NONE", "ASCII", "UTF_8"};
const std::array<const char*, 19> kDigitSystemNames = {
    "NONE",     "WESTERN_ARABIC", "EASTERN_ARABIC", "INDIAN",   "TAMIL",    "BURMESE", "KHMER",
    "LAO",      "MONGOLIAN",      "THAI",           "CHINESE",  "JAPANESE", "KOREAN",  "VIETNAMESE",
    "ARMENIAN", "CYRILLIC",       "GREEK",          "GEORGIAN", "HEBREW"};
const std::array<const char*, 4> kGridKindNames = {"NONE", "GENERIC_GRID", "QOR_GRID",
                                                   "SECTION_BLOCKS"};
const std::array<const char*, 3> kSegmentIndexScopeNames = {"NONE", "SEGMENTS",
                                                            "TILES_AND_SEGMENTS"};
const std::array<const char*, 4> kDirectionFilterNames = {"NONE", "FORWARD", "BACKWARD", "BOTH"};
const std::array<const char*, 8> kCoordinateFormatNames = {
    "NONE",           "QOR_MERCATOR",  "QOR_GEODECIMAL", "QOR_GEOMINSEC",
    "QOR_BRISKUNITS", "OG_GEODECIMAL", "QOR_CONFORM",    "QOR_SUPERCONFORM"};
const std::array<const char*, 4> kFeatureSearchKindNames = {"NONE", "FEATURE_PROPERTY", "MBR",
                                                            "RADIUS"};
const std::array<const char*, 5> kFeatureGeometryTypeNames = {"NONE", "SEGMENT", "POINT",
                                                              "POLYLINE", "POLYGON"};
const std::array<const char*, 7> kPropertyStorageTypeNames = {
    "NONE", "INT_8", "UINT_8", "INT_16", "UINT_16", "INT_32", "UINT_32"};
const std::array<const char*, 4> kSetOperationNames = {"NONE", "UNION", "DIFFERENCE",
                                                       "INTERSECTION"};
const std::array<const char*, 5> kLocationCodeKindNames = {"NONE", "DNN", "TN", "FXN", "LXN"};
const std::array<const char*, 4> kDynamicContentKindNames = {"NONE", "TRAFFIC", "DELAY", "LOS"};
const std::array<const char*, 4> kStorageModeNames = {"NONE", "FULL", "SPARSE", "AUTO"};
const std::array<const char*, 3> kRuleDirectionNames = {"Undefined", "Forward", "Backward"};

bool PropertyValue::ReadInteger(Value64& value) const {
    // The pointer form of any_cast gives null on a mismatch instead of throwing. The type must be
    // exactly int64_t: content stored as a plain 32-bit int is refused, not widened.
    const auto* content = std::any_cast<int64_t>(&m_content);
    if (content == nullptr) {
        return false;
    }
    value = *content;
    return true;
}

namespace {

// Folds A to Z only and ignores the locale, so bytes outside ASCII compare unchanged.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are required first, which keeps b[i] in range and stops a mere prefix from
    // matching.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Reads one number of type T from the text; 0 when the stream cannot read one.
template <typename T> Value64 ReadNumber(const std::string& text) {
    std::istringstream stream(text);
    T number{};
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "12abc" gives 12. A number outside T sets the fail state: "40000" read as int16_t ends up as
    // 0.
    stream >> number;
    if (stream.fail()) {
        return 0;
    }
    // An unsigned 64-bit number above the signed maximum keeps its bits and turns negative:
    // 18446744073709551615 becomes -1.
    return static_cast<Value64>(number);
}

// The code of the first non-blank character as T; 0 when there is none.
template <typename T> Value64 ReadCharacter(const std::string& text) {
    std::istringstream stream(text);
    char c = 0;
    // Extraction into a char skips blanks and takes one character, so the text "57" gives 53, the
    // code of '5', and not the number 57.
    stream >> c;
    if (stream.fail()) {
        return 0;
    }
    // The step through T decides the sign for codes above 127: byte 0xE4 becomes -28 as int8_t and
    // 228 as uint8_t.
    return static_cast<Value64>(static_cast<T>(c));
}

} // namespace

bool FindActionKind(std::span<const char* const> table, std::string_view name, int32_t& kind) {
    // Limits the search to the known action kinds and to the table's own length, so a shorter
    // table is not read past its end.
    const size_t count = std::min(table.size(), kActionKindCount);
    for (size_t i = 0; i < count; ++i) {
        // Empty slots are skipped, because building a string view from a null pointer is
        // undefined. With the standard table "bonus_malus" gives kind 1.
        if (table[i] != nullptr && EqualsAsciiNoCase(table[i], name)) {
            kind = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool ParseTypedValue(int32_t type, std::string_view text, Value64& value) {
    // A string view need not end in a null character, while c_str() below must; the copy provides
    // that and also feeds the streams.
    const std::string owned(text);
    switch (type) {
    case valueBool:
        value = AnsiString(owned.c_str()).ToBool(false) ? 1 : 0;
        return true;
    // The 8-bit types go through ReadCharacter, unlike the wider ones, and yield a character code.
    case valueInt8:
        value = ReadCharacter<int8_t>(owned);
        return true;
    case valueUInt8:
        value = ReadCharacter<uint8_t>(owned);
        return true;
    case valueInt16:
        value = ReadNumber<int16_t>(owned);
        return true;
    case valueUInt16:
        value = ReadNumber<uint16_t>(owned);
        return true;
    case valueInt32:
        value = ReadNumber<int32_t>(owned);
        return true;
    case valueUInt32:
        value = ReadNumber<uint32_t>(owned);
        return true;
    case valueInt64:
        value = ReadNumber<int64_t>(owned);
        return true;
    case valueUInt64:
        value = ReadNumber<uint64_t>(owned);
        return true;
    // valueNone lands here too, so a property without a type is reported as not converted.
    default:
        return false;
    }
}

// Both sides are compared as signed 64-bit integers whatever type they were parsed from. A UINT_64
// text above the signed maximum therefore orders below 0.
bool CompareValues(Value64 left, int32_t op, Value64 right) {
    switch (op) {
    case compareEquals:
        return left == right;
    case compareNotEquals:
        return left != right;
    case compareGreaterThan:
        return left > right;
    case compareLessThan:
        return left < right;
    case compareGreaterOrEquals:
        return left >= right;
    case compareLessOrEquals:
        return left <= right;
    // The logical operators test each side for nonzero, the bitwise ones the combined bits: 4 and
    // 2 satisfy the logical AND, but 4 & 2 is 0 and fails the bitwise one.
    case compareLogicalAnd:
        return left != 0 && right != 0;
    case compareLogicalOr:
        return left != 0 || right != 0;
    case compareBitwiseAnd:
        return (left & right) != 0;
    case compareBitwiseOr:
        return (left | right) != 0;
    // The XOR of two values is nonzero exactly when they differ, so this gives the same answer as
    // compareNotEquals.
    case compareBitwiseXor:
        return (left ^ right) != 0;
    default:
        return false;
    }
}

} // namespace layer
