#pragma once
// The shared vocabulary of the dynamic layers: the enumerations of the layer configuration
// with the text names that the configuration uses (one table per enumeration; a value is the
// position of its name), the names of the configuration files and documents, the property
// value holder, the conversion of a property text into a 64-bit value by value type, and the
// comparison of two 64-bit values by operator.
//
// The tables are process-wide constants; every function here is pure and may be called from
// any thread.

#include <any>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace layer {

enum ActionKind : int32_t {
    actionUndefined = 0,
    actionBonusMalus = 1,
    actionSetAbsoluteSpeed = 2,
    actionChangeAttributeValue = 3,
    actionApplyTimePenalty = 4,
    actionSetLosSpeed = 5,
    actionSetLosDisplay = 6,
    actionSetLosHbefa = 7,
    actionSetTimeZone = 8,
    actionSendEvent = 9,
};
inline constexpr size_t kActionKindCount = 10;

enum CallerKind : int32_t {
    callerUndefined = 0,
    callerLinker = 1,
    callerRouter = 2,
    callerLister = 3,
    callerRenderer = 4,
};

enum ReferenceTimeKind : int32_t {
    refTimeUndefined = 0,
    refTimeCallerContext = 1,
    refTimeSegment = 2,
};

enum ConnectorOperator : int32_t {
    connectorUndefined = 0,
    connectorEquals = 1,
    connectorGreaterThan = 2,
    connectorLessThan = 3,
    connectorMapping = 4,
};

enum ComparisonOperator : int32_t {
    compareNone = 0,
    compareEquals = 1,
    compareNotEquals = 2,
    compareGreaterThan = 3,
    compareLessThan = 4,
    compareGreaterOrEquals = 5,
    compareLessOrEquals = 6,
    compareLogicalAnd = 7,
    compareLogicalOr = 8,
    compareBitwiseAnd = 9,
    compareBitwiseOr = 10,
    compareBitwiseXor = 11,
};

enum LayerValueType : int32_t {
    valueNone = 0,
    valueBool = 1,
    valueInt8 = 2,
    valueUInt8 = 3,
    valueInt16 = 4,
    valueUInt16 = 5,
    valueInt32 = 6,
    valueUInt32 = 7,
    valueInt64 = 8,
    valueUInt64 = 9,
};

enum OperandKind : int32_t {
    operandNone = 0,
    operandFixed = 1,
    operandAtWaypoint = 2,
};

enum TimeDomainKind : int32_t {
    domainNone = 0,
    domainComplex = 1,
    domainSingleton = 2,
    domainUnion = 3,
    domainSubtraction = 4,
    domainIntersection = 5,
    domainInterUnion = 6,
    domainDoubleInter = 7,
    domain3U2I = 8,
    domain2U2I = 9,
    domainU2I = 10,
};

enum ProfileMatchKind : int32_t {
    matchNone = 0,
    matchProfileAndFeature = 1,
    matchProfileAndValue = 2,
    matchFeatureAndValue = 3,
};

// The name tables, element 0 first.
extern const std::array<const char*, 10> kActionKindNames;
extern const std::array<const char*, 5> kCallerKindNames;
extern const std::array<const char*, 3> kReferenceTimeKindNames;
extern const std::array<const char*, 5> kConnectorOperatorNames;
extern const std::array<const char*, 12> kComparisonOperatorNames;
extern const std::array<const char*, 10> kLayerValueTypeNames;
extern const std::array<const char*, 3> kOperandKindNames;
extern const std::array<const char*, 11> kTimeDomainKindNames;
extern const std::array<const char*, 4> kProfileMatchKindNames;
extern const std::array<const char*, 2> kLayerPurposeNames;
extern const std::array<const char*, 5> kLayerDetailKindNames;
extern const std::array<const char*, 3> kTextEncodingNames;
extern const std::array<const char*, 19> kDigitSystemNames;
extern const std::array<const char*, 4> kGridKindNames;
extern const std::array<const char*, 3> kSegmentIndexScopeNames;
extern const std::array<const char*, 4> kDirectionFilterNames;
extern const std::array<const char*, 8> kCoordinateFormatNames;
extern const std::array<const char*, 4> kFeatureSearchKindNames;
extern const std::array<const char*, 5> kFeatureGeometryTypeNames;
extern const std::array<const char*, 7> kPropertyStorageTypeNames;
extern const std::array<const char*, 4> kSetOperationNames;
extern const std::array<const char*, 5> kLocationCodeKindNames;
extern const std::array<const char*, 4> kDynamicContentKindNames;
extern const std::array<const char*, 4> kStorageModeNames;
extern const std::array<const char*, 3> kRuleDirectionNames;

