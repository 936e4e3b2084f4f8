#pragma once
// The road editor's editing objects: attribute sets and their manager, time periods, segment
// and ferry attributes and their managers. Each exported method checks its arguments, runs in
// the module's guard (ObjectSupport.h) and reports failures with error info naming its
// interface (ITimePeriod for both time-period interfaces, IAttributeSet for the attribute-set
// classes).
//
// The managers borrow the net state's core objects (SetCore); made through their class
// factory they have none and fail every method with E_FAIL and "Unknown error". They take no
// locks of their own: the core serialises its operations. Attribute objects and time periods are
// plain values for one thread at a time.

#include "interfaces/roadeditor/RoadEditorInterfaces.h"
#include "kernel/network/SegmentAttribute.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ServerModule.h"
#include "roadeditor/core/REEntities.h"
#include "roadeditor/core/SegmentAttributeExtra.h"

#include <span>

class RoadEditor;
class RELayerBuilder;
class RtgMapData;

class CoTimePeriod final : public ComObject<CoTimePeriod, ITimePeriod2, ISupportErrorInfo> {
public:
    CoTimePeriod();
    ~CoTimePeriod();
    CoTimePeriod(const CoTimePeriod&) = delete;
    CoTimePeriod& operator=(const CoTimePeriod&) = delete;

    HRESULT get_Begin(VARIANT* value) override;
    HRESULT put_Begin(VARIANT value) override;
    HRESULT get_End(VARIANT* value) override;
    HRESULT put_End(VARIANT value) override;
    HRESULT get_IsPeriodical(VARIANT_BOOL* value) override;
    HRESULT put_IsPeriodical(VARIANT_BOOL value) override;
    HRESULT get_Frequence(LONG* value) override;
    HRESULT put_Frequence(LONG value) override;
    HRESULT get_Period(double* days) override;
    HRESULT put_Period(double days) override;
    HRESULT get_Reference(VARIANT* value) override;
    HRESULT put_Reference(VARIANT value) override;
    HRESULT get_PeriodMonths(unsigned char* value) override;
    HRESULT put_PeriodMonths(unsigned char value) override;
    HRESULT get_PeriodBeginMonth(unsigned char* value) override;
    HRESULT put_PeriodBeginMonth(unsigned char value) override;
    HRESULT get_PeriodBeginDay(double* value) override;
    HRESULT put_PeriodBeginDay(double value) override;
    HRESULT Contains(DATE date, VARIANT_BOOL* contained) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    const SegmentAttributeExtra& Period() const noexcept { return m_period; }
    void SetPeriod(const SegmentAttributeExtra& period) noexcept { m_period = period; }

private:
    SegmentAttributeExtra m_period;
};

// The time period object behind an interface pointer, or null for another implementation.
CoTimePeriod* AsTimePeriod(ITimePeriod2* period) noexcept;

class CoAttributeSet final : public ComObject<CoAttributeSet, IAttributeSet> {
public:
    CoAttributeSet();
    ~CoAttributeSet();
    CoAttributeSet(const CoAttributeSet&) = delete;
    CoAttributeSet& operator=(const CoAttributeSet&) = delete;

    HRESULT get_ID(LONG* id) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_CreationTime(DATE* time) override;
    HRESULT get_LastModifiedTime(DATE* time) override;

    AttributeSetRecord& Record() noexcept { return m_record; }

private:
    AttributeSetRecord m_record;
};

class CoAttributeSetManager final : public ComObject<CoAttributeSetManager, IAttributeSetManager> {
public:
    CoAttributeSetManager() = default;
    // Borrowed from the net state, which outlives the manager.
    void SetCore(RoadEditor* core, RELayerBuilder* builder) noexcept {
        m_core = core;
        m_builder = builder;
    }

    HRESULT CreateAttributeSet(BSTR name, BSTR description, IAttributeSet** newSet) override;
    HRESULT DeleteAttributeSet(LONG id) override;
    HRESULT UpdateAttributeSet(IAttributeSet** set) override;
    HRESULT GetAttributeSet(LONG id, IAttributeSet** set) override;
    HRESULT GetAttributeSetByName(BSTR name, IAttributeSet** set) override;
    HRESULT GetAllAttributeSets(VARIANT* sets) override;
    HRESULT GenerateLayerFiles(LONG attributeSetID, BSTR path, BSTR baseName) override;

private:
    RoadEditor& Core();
    HRESULT HandOut(int32_t result, const AttributeSetRecord& record, IAttributeSet** set);

    RoadEditor* m_core = nullptr;        // borrowed
    RELayerBuilder* m_builder = nullptr; // borrowed
};

