/*
 * Declares interfaces that can be called in two ways: compiled clients use the method table,
 * scripts go through IDispatch::Invoke with the number in each member's trailing comment. The
 * getter and setter of a property share one number. In the IMEDispatch chain the numbers run on, 1
 * to 16, then 17 to 24, then 25 and 26, while the two child interfaces each start again at 1. Slot
 * order and numbers are therefore separate contracts, and both must stay fixed.
 */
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
// The DIID_ prefix marks a pure dispatch interface, so only its id is declared, with no C++ class.
// Events reach the host's sink through Invoke by number.
inline constexpr IID DIID_IMEDispatchEvents = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E46");

// Works on objects as a group: no member takes an object id, unlike the data methods of
// IMEDispatch.
class IMEObjectsDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMEObjectsDispatch;
    using Base = IDispatch;

    // Getter and setter share number 1; Invoke tells them apart by its property-get and
    // property-put flags. The caller clears the returned VARIANT with VariantClear.
    virtual HRESULT get_ObjectAttributes(VARIANT* pVal) = 0;       // 1
    virtual HRESULT put_ObjectAttributes(VARIANT newVal) = 0;      // 1
    virtual HRESULT get_DefaultAttributes(VARIANT* pVal) = 0;      // 2
    virtual HRESULT put_DefaultAttributes(VARIANT newVal) = 0;     // 2
    // Write-only: without a getter, the host cannot read the last alignment back.
    virtual HRESULT put_ObjectsAlignment(EObjectAlign newVal) = 0; // 3
    // Deletes the selected objects from the model.
    virtual HRESULT DeleteObjects() = 0; // 4

protected:
    ~IMEObjectsDispatch() = default;
};

// A narrower, scriptable counterpart of IMEInteractor: it has no OwnerView, and a single TopMost
// property stands for the two priority methods there.
class IMEInteractorDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMEInteractorDispatch;
    using Base = IDispatch;

    // The first two properties declare put before get, CaptureZone the other way round. Scripts
    // would not notice a reordering, since they call by number, but compiled clients would land in
    // the wrong slot.
    virtual HRESULT put_ObjectType(EFilterShape newVal) = 0; // 1
    virtual HRESULT get_ObjectType(EFilterShape* pVal) = 0;  // 1
    virtual HRESULT put_SelectType(ESelectType newVal) = 0;  // 2
    // stMOVE and stSELECT are both 1, so a reader cannot tell which name was set, and a switch may
    // list only one of them.
    virtual HRESULT get_SelectType(ESelectType* pVal) = 0;   // 2
    // VARIANT_TRUE raises the interactor before the others, any other value lowers it.
    virtual HRESULT put_TopMost(VARIANT_BOOL newVal) = 0; // 3
    virtual HRESULT get_CaptureZone(LONG* pVal) = 0;      // 4
    virtual HRESULT put_CaptureZone(LONG newVal) = 0;     // 4

protected:
    ~IMEInteractorDispatch() = default;
};

// The root of the facade. Flags come in two types: BOOL is 32 bits wide with TRUE as 1,
// VARIANT_BOOL is 16 bits with VARIANT_TRUE as -1. Test either against zero, and never pass the
// address of a VARIANT_BOOL as ok, because four bytes would be written into two.
class IMEDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMEDispatch;
    using Base = IDispatch;

    // A successful HRESULT alone proves nothing about the data: check ok before relying on id.
    virtual HRESULT InsertGeoDataToDB(VARIANT data, LONG* id, ERefreshType refresh,
                                      BOOL* ok) = 0; // 1
    virtual HRESULT UpdateGeoDataFromDB(VARIANT data, LONG* id, ERefreshType refresh,
                                        BOOL* ok) = 0;                                        // 2
    // Takes id by value, whereas the insert and update methods take a pointer to it.
    virtual HRESULT DeleteGeoDataFromDB(LONG id, ERefreshType refresh, BOOL* ok) = 0;         // 3
    virtual HRESULT DeleteAllDataFromDB(ERefreshType refresh, BOOL* ok) = 0;                  // 4
    // Has no ok flag, unlike the other data methods, so a caller has only the HRESULT and objects
    // to go by. It clears objects with VariantClear.
    virtual HRESULT ReadGeoDataFromDB(EFilterType type, VARIANT value, VARIANT* objects) = 0; // 5
    // The recordset comes as a bare IUnknown: check ok, query for the interface needed, and
    // Release the reference when done.
    virtual HRESULT GetRecordSetByQuery(BSTR query, IUnknown** recordset, BOOL* ok) = 0;      // 6
    virtual HRESULT GetRecordSetByID(LONG id, IUnknown** recordset, BOOL* ok) = 0;            // 7
    virtual HRESULT get_UseTemporaryDataSet(VARIANT_BOOL* pVal) = 0;                          // 8
    virtual HRESULT put_UseTemporaryDataSet(VARIANT_BOOL newVal) = 0;                         // 8
    virtual HRESULT get_DispatchCurrentFilter(BSTR* pVal) = 0;                                // 9
    virtual HRESULT put_DispatchCurrentFilter(BSTR newVal) = 0;                               // 9
    // The filter name is an argument, so reading and writing are two methods with numbers of their
    // own, 10 and 11, rather than one property.
    virtual HRESULT GetFilterProperties(BSTR name, VARIANT* properties) = 0;                  // 10
    virtual HRESULT PutFilterProperties(BSTR name, VARIANT properties) = 0;                   // 11
    // The view's default text font, as IMEView's get_/put_DefaultTextFont.
    virtual HRESULT GetDefaultTextFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                       LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic,
                                       BYTE* lfUnderline, BYTE* lfStrikeOut, BYTE* lfCharSet,
                                       BYTE* lfOutPrecision, BYTE* lfClipPrecision, BYTE* lfQuality,
                                       BYTE* lfPitchAndFamily,
                                       BSTR* lfFaceName) = 0; // 12
    // Invoke receives arguments in reverse order: of these fourteen, lfFaceName is rgvarg[0] and
    // lfHeight is rgvarg[13].
    virtual HRESULT PutDefaultTextFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                                       LONG lfOrientation, LONG lfWeight, BYTE lfItalic,
                                       BYTE lfUnderline, BYTE lfStrikeOut, BYTE lfCharSet,
                                       BYTE lfOutPrecision, BYTE lfClipPrecision, BYTE lfQuality,
                                       BYTE lfPitchAndFamily, BSTR lfFaceName) = 0; // 13
    virtual HRESULT put_SetInteractor(VARIANT_BOOL newVal) = 0;                     // 14
    virtual HRESULT get_SetInteractor(VARIANT_BOOL* pVal) = 0;                      // 14
    // Both child objects are read-only properties. By COM rules each call hands out a counted
    // reference that the caller must Release.
    virtual HRESULT get_Objects(IMEObjectsDispatch** pVal) = 0;                     // 15
    virtual HRESULT get_Interactor(IMEInteractorDispatch** pVal) = 0;               // 16

