#pragma once
// The road editor's network state object as the kernel's street layer and the routing module
// link it: the street model hands it the road-editor database (an Access file path or a
// connection string), the kernel's data access manager and the map model. Slot order is a binary
// contract: never reorder. Failures are reported as the callee's error info.

#include "interfaces/roadeditor/RoadEditorInterfaces.h"
#include "platform/com/Com.h"

#include <cstdint>

inline constexpr IID IID_INetState = MakeGuid("BEEAE393-3C4E-436F-9628-9EB46423FD51");
inline constexpr IID IID__ICvn5NetState = MakeGuid("0CF0942C-1BC3-4B2C-84DB-A6D3D02775FD");

class IRoadEditor;
class IRoadEditorConfiguration;

inline constexpr IID IID_IRoadEditor = MakeGuid("EB7AF60B-F3DA-4737-8FF0-0B7BC36213BC");

class INetState : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INetState;
    using Base = IUnknown;

    // The road-editor database file; the same text again changes nothing, the empty path
    // unlinks it.
    virtual HRESULT get_TablePath(BSTR* path) = 0;
    virtual HRESULT put_TablePath(BSTR path) = 0;
    // The connection string of the last link, its password values masked; a null string when
    // none.
    virtual HRESULT get_Connection(VARIANT* connection) = 0;
    // A database connection string (VT_BSTR; VT_EMPTY or VT_NULL unlink). It may carry
    // credentials.
    virtual HRESULT put_Connection(VARIANT connection) = 0;
    // Brings the road-editor layer that routing honours up to date.
    virtual HRESULT Update() = 0;
    virtual HRESULT get_RoadEditor(IRoadEditor** roadEditor) = 0;
    // The folder of the road-editor layer files, kept by the routing module's layer
    // management; E_UNEXPECTED while the net state holds none.
    virtual HRESULT get_LayerFilePath(BSTR* path) = 0;
    virtual HRESULT put_LayerFilePath(BSTR path) = 0;

protected:
    ~INetState() = default;
};

// Between the net state, the kernel and the routing module. Pointers pass as pointer-sized
// integers and stay owned by their maker.
class _ICvn5NetState : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ICvn5NetState;
    using Base = IUnknown;

    virtual HRESULT put_MapModel(IUnknown* mapModel) = 0;
    // The kernel's data access manager, a raw pointer.
    virtual HRESULT put_DataAccessManager(intptr_t manager) = 0;
    // The road-editor layers as the kernel's RELayerAccess (null without a layer access), after
    // bringing the layer management up to date.
    virtual HRESULT get_LayerAccess(intptr_t* layerAccess) = 0;
    // The road editor core (null before a link), owned by the net state until it unlinks.
    virtual HRESULT get_KXRoadEditor(intptr_t* roadEditor) = 0;
    // Takes the layer management's lock without waiting (S_FALSE: held by another thread)
    // and brings the layers up to date; the same thread releases it with
    // LayerManagementUnlock.
    virtual HRESULT LayerManagementLock() = 0;
    virtual HRESULT LayerManagementUnlock() = 0;
    virtual HRESULT RegisterForRefresh(IUnknown* mapView) = 0;

protected:
    ~_ICvn5NetState() = default;
};

inline constexpr IID IID_IRoadEditorConfiguration =
    MakeGuid("B59ED205-101D-4771-80EB-A42C751D5440");
inline constexpr IID IID_IREConfigLayerHandling = MakeGuid("826A6A1C-3DE5-4A5D-9E85-2F4CE8E2490B");

// What routing considers of the road-editor layers: the road attributes that count with their
// maluses and values (kept by the routing module's layer management), the time of
// consideration (an OLE date; -1.0: none) and the selected attribute set (-1: none). A
// refused attribute code gives E_FAIL without error info; without the routing module's layer
// management the attribute methods give E_UNEXPECTED.
class IRoadEditorConfiguration : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRoadEditorConfiguration;
    using Base = IUnknown;

    virtual HRESULT EnableSegmentAttribute(int32_t attrCode, short malusDir1, short malusDir2,
                                           short valueDir1, short valueDir2) = 0;
    virtual HRESULT DisableSegmentAttribute(int32_t attrCode) = 0;
    virtual HRESULT EnableFerryAttribute(int32_t attrCode, short malus, short value) = 0;
    virtual HRESULT DisableFerryAttribute(int32_t attrCode) = 0;
    virtual HRESULT get_Time(DATE* pVal) = 0;
    virtual HRESULT put_Time(DATE newVal) = 0;
    virtual HRESULT get_AttributeSet(LONG* pVal) = 0;
    virtual HRESULT put_AttributeSet(LONG newVal) = 0;

protected:
    ~IRoadEditorConfiguration() = default;
};

// The limits of the routing layer cache (layer size in units of 1,000,000 bytes, the number of
// cached layers, 1..32767) and the number of layers kept in the road-editor layer folder.
class IREConfigLayerHandling : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IREConfigLayerHandling;
    using Base = IUnknown;

    virtual HRESULT put_MaxLayerSize(LONG newVal) = 0;
    virtual HRESULT get_MaxLayerSize(LONG* val) = 0;
    virtual HRESULT put_MaxNumLayersInCache(LONG newVal) = 0;
    virtual HRESULT get_MaxNumLayersInCache(LONG* val) = 0;
    virtual HRESULT put_MaxNumLayersInLayerPath(LONG newVal) = 0;
    virtual HRESULT get_MaxNumLayersInLayerPath(LONG* val) = 0;