// A segment or ferry attribute: one attribute value record and at most one time period.
template <typename Interface, typename Code, const char* ClassName>
class CoRoadAttribute final
    : public ComObject<CoRoadAttribute<Interface, Code, ClassName>, Interface> {
public:
    CoRoadAttribute();
    ~CoRoadAttribute();
    CoRoadAttribute(const CoRoadAttribute&) = delete;
    CoRoadAttribute& operator=(const CoRoadAttribute&) = delete;

    HRESULT get_ID(LONG* id) override;
    HRESULT get_Code(Code* code) override;
    HRESULT put_Code(Code code) override;
    HRESULT get_ValueDirection1(VARIANT* value) override;
    HRESULT put_ValueDirection1(VARIANT value) override;
    HRESULT get_ValueDirection2(VARIANT* value) override;
    HRESULT put_ValueDirection2(VARIANT value) override;
    HRESULT get_ValidityTime(ITimePeriod2** period) override;
    HRESULT put_ValidityTime(ITimePeriod2* period) override;

    // Takes the core's record; the held time period object (made when missing) receives its
    // period.
    void Fill(const SegmentAttributeValue& record);

private:
    SegmentAttributeValue m_record;
    ComPtr<ITimePeriod2> m_period;
};

inline constexpr char kSegmentAttributeName[] = "CoSegmentAttribute";
inline constexpr char kFerryAttributeName[] = "CoFerryAttribute";
using CoSegmentAttribute =
    CoRoadAttribute<ISegmentAttribute, ESegmentAttributeCode, kSegmentAttributeName>;
using CoFerryAttribute = CoRoadAttribute<IFerryAttribute, EFerryAttributeCode, kFerryAttributeName>;

class CoSegmentAttributeManager final
    : public ComObject<CoSegmentAttributeManager, ISegmentAttributeManager> {
public:
    CoSegmentAttributeManager() = default;
    void SetCore(RoadEditor* core, const RtgMapData* mapData) noexcept {
        m_core = core;
        m_mapData = mapData;
    }

    HRESULT AddSegmentAttributeDirect(LONG segmentIDHi, LONG segmentIDLo,
                                      ESegmentAttributeCode code, VARIANT valueDir1,
                                      VARIANT valueDir2, ITimePeriod2* validityTime, LONG attrSetID,
                                      ISegmentAttribute** newAttr) override;
    HRESULT GetSegmentAttribute(LONG id, ISegmentAttribute** attribute) override;
    HRESULT GetSegmentAttributes(LONG segmentIDHi, LONG segmentIDLo, LONG attrSetID,
                                 VARIANT* attributes) override;
    HRESULT GetAttributedSegments(LONG attrSetID, VARIANT* segments) override;
    HRESULT DeleteSegmentAttribute(LONG id) override;

private:
    RoadEditor& Core();
    CUniqueEdge FindSegment(LONG segmentIDHi, LONG segmentIDLo) const;

    RoadEditor* m_core = nullptr;          // borrowed
    const RtgMapData* m_mapData = nullptr; // borrowed
};

class CoFerryAttributeManager final
    : public ComObject<CoFerryAttributeManager, IFerryAttributeManager> {
public:
    CoFerryAttributeManager() = default;
    void SetCore(RoadEditor* core) noexcept { m_core = core; }

    HRESULT AddFerryAttributeDirect(LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets,
                                    LONG countryCodeFrom, LONG countryCodeTo,
                                    EFerryAttributeCode code, VARIANT valueDir1, VARIANT valueDir2,
                                    ITimePeriod2* validityTime, LONG attrSetID,
                                    IFerryAttribute** newAttr) override;
    HRESULT GetFerryAttribute(LONG id, IFerryAttribute** attribute) override;
    HRESULT GetFerryAttributes(LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets,
                               LONG countryCodeFrom, LONG countryCodeTo, LONG attrSetID,
                               VARIANT* attributes) override;
    HRESULT GetAttributedFerrys(LONG attrSetID, VARIANT* ferries) override;
    HRESULT DeleteFerryAttribute(LONG id) override;

private:
    RoadEditor& Core();

    RoadEditor* m_core = nullptr; // borrowed
};

// The two nodes of a packed ferry identification, and the packing of two nodes.
void UnpackFerry(LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets, LONG countryCodeFrom,
                 LONG countryCodeTo, UniqueGeoID& from, UniqueGeoID& to);
void PackFerry(const UniqueGeoID& from, const UniqueGeoID& to, LONG& segmentIDHi, LONG& segmentIDLo,
               LONG& kxOffsets);

// The classes the module serves, with their registration.
std::span<const ClassEntry> RoadEditorClasses() noexcept;
HRESULT RegisterRoadEditorServer(const void* anchor) noexcept;
HRESULT UnregisterRoadEditorServer() noexcept;