protected:
    ~IMEDispatch() = default;
};

class IMEDispatch2_5_5_0_19 : public IMEDispatch {
public:
    static constexpr const IID& kIid = IID_IMEDispatch2_5_5_0_19;
    using Base = IMEDispatch;

    // The view's display properties (IMEView3 to IMEView6; the same members there).
    virtual HRESULT get_ShowNumbers(VARIANT_BOOL* pVal) = 0;          // 17
    virtual HRESULT put_ShowNumbers(VARIANT_BOOL newVal) = 0;         // 17
    // A method, not a property, since it sets two values together; this interface offers no way to
    // read them back.
    virtual HRESULT ShowObjectText(BOOL bShow, double dMaxScale) = 0; // 18
    // Colours are signed LONGs here, so a value with the top bit set reads as negative: 0x80000005
    // appears as -2147483643.
    virtual HRESULT get_ObjectTextColor(LONG* pVal) = 0;              // 19
    virtual HRESULT put_ObjectTextColor(LONG newVal) = 0;             // 19
    virtual HRESULT get_ObjectTextBKColor(LONG* pVal) = 0;            // 20
    virtual HRESULT put_ObjectTextBKColor(LONG newVal) = 0;           // 20
    virtual HRESULT get_TransparentColor(LONG* pVal) = 0;             // 21
    virtual HRESULT put_TransparentColor(LONG newVal) = 0;            // 21
    // The negation of the view's bitmap cache flag.
    virtual HRESULT get_TopLayer(VARIANT_BOOL* pVal) = 0;          // 22
    // VARIANT_TRUE here means the cache flag is off. The conversion needs a logical not: a bitwise
    // one turns 1 into -2, which still counts as true.
    virtual HRESULT put_TopLayer(VARIANT_BOOL newVal) = 0;         // 22
    virtual HRESULT get_ObjectTextWidth(LONG* pVal) = 0;           // 23
    virtual HRESULT put_ObjectTextWidth(LONG newVal) = 0;          // 23
    virtual HRESULT get_ObjectTextLayout(VARIANT_BOOL* pVal) = 0;  // 24
    virtual HRESULT put_ObjectTextLayout(VARIANT_BOOL newVal) = 0; // 24

protected:
    ~IMEDispatch2_5_5_0_19() = default;
};

class IMEDispatch2 : public IMEDispatch2_5_5_0_19 {
public:
    static constexpr const IID& kIid = IID_IMEDispatch2;
    using Base = IMEDispatch2_5_5_0_19;

    // Where an arrow's quick info and apex stand (IMEView7).
    virtual HRESULT get_arrowQuickInfoPosition(EArrowPosition* pVal) = 0;  // 25
    virtual HRESULT put_arrowQuickInfoPosition(EArrowPosition newVal) = 0; // 25
    // Has the same type as the quick info position, so only the name, or number 26 against 25,
    // keeps the two apart.
    virtual HRESULT get_arrowApexPosition(EArrowPosition* pVal) = 0;       // 26
    virtual HRESULT put_arrowApexPosition(EArrowPosition newVal) = 0;      // 26

protected:
    ~IMEDispatch2() = default;
};
