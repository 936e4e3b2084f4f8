#pragma once
// The map editor view's dispatch facade for scripting hosts: IMEDispatch (extended by
// IMEDispatch2_5_5_0_19 and IMEDispatch2) gathers the model's data methods and the view's display
// properties; its Objects property hands out IMEObjectsDispatch, its Interactor property
// IMEInteractorDispatch. Data methods answer S_OK and report the model's success through their
// last BOOL. IMEDispatchEvents carries the interactor's clicks to the host while SetInteractor is
// on: DeleteObjectsEvent (1), SingleClickEvent (2, the shape), DoubleClickEvent (3).

#include "interfaces/mapeditor/MapEditorInteractorInterfaces.h"
#include "platform/com/Dispatch.h"

inline constexpr IID IID_IMEDispatch = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E41");
inline constexpr IID IID_IMEDispatch2_5_5_0_19 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E42");
inline constexpr IID IID_IMEDispatch2 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E43");
inline constexpr IID IID_IMEObjectsDispatch = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E44");
inline constexpr IID IID_IMEInteractorDispatch = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E45");
inline constexpr IID DIID_IMEDispatchEvents = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E46");

class IMEObjectsDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMEObjectsDispatch;
    using Base = IDispatch;

    virtual HRESULT get_ObjectAttributes(VARIANT* pVal) = 0;       // 1
    virtual HRESULT put_ObjectAttributes(VARIANT newVal) = 0;      // 1
    virtual HRESULT get_DefaultAttributes(VARIANT* pVal) = 0;      // 2
    virtual HRESULT put_DefaultAttributes(VARIANT newVal) = 0;     // 2
    virtual HRESULT put_ObjectsAlignment(EObjectAlign newVal) = 0; // 3
    // Deletes the selected objects from the model.
    virtual HRESULT DeleteObjects() = 0; // 4

protected:
    ~IMEObjectsDispatch() = default;
};

class IMEInteractorDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMEInteractorDispatch;
    using Base = IDispatch;

    virtual HRESULT put_ObjectType(EFilterShape newVal) = 0; // 1
    virtual HRESULT get_ObjectType(EFilterShape* pVal) = 0;  // 1
    virtual HRESULT put_SelectType(ESelectType newVal) = 0;  // 2
    virtual HRESULT get_SelectType(ESelectType* pVal) = 0;   // 2
    // VARIANT_TRUE raises the interactor before the others, any other value lowers it.
    virtual HRESULT put_TopMost(VARIANT_BOOL newVal) = 0; // 3
    virtual HRESULT get_CaptureZone(LONG* pVal) = 0;      // 4
    virtual HRESULT put_CaptureZone(LONG newVal) = 0;     // 4

protected:
    ~IMEInteractorDispatch() = default;
};

class IMEDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMEDispatch;
    using Base = IDispatch;

    virtual HRESULT InsertGeoDataToDB(VARIANT data, LONG* id, ERefreshType refresh,
                                      BOOL* ok) = 0; // 1
    virtual HRESULT UpdateGeoDataFromDB(VARIANT data, LONG* id, ERefreshType refresh,
                                        BOOL* ok) = 0;                                        // 2
    virtual HRESULT DeleteGeoDataFromDB(LONG id, ERefreshType refresh, BOOL* ok) = 0;         // 3
    virtual HRESULT DeleteAllDataFromDB(ERefreshType refresh, BOOL* ok) = 0;                  // 4
    virtual HRESULT ReadGeoDataFromDB(EFilterType type, VARIANT value, VARIANT* objects) = 0; // 5
    virtual HRESULT GetRecordSetByQuery(BSTR query, IUnknown** recordset, BOOL* ok) = 0;      // 6
    virtual HRESULT GetRecordSetByID(LONG id, IUnknown** recordset, BOOL* ok) = 0;            // 7
    virtual HRESULT get_UseTemporaryDataSet(VARIANT_BOOL* pVal) = 0;                          // 8
    virtual HRESULT put_UseTemporaryDataSet(VARIANT_BOOL newVal) = 0;                         // 8
    virtual HRESULT get_DispatchCurrentFilter(BSTR* pVal) = 0;                                // 9
    virtual HRESULT put_DispatchCurrentFilter(BSTR newVal) = 0;                               // 9
    virtual HRESULT GetFilterProperties(BSTR name, VARIANT* properties) = 0;                  // 10
    virtual HRESULT PutFilterProperties(BSTR name, VARIANT properties) = 0;                   // 11
    virtual HRESULT put_SetInteractor(VARIANT_BOOL newVal) = 0;                               // 14
    virtual HRESULT get_SetInteractor(VARIANT_BOOL* pVal) = 0;                                // 14
    virtual HRESULT get_Objects(IMEObjectsDispatch** pVal) = 0;                               // 15
    virtual HRESULT get_Interactor(IMEInteractorDispatch** pVal) = 0;                         // 16

protected:
    ~IMEDispatch() = default;
};

class IMEDispatch2_5_5_0_19 : public IMEDispatch {
public:
    static constexpr const IID& kIid = IID_IMEDispatch2_5_5_0_19;
    using Base = IMEDispatch;

    // The negation of the view's bitmap cache flag.
    virtual HRESULT get_TopLayer(VARIANT_BOOL* pVal) = 0;  // 22
    virtual HRESULT put_TopLayer(VARIANT_BOOL newVal) = 0; // 22

protected:
    ~IMEDispatch2_5_5_0_19() = default;
};