// Names of the layer configuration's files, documents, elements and attributes.
namespace config {
inline constexpr const char* kLayerFilePattern = "*.flr";
inline constexpr const char* kLayerIndexExtension = ".fli";
inline constexpr const char* kConnectorDocument = "propertyConnector.xml";
inline constexpr const char* kFeatureLayersMapping = "FeatureLayersMapping";
inline constexpr const char* kTables = "Tables";
inline constexpr const char* kTable = "Table";
inline constexpr const char* kRecord = "Record";
inline constexpr const char* kKey = "key";
inline constexpr const char* kValue = "value";
inline constexpr const char* kProperties = "Properties";
inline constexpr const char* kProperty = "Property";
inline constexpr const char* kId = "id";
inline constexpr const char* kXPath = "xPath";
inline constexpr const char* kDefault = "default";
inline constexpr const char* kOperator = "operator";
inline constexpr const char* kOperand = "operand";
inline constexpr const char* kFeatureLayer = "FeatureLayer";
inline constexpr const char* kThemeId = "themeId";
inline constexpr const char* kRules = "Rules";
inline constexpr const char* kListener = "listener";
inline constexpr const char* kRule = "Rule";
inline constexpr const char* kPriority = "priority";
inline constexpr const char* kXPathActionValue = "xPathActionValue";
} // namespace config

// A 64-bit value as the rules compare it: two 32-bit halves, the high half signed and the low
// half unsigned in every comparison of order, which is the order of a signed 64-bit integer.
using Value64 = int64_t;

inline constexpr uint32_t LowHalf(Value64 value) {
    return static_cast<uint32_t>(value);
}
inline constexpr int32_t HighHalf(Value64 value) {
    return static_cast<int32_t>(value >> 32);
}
inline constexpr Value64 MakeValue64(uint32_t low, int32_t high) {
    return static_cast<Value64>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

// One property value of a layer feature. The rules read the content as a signed 64-bit
// integer only (ReadInteger); copies clone the content.
class PropertyValue {
public:
    PropertyValue() = default;
    PropertyValue(int16_t number, std::any content)
        : m_nProperty(number), m_content(std::move(content)) {}
    PropertyValue(const PropertyValue&) = default;
    PropertyValue(PropertyValue&&) noexcept = default;
    PropertyValue& operator=(const PropertyValue&) = default;
    PropertyValue& operator=(PropertyValue&&) noexcept = default;
    virtual ~PropertyValue() = default;

    int16_t Number() const { return m_nProperty; }
    const std::any& Content() const { return m_content; }
    // The content as a signed 64-bit integer; false (value untouched) for an empty content or
    // one of another type.
    bool ReadInteger(Value64& value) const;

private:
    int16_t m_nProperty = 0;
    std::any m_content;
};

// Finds the name among the first 10 entries of the table without regard to ASCII case; on
// the first equal entry stores its index and returns true, else false (kind untouched).
bool FindActionKind(std::span<const char* const> table, std::string_view name, int32_t& kind);

// Converts the text by value type (LayerValueType 1..9): BOOL by the base library's boolean
// words (anything else is false); INT_8 and UINT_8 the code of the first non-blank character;
// the wider types a decimal number of their width, sign- or zero-extended. A numeric text
// that cannot be read (no digits, out of the type's range, nothing but blanks) gives 0.
// Returns false, leaving the value untouched, for a type outside 1..9.
bool ParseTypedValue(int32_t type, std::string_view text, Value64& value);

// Evaluates a ComparisonOperator on two 64-bit values; operator 0 and unknown operators are
// never true.
bool CompareValues(Value64 left, int32_t op, Value64 right);

} // namespace layer
