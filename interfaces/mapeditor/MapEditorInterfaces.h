#pragma once
// The published interfaces of the map editor module that the map control, the address
// monitor and scripting hosts call: the model's writers and readers (IMEModel, IMEModel2),
// its switch to the in-memory data set (ITemporaryDataSet), the map editor view's display
// properties (IMEView to IMEView7, each extending the one before; the model asks the view for
// a refresh after a change), and the presenter's opening,
// closing, creating and deleting of layers (IMEPresenter to IMEPresenter3).
//
// Results and ownership are those of the component model: out-texts and out-variants belong
// to the caller.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorTypes.h"
#include "platform/base/Rect.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_MEModel = MakeGuid("538DD3BF-3C93-4624-B3F3-D8696BAD2DFF");
inline constexpr IID IID_IMEModel = MakeGuid("3CA30206-CD15-43FA-80E4-EA1E7AFCC01A");
inline constexpr IID IID_IMEModel2 = MakeGuid("80AB8AF1-D7E4-4955-8303-2C65ADAE3B02");
inline constexpr IID IID_ITemporaryDataSet = MakeGuid("12D35053-901F-4EF6-8D7A-211DDBC0BBB1");
inline constexpr CLSID CLSID_MEPresenter = MakeGuid("5ADEA5B5-1964-48E8-9999-DB0EDFD5156E");
inline constexpr CLSID CLSID_MEView = MakeGuid("4B9C599B-CF58-40ED-BB1C-0593D90A8C0C");
inline constexpr IID IID_IMEPresenter = MakeGuid("02BC9073-4A28-426B-B058-AD15C83A8680");
inline constexpr IID IID_IMEPresenter2 = MakeGuid("E4870660-3D84-4F7A-AA3A-5D77D7729959");
inline constexpr IID IID_IMEPresenter3 = MakeGuid("E7D3ADEB-073E-4411-A081-9E8FE973C483");
// The module's own identifier for the view's first interface.
inline constexpr IID IID_IMEView = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E13");
inline constexpr IID IID_IMEView2 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E14");
inline constexpr IID IID_IMEView3 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E15");
inline constexpr IID IID_IMEView4 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E16");
inline constexpr IID IID_IMEView5 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E17");
inline constexpr IID IID_IMEView6 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E18");
inline constexpr IID IID_IMEView7_5_5_0_18 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E19");
inline constexpr IID IID_IMEView7 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E1A");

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
    // The default text font of object texts, field by field as a logical font.
    virtual HRESULT get_DefaultTextFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                        LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic,
                                        BYTE* lfUnderline, BYTE* lfStrikeOut, BYTE* lfCharSet,
                                        BYTE* lfOutPrecision, BYTE* lfClipPrecision,
                                        BYTE* lfQuality, BYTE* lfPitchAndFamily,
                                        BSTR* lfFaceName) = 0;
    virtual HRESULT put_DefaultTextFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                                        LONG lfOrientation, LONG lfWeight, BYTE lfItalic,
                                        BYTE lfUnderline, BYTE lfStrikeOut, BYTE lfCharSet,
                                        BYTE lfOutPrecision, BYTE lfClipPrecision, BYTE lfQuality,
                                        BYTE lfPitchAndFamily, BSTR lfFaceName) = 0;
    // Attribute conditions that narrow the drawn objects (see the view).
    virtual HRESULT put_GraphicalFilter(VARIANT varFilter) = 0;
    virtual HRESULT InitializeMEInteractor() = 0;
    virtual HRESULT FinalizeMEInteractor() = 0;
    virtual HRESULT put_CurrentFilter(BSTR bstrName) = 0;
    virtual HRESULT get_CurrentFilter(BSTR* pbstrName) = 0;
    virtual HRESULT get_VisibleRect(RECT* rVisibleRect) = 0;

protected:
    ~IMEView() = default;
};

class IMEView2 : public IMEView {
public:
    static constexpr const IID& kIid = IID_IMEView2;
    using Base = IMEView;

    // The category bytes of the drawing priorities; the block is the caller's (CoTaskMemFree).
    virtual HRESULT get_RelativeTextPriorities(BYTE** rgPriorities, LONG* pclPriorities) = 0;
    virtual HRESULT put_RelativeTextPriorities(BYTE* rgPriorities, LONG clPriorities) = 0;

protected:
    ~IMEView2() = default;
};

class IMEView3 : public IMEView2 {
public:
    static constexpr const IID& kIid = IID_IMEView3;
    using Base = IMEView2;

