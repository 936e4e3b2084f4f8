#pragma once
// The published interfaces of the map editor module that the map control, the address
// monitor and scripting hosts call: the model's writers and readers (IMEModel, IMEModel2),
// its switch to the in-memory data set (ITemporaryDataSet), and the refresh of the map editor
// view that the model asks for after a change (IMEView, of which the model uses the first
// members; the view's own work declares the rest after them).
//
// Results and ownership are those of the component model: out-texts and out-variants belong
// to the caller.

#include "interfaces/mapeditor/MapEditorTypes.h"
#include "platform/base/Rect.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_MEModel = MakeGuid("538DD3BF-3C93-4624-B3F3-D8696BAD2DFF");
inline constexpr IID IID_IMEModel = MakeGuid("3CA30206-CD15-43FA-80E4-EA1E7AFCC01A");
inline constexpr IID IID_IMEModel2 = MakeGuid("80AB8AF1-D7E4-4955-8303-2C65ADAE3B02");
inline constexpr IID IID_ITemporaryDataSet = MakeGuid("12D35053-901F-4EF6-8D7A-211DDBC0BBB1");
// The module's own identifier for the view's first interface.
inline constexpr IID IID_IMEView = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E13");

class IMEModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEModel;
    using Base = IUnknown;

    virtual HRESULT DeleteGeoDataFromDB(LONG lRecordID, ERefreshType rtRefresh) = 0;
    virtual HRESULT DeleteAllDataFromDB(ERefreshType rtRefresh) = 0;
    // The object array (see the module's object records) stored as a new object; its ID is
    // written to *plRecordID.
    virtual HRESULT InsertGeoDataToDB(VARIANT varInputData, LONG* plRecordID,
                                      ERefreshType rtRefresh) = 0;
    // The object of ID *plRecordID replaced by the array (added when there is none).
    virtual HRESULT UpdateGeoDataFromDB(VARIANT varInputData, LONG* plRecordID,
                                        ERefreshType rtRefresh) = 0;
    virtual HRESULT ReadGeoDataFromDB(EFilterType ftSearchType, VARIANT varValue,
                                      VARIANT* pvarObjects) = 0;
    virtual HRESULT Open(BSTR bstrConnectionString, BSTR bstrUserID, BSTR bstrPassword,
                         LONG lOptions) = 0;
    virtual HRESULT GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset) = 0;
    virtual HRESULT GetRecordSetByID(LONG lID, IUnknown** ppiRecordset) = 0;
    virtual HRESULT put_DBName(BSTR bstrName, BSTR bstrVisiblename, BSTR bstrPath) = 0;
    virtual HRESULT put_FilterProperties(BSTR bstrName, VARIANT varInputData) = 0;
    virtual HRESULT get_FilterProperties(BSTR bstrName, VARIANT* varInputData) = 0;

protected:
    ~IMEModel() = default;
};

class IMEModel2 : public IMEModel {
public:
    static constexpr const IID& kIid = IID_IMEModel2;
    using Base = IMEModel;

    virtual HRESULT get_ImagePath(BSTR* bstrImagePath) = 0;

protected:
    ~IMEModel2() = default;
};

class ITemporaryDataSet : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITemporaryDataSet;
    using Base = IUnknown;

    // S_FALSE when the switch already stands so; E_ABORT when switching off finds no
    // usable database connection.
    virtual HRESULT put_UseTemporaryDataSet(signed char newVal) = 0;
    virtual HRESULT get_UseTemporaryDataSet(signed char* pVal) = 0;

protected:
    ~ITemporaryDataSet() = default;
};

class IMEView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEView;
    using Base = IUnknown;

    virtual HRESULT put_UseBitmapCache(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_UseBitmapCache(VARIANT_BOOL* pVal) = 0;
    // Repaints the rectangle (map units); bType 0 redraws completely, 1 from the cache.
    virtual HRESULT Refresh(RECT rUpdate, signed char bType) = 0;

protected:
    ~IMEView() = default;
};