protected:
    ~IREConfigLayerHandling() = default;
};

// The road editor's editing managers (one object each per net state) and its configuration.
class IRoadEditor : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRoadEditor;
    using Base = IUnknown;

    virtual HRESULT get_AttributeSetManager(IAttributeSetManager** manager) = 0;
    virtual HRESULT get_SegmentAttributeManager(ISegmentAttributeManager** manager) = 0;
    virtual HRESULT get_FerryAttributeManager(IFerryAttributeManager** manager) = 0;
    virtual HRESULT get_Configuration(IRoadEditorConfiguration** configuration) = 0;

protected:
    ~IRoadEditor() = default;
};

inline constexpr IID IID_IREConfigAdditionalAttributeSets_5_4_1_13 =
    MakeGuid("EEFC0DE7-A2E8-4E7A-AE46-36B8C72F813F");
inline constexpr IID IID_IREConfigAdditionalAttributeSets =
    MakeGuid("2E59E31A-505F-47C5-AD90-9FA041E84C5B");

// Attribute sets that exist only as road-editor layer files in a folder, considered beside the
// main set of the database; the list's order is their priority, the collision strategy
// (ECollisionStrategy) how colliding values combine. Names compare case-sensitively and are
// unique in the list.
class IREConfigAdditionalAttributeSets_5_4_1_13 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IREConfigAdditionalAttributeSets_5_4_1_13;
    using Base = IUnknown;

    virtual HRESULT AddAdditionalAttributeSet(BSTR path, BSTR attributeSetName,
                                              VARIANT_BOOL isMostImportant) = 0;
    virtual HRESULT RemoveAdditionalAttributeSet(BSTR attributeSetName) = 0;
    virtual HRESULT put_AttributeSetCollisionStrategy(int32_t newVal) = 0;
    virtual HRESULT get_AttributeSetCollisionStrategy(int32_t* pVal) = 0;

protected:
    ~IREConfigAdditionalAttributeSets_5_4_1_13() = default;
};

// The lists are result arrays with the fields of EAddedAttributeSetFields.
class IREConfigAdditionalAttributeSets : public IREConfigAdditionalAttributeSets_5_4_1_13 {
public:
    static constexpr const IID& kIid = IID_IREConfigAdditionalAttributeSets;
    using Base = IREConfigAdditionalAttributeSets_5_4_1_13;

    virtual HRESULT AddAdditionalMatchingAttributeSets(BSTR path, VARIANT_BOOL isMostImportant,
                                                       VARIANT* listOfAttributeSetsAdded) = 0;
    virtual HRESULT GetAddedAttributeSets(VARIANT* listOfAttributeSets) = 0;

protected:
    ~IREConfigAdditionalAttributeSets() = default;
};

inline constexpr IID IID_IREMapUpdate_5_4_0_22 = MakeGuid("3A80E9C0-9FC0-49CA-8EBC-5450B8F7C8D2");
inline constexpr IID IID_IREMapUpdate = MakeGuid("FC503113-4C2C-485F-AD08-4AC69B48C026");

// The stored segments and ferries of an attribute set that no longer fit the map data, and
// their move to the element that replaces them or their deletion. Identifiers are those of the
// segment and ferry attribute managers; the result arrays have the fields of
// EInvalidSegmentFields and EInvalidFerryFields, and a row gives back the values that the
// relocation and deletion take. Country codes are used as their low 16 bits.
class IREMapUpdate_5_4_0_22 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IREMapUpdate_5_4_0_22;
    using Base = IUnknown;

    virtual HRESULT CheckSegments(LONG attrSetID, VARIANT* invalidSegments) = 0;
    virtual HRESULT RelocateSegment(LONG attrSetID, LONG invalidSegmentIDHi,
                                    LONG invalidSegmentIDLo, LONG invalidSegmentKXOffsets,
                                    LONG validSegmentIDHi, LONG validSegmentIDLo) = 0;
    virtual HRESULT CheckFerries(LONG attrSetID, VARIANT* invalidFerrys) = 0;
    virtual HRESULT RelocateFerry(LONG attrSetID, LONG invalidSegmentIDHi, LONG invalidSegmentIDLo,
                                  LONG invalidSegmentKXOffsets, LONG invalidCountryCodeFrom,
                                  LONG invalidCountryCodeTo, LONG validSegmentIDHi,
                                  LONG validSegmentIDLo, LONG validSegmentKXOffsets,
                                  LONG validCountryCodeFrom, LONG validCountryCodeTo) = 0;

protected:
    ~IREMapUpdate_5_4_0_22() = default;
};

class IREMapUpdate : public IREMapUpdate_5_4_0_22 {
public:
    static constexpr const IID& kIid = IID_IREMapUpdate;
    using Base = IREMapUpdate_5_4_0_22;

    virtual HRESULT DeleteSegment(LONG attrSetID, LONG segmentIDHi, LONG segmentIDLo,
                                  LONG segmentKXOffsets) = 0;
    virtual HRESULT DeleteFerry(LONG attrSetID, LONG segmentIDHi, LONG segmentIDLo,
                                LONG segmentKXOffsets, LONG countryCodeFrom,
                                LONG countryCodeTo) = 0;

protected:
    ~IREMapUpdate() = default;
};