    virtual HRESULT ShowObjectText(BOOL bShow, double dMaxScale) = 0;

protected:
    ~IMEView3() = default;
};

class IMEView4 : public IMEView3 {
public:
    static constexpr const IID& kIid = IID_IMEView4;
    using Base = IMEView3;

    virtual HRESULT put_ShowNumbers(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_ShowNumbers(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_ColorObjectText(LONG newVal) = 0;
    virtual HRESULT get_ColorObjectText(LONG* pVal) = 0;
    virtual HRESULT put_ColorObjectTextBK(LONG newVal) = 0;
    virtual HRESULT get_ColorObjectTextBK(LONG* pVal) = 0;

protected:
    ~IMEView4() = default;
};

class IMEView5 : public IMEView4 {
public:
    static constexpr const IID& kIid = IID_IMEView5;
    using Base = IMEView4;

    virtual HRESULT put_TransparentColor(LONG newVal) = 0;
    virtual HRESULT get_TransparentColor(LONG* pVal) = 0;

protected:
    ~IMEView5() = default;
};

class IMEView6 : public IMEView5 {
public:
    static constexpr const IID& kIid = IID_IMEView6;
    using Base = IMEView5;

    virtual HRESULT put_ObjectTextWidth(LONG newVal) = 0;
    virtual HRESULT get_ObjectTextWidth(LONG* pVal) = 0;
    virtual HRESULT put_ObjectTextLayout(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_ObjectTextLayout(VARIANT_BOOL* pVal) = 0;

protected:
    ~IMEView6() = default;
};

class IMEView7_5_5_0_18 : public IMEView6 {
public:
    static constexpr const IID& kIid = IID_IMEView7_5_5_0_18;
    using Base = IMEView6;

    virtual HRESULT put_ExplicitSymbolPriority(ULONG newVal) = 0;
    virtual HRESULT get_ExplicitSymbolPriority(ULONG* pVal) = 0;
    virtual HRESULT UseExplicitSymbolPriority(BOOL bUse) = 0;

protected:
    ~IMEView7_5_5_0_18() = default;
};

class IMEView7 : public IMEView7_5_5_0_18 {
public:
    static constexpr const IID& kIid = IID_IMEView7;
    using Base = IMEView7_5_5_0_18;

    virtual HRESULT put_ArrowQuickInfoPosition(EArrowPosition newVal) = 0;
    virtual HRESULT get_ArrowQuickInfoPosition(EArrowPosition* pVal) = 0;
    virtual HRESULT put_ArrowApexPosition(EArrowPosition newVal) = 0;
    virtual HRESULT get_ArrowApexPosition(EArrowPosition* pVal) = 0;

protected:
    ~IMEView7() = default;
};

// The map editor presenter's layer handling. Modes of put_ExtraPath: 0 closes; 1 (and above 2)
// opens into every map model; 2 opens into the map model of the map path only; -1 closes from
// that map model only; -2 closes, also a model another presenter of the module located.
class IMEPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEPresenter;
    using Base = IUnknown;

    virtual HRESULT put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                                  ILayerModel** pLayerModel) = 0;
    // A copy of the presenter path (a null text without one); E_POINTER for a null pointer.
    virtual HRESULT get_RootDir(BSTR* bstrRootDir) = 0;

protected:
    ~IMEPresenter() = default;
};

class IMEPresenter2 : public IMEPresenter {
public:
    static constexpr const IID& kIid = IID_IMEPresenter2;
    using Base = IMEPresenter;

    virtual HRESULT put_ExtraTemporaryModel(IMapPresenter* MapPresenter, BSTR bstrName,
                                            BSTR bstrVisiblename, LONG lMode,
                                            ILayerModel** pLayerModel) = 0;

protected:
    ~IMEPresenter2() = default;
};

class IMEPresenter3 : public IMEPresenter2 {
public:
    static constexpr const IID& kIid = IID_IMEPresenter3;
    using Base = IMEPresenter2;

    virtual HRESULT CreateNewMEModel(IMapPresenter* MapPresenter, BSTR bstrName,
                                     BSTR bstrVisiblename, BSTR bstrPath, BOOL bInsert,
                                     ILayerModel** ppLayerModel) = 0;
    virtual HRESULT DeleteMEModel(IMapPresenter* MapPresenter, BSTR bstrName) = 0;

protected:
    ~IMEPresenter3() = default;
};
