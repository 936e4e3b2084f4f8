#pragma once
// The road editor's published interfaces for editing: attribute sets, segment and ferry
// attributes and their validity periods, with the class ids of the classes that serve them.
// Every interface derives from IUnknown only; the slots follow in the order listed.
//
// Results: S_OK; S_FALSE where a lookup finds nothing (the attribute-set getters); E_POINTER
// for a null out pointer; E_INVALIDARG for a refused argument; E_UNEXPECTED for a manager that
// has no core; E_FAIL for every other failure. Every failure leaves error info with its
// description. Out parameters are owned by the caller (SysFreeString, VariantClear, Release);
// a failed method leaves them unwritten.

#include "interfaces/roadeditor/RoadEditorEnums.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_NetState = MakeGuid("8FCE735C-B55B-43C4-BBD3-7A44254898B2");
inline constexpr CLSID CLSID_AttributeSetManager = MakeGuid("3395DAD5-3097-441A-98B7-AC2DA4E27BD2");
inline constexpr CLSID CLSID_AttributeSet = MakeGuid("27991575-0F1C-4783-ADB6-D77B733595BF");
inline constexpr CLSID CLSID_SegmentAttributeManager =
    MakeGuid("0CC5B2A6-EDCB-4BE7-BA22-E5351CDF4A56");
inline constexpr CLSID CLSID_SegmentAttribute = MakeGuid("3ED24F7B-FE9D-466F-BC7D-61B605544E85");
inline constexpr CLSID CLSID_FerryAttributeManager =
    MakeGuid("BA132CF2-552C-4F33-B4AD-0457E875535C");
inline constexpr CLSID CLSID_FerryAttribute = MakeGuid("BABE4C9E-D6FD-4CA8-A32B-CC5267D5C1E4");
inline constexpr CLSID CLSID_TimePeriod = MakeGuid("99BAF0CB-0F98-481F-8474-0AA4A58D9CEF");

inline constexpr IID IID_IAttributeSet = MakeGuid("13A12241-4358-4671-BFBC-8FED037AEEFD");
inline constexpr IID IID_IAttributeSetManager = MakeGuid("81A0CFF8-8608-4A2F-AE39-CB58F3A84910");
inline constexpr IID IID_ITimePeriod = MakeGuid("F89DC66C-4AB1-4271-A6C7-4E87CFECC40C");
inline constexpr IID IID_ITimePeriod2 = MakeGuid("88AB6818-FDD9-4018-9AC2-08505F90AC57");
inline constexpr IID IID_ISegmentAttribute = MakeGuid("440F282E-BE81-4736-A5B9-9D54B5169777");
inline constexpr IID IID_IFerryAttribute = MakeGuid("D753688D-9C5F-4615-B2C7-68BD3E351F04");
inline constexpr IID IID_ISegmentAttributeManager =
    MakeGuid("FF181CC1-968C-4947-8DC3-8D47B445539B");
inline constexpr IID IID_IFerryAttributeManager = MakeGuid("C9902ADA-1BFA-49B6-BA98-3979531A6769");

class IAttributeSet : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAttributeSet;
    using Base = IUnknown;

    virtual HRESULT get_ID(LONG* id) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    // 0.0 for a time never set; else the OLE date of the time read as local time.
    virtual HRESULT get_CreationTime(DATE* time) = 0;
    virtual HRESULT get_LastModifiedTime(DATE* time) = 0;

protected:
    ~IAttributeSet() = default;
};

class IAttributeSetManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAttributeSetManager;
    using Base = IUnknown;

    virtual HRESULT CreateAttributeSet(BSTR name, BSTR description, IAttributeSet** newSet) = 0;
    virtual HRESULT DeleteAttributeSet(LONG id) = 0;
    // The object must be an attribute set of this module; it receives the stored record.
    virtual HRESULT UpdateAttributeSet(IAttributeSet** set) = 0;
    // S_FALSE without error info when no set has the id or the name.
    virtual HRESULT GetAttributeSet(LONG id, IAttributeSet** set) = 0;
    virtual HRESULT GetAttributeSetByName(BSTR name, IAttributeSet** set) = 0;
    // A result array of EAttributeSetFields; VT_EMPTY without sets.
    virtual HRESULT GetAllAttributeSets(VARIANT* sets) = 0;
    virtual HRESULT GenerateLayerFiles(LONG attributeSetID, BSTR path, BSTR baseName) = 0;

protected:
    ~IAttributeSetManager() = default;
};

class ITimePeriod : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITimePeriod;
    using Base = IUnknown;

    // VT_NULL (not set) or VT_DATE, read as UTC.
    virtual HRESULT get_Begin(VARIANT* value) = 0;
    virtual HRESULT put_Begin(VARIANT value) = 0;
    virtual HRESULT get_End(VARIANT* value) = 0;
    virtual HRESULT put_End(VARIANT value) = 0;
    virtual HRESULT get_IsPeriodical(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_IsPeriodical(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Frequence(LONG* value) = 0;
    virtual HRESULT put_Frequence(LONG value) = 0;
    // The duration in days.
    virtual HRESULT get_Period(double* days) = 0;
    virtual HRESULT put_Period(double days) = 0;
    virtual HRESULT get_Reference(VARIANT* value) = 0;
    virtual HRESULT put_Reference(VARIANT value) = 0;

protected:
    ~ITimePeriod() = default;
};

class ITimePeriod2 : public ITimePeriod {
public:
    static constexpr const IID& kIid = IID_ITimePeriod2;
    using Base = ITimePeriod;

    virtual HRESULT get_PeriodMonths(unsigned char* value) = 0;
    virtual HRESULT put_PeriodMonths(unsigned char value) = 0;
    virtual HRESULT get_PeriodBeginMonth(unsigned char* value) = 0;
    virtual HRESULT put_PeriodBeginMonth(unsigned char value) = 0;
    virtual HRESULT get_PeriodBeginDay(double* value) = 0;
    virtual HRESULT put_PeriodBeginDay(double value) = 0;
    virtual HRESULT Contains(DATE date, VARIANT_BOOL* contained) = 0;

protected:
    ~ITimePeriod2() = default;
};

// The slots of a segment attribute and a ferry attribute; Code is the attribute code.
template <const IID& Iid, typename Code> class IRoadAttribute : public IUnknown {
public:
    static constexpr const IID& kIid = Iid;
    using Base = IUnknown;

    virtual HRESULT get_ID(LONG* id) = 0;
    virtual HRESULT get_Code(Code* code) = 0;
    virtual HRESULT put_Code(Code code) = 0;
    virtual HRESULT get_ValueDirection1(VARIANT* value) = 0;
    virtual HRESULT put_ValueDirection1(VARIANT value) = 0;
    virtual HRESULT get_ValueDirection2(VARIANT* value) = 0;
    virtual HRESULT put_ValueDirection2(VARIANT value) = 0;
    // The attribute's own time period object, shared with every later call.
    virtual HRESULT get_ValidityTime(ITimePeriod2** period) = 0;
    virtual HRESULT put_ValidityTime(ITimePeriod2* period) = 0;

protected:
    ~IRoadAttribute() = default;
};

class ISegmentAttribute : public IRoadAttribute<IID_ISegmentAttribute, ESegmentAttributeCode> {
protected:
    ~ISegmentAttribute() = default;
};

class IFerryAttribute : public IRoadAttribute<IID_IFerryAttribute, EFerryAttributeCode> {
protected:
    ~IFerryAttribute() = default;
};

class ISegmentAttributeManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISegmentAttributeManager;
    using Base = IUnknown;

    // validityTime and newAttr may be null.
    virtual HRESULT AddSegmentAttributeDirect(LONG segmentIDHi, LONG segmentIDLo,
                                              ESegmentAttributeCode code, VARIANT valueDir1,
                                              VARIANT valueDir2, ITimePeriod2* validityTime,
                                              LONG attrSetID, ISegmentAttribute** newAttr) = 0;
    virtual HRESULT GetSegmentAttribute(LONG id, ISegmentAttribute** attribute) = 0;
    // A result array of ESegmentAttributeFields.
    virtual HRESULT GetSegmentAttributes(LONG segmentIDHi, LONG segmentIDLo, LONG attrSetID,
                                         VARIANT* attributes) = 0;
    // A result array of EAttributedSegmentFields, the smaller end first.
    virtual HRESULT GetAttributedSegments(LONG attrSetID, VARIANT* segments) = 0;
    virtual HRESULT DeleteSegmentAttribute(LONG id) = 0;

protected:
    ~ISegmentAttributeManager() = default;
};

class IFerryAttributeManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IFerryAttributeManager;
    using Base = IUnknown;

    virtual HRESULT AddFerryAttributeDirect(LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets,
                                            LONG countryCodeFrom, LONG countryCodeTo,
                                            EFerryAttributeCode code, VARIANT valueDir1,
                                            VARIANT valueDir2, ITimePeriod2* validityTime,
                                            LONG attrSetID, IFerryAttribute** newAttr) = 0;
    virtual HRESULT GetFerryAttribute(LONG id, IFerryAttribute** attribute) = 0;
    virtual HRESULT GetFerryAttributes(LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets,
                                       LONG countryCodeFrom, LONG countryCodeTo, LONG attrSetID,
                                       VARIANT* attributes) = 0;
    virtual HRESULT GetAttributedFerrys(LONG attrSetID, VARIANT* ferries) = 0;
    virtual HRESULT DeleteFerryAttribute(LONG id) = 0;

protected:
    ~IFerryAttributeManager() = default;
};
