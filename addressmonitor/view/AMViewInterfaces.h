/*
 * Declares pure abstract COM interfaces and their ids, with no state and no implementation. A
 * caller starts at the view's facade, takes the filter object from get_Filter, takes a colour,
 * size or shape collection from that, and reaches single conditions through the collection's
 * get_Item. CAMView implements IAMDispatch2 and thereby IAMDispatch too. The same methods can be
 * called through the vtable or late-bound by dispatch id, so a change to a signature touches both
 * routes.
 */
#pragma once
// The scripting interfaces of the address monitor view: its dispatch facades IAMDispatch and
// IAMDispatch2, the graphical filter object IAMFilterDispatch and the condition objects and
// collections. All are dual: the vtable slots follow IDispatch in the order declared, with the
// dispatch ids noted. Slot order is a binary contract: never reorder.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"

#include <cstdint>

using OLE_COLOR = uint32_t;

// A published IID stands for one fixed vtable layout. New methods therefore go into a derived
// interface with its own IID, as IAMDispatch2 does for IAMDispatch, and not into an interface that
// clients already ask for.
inline constexpr IID IID_IAMDispatch = MakeGuid("3BBB54EE-D30A-4A64-8F57-990C8BCF1402");
inline constexpr IID IID_IAMDispatch2 = MakeGuid("1D150784-6DDF-43D6-B655-026F2458A64B");
inline constexpr IID IID_IAMFilterDispatch = MakeGuid("C6EB1920-CDED-4AC0-9C88-7EBF5C714505");
inline constexpr IID IID_ICondition = MakeGuid("0A2C0A58-587A-48FD-A17C-9CB6D5A4DC01");
inline constexpr IID IID_IColorCondition = MakeGuid("C0EBD350-2532-4979-97DC-14FC10997100");
inline constexpr IID IID_ISizeCondition = MakeGuid("89191654-109A-4088-BB94-563A5FDE3123");
inline constexpr IID IID_IShapeCondition = MakeGuid("EDA63C16-45D0-4B71-A015-B18A0B03FD12");
inline constexpr IID IID_IConditions = MakeGuid("A3162957-5AF8-4189-9873-15498B63C6C9");
inline constexpr IID IID_IColorConditions = MakeGuid("A06CF5BF-7E63-4DB3-A28A-C727EAA51F46");
inline constexpr IID IID_ISizeConditions = MakeGuid("DAA4B86A-4BAD-40F1-949E-37D441B2E7F4");
inline constexpr IID IID_IShapeConditions = MakeGuid("2021786B-835C-4605-8121-5CB6AE063422");

// Dispatch ids of the conditions (1 to 6) and collections.
inline constexpr DISPID kDispColumnName = 1;
inline constexpr DISPID kDispLowBound = 2;
inline constexpr DISPID kDispHighBound = 3;
// Ids 4 to 6 are shared by the condition types, so an id has a meaning only together with its
// interface: 5 is MaxScale on a size condition but ImageFile on a shape condition.
inline constexpr DISPID kDispTypedFirst = 4;  // Color, PixSize, Shape
inline constexpr DISPID kDispTypedSecond = 5; // MaxScale, ImageFile
inline constexpr DISPID kDispTypedThird = 6;  // StretchImage
inline constexpr DISPID kDispCount = 0x60020000;
// The collections number their members separately from the conditions. Id 1 is Add here but
// ColumnName on a condition, and a collection's own ColumnName is 4; mixing the two sets compiles
// without a warning.
inline constexpr DISPID kDispAdd = 1;
inline constexpr DISPID kDispRemove = 2;
inline constexpr DISPID kDispClear = 3;
inline constexpr DISPID kDispCollectionColumnName = 4;

class IColorConditions;
class ISizeConditions;
class IShapeConditions;

class ICondition : public IDispatch {
public:
    // Each interface must redeclare kIid. If a derived one left it out, the name would resolve to
    // the inherited member, and code using IColorCondition::kIid would silently ask for
    // ICondition.
    static constexpr const IID& kIid = IID_ICondition;
    using Base = IDispatch;

    // By the COM rules the caller owns a returned BSTR and frees it, while a BSTR passed in stays
    // the caller's, so an implementation that keeps it must make a copy.
    virtual HRESULT get_ColumnName(BSTR* pVal) = 0;
    virtual HRESULT put_ColumnName(BSTR newVal) = 0;
    virtual HRESULT get_LowBound(VARIANT* pVal) = 0;
    // Passing a VARIANT by value copies only the structure, not a string or object it refers to.
    // An implementation that stores the bound needs VariantCopy, and the caller still clears its
    // own.
    virtual HRESULT put_LowBound(VARIANT newVal) = 0;
    virtual HRESULT get_HighBound(VARIANT* pVal) = 0;
    virtual HRESULT put_HighBound(VARIANT newVal) = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and lifetime stays with
    // AddRef and Release. It is not declared virtual because that could take vtable space and
    // shift the slots of derived interfaces.
    ~ICondition() = default;
};

class IColorCondition : public ICondition {
public:
    static constexpr const IID& kIid = IID_IColorCondition;
    using Base = ICondition;

    // Counting from 0, IUnknown and IDispatch fill slots 0 to 6 and ICondition 7 to 12, so
    // get_Color is slot 13. A method added to ICondition would move it, along with the first slots
    // of the size and shape conditions.
    virtual HRESULT get_Color(OLE_COLOR* pVal) = 0;
    virtual HRESULT put_Color(OLE_COLOR newVal) = 0;

protected:
    ~IColorCondition() = default;
};

class ISizeCondition : public ICondition {
public:
    static constexpr const IID& kIid = IID_ISizeCondition;
    using Base = ICondition;

    virtual HRESULT get_PixSize(LONG* pVal) = 0;
    virtual HRESULT put_PixSize(LONG newVal) = 0;
    virtual HRESULT get_MaxScale(double* pVal) = 0;
    virtual HRESULT put_MaxScale(double newVal) = 0;

protected:
    ~ISizeCondition() = default;
};

class IShapeCondition : public ICondition {
public:
    static constexpr const IID& kIid = IID_IShapeCondition;
    using Base = ICondition;

    virtual HRESULT get_Shape(LONG* pVal) = 0;
    virtual HRESULT put_Shape(LONG newVal) = 0;
    virtual HRESULT get_ImageFile(BSTR* pVal) = 0;
    virtual HRESULT put_ImageFile(BSTR newVal) = 0;
    // A LONG, not the VARIANT_BOOL used by ShowNumbers. Compare it with zero and not with 1, since
    // an automation true that has been widened to LONG is -1.
    virtual HRESULT get_StretchImage(LONG* pVal) = 0;
    virtual HRESULT put_StretchImage(LONG newVal) = 0;

protected:
    ~IShapeCondition() = default;
};

// Holds what needs no element type: count, remove, clear and the column name. get_Item and Add
// differ in their types and so sit in the derived interfaces; a caller holding only IConditions
// can shrink a collection but cannot read or add an element.
class IConditions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IConditions;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* pVal) = 0;
    virtual HRESULT Remove(VARIANT index) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT get_ColumnName(BSTR* pVal) = 0;
    virtual HRESULT put_ColumnName(BSTR newVal) = 0;

protected:
    ~IConditions() = default;
};

class IColorConditions : public IConditions {
public:
    static constexpr const IID& kIid = IID_IColorConditions;
    using Base = IConditions;

    // The returned condition carries a reference that the caller must release.
    virtual HRESULT get_Item(VARIANT index, IColorCondition** pVal) = 0;
    // The enumerator comes back as IUnknown; the caller queries it for IEnumVARIANT, which is how
    // a script's For Each loop runs.
    virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
    // Gives back no object, only the HRESULT. A caller that wants the new condition fetches it
    // through get_Item.
    virtual HRESULT Add(BSTR strColumnName, VARIANT varLowBound, VARIANT varHighBound,
                        OLE_COLOR rgbColor) = 0;

protected:
    ~IColorConditions() = default;
};

class ISizeConditions : public IConditions {
public:
    static constexpr const IID& kIid = IID_ISizeConditions;
    using Base = IConditions;

    // get_Item is slot 12 and Add slot 14 in all three collections, but with different parameter
    // types. Casting one collection pointer to another would reach the slot with the wrong
    // arguments; use QueryInterface instead.
    virtual HRESULT get_Item(VARIANT index, ISizeCondition** pVal) = 0;
    virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
    virtual HRESULT Add(BSTR strColumnName, VARIANT varLowBound, VARIANT varHighBound,
                        LONG lPixSize, double dMaxScale) = 0;

protected:
    ~ISizeConditions() = default;
};

class IShapeConditions : public IConditions {
public:
    static constexpr const IID& kIid = IID_IShapeConditions;
    using Base = IConditions;

    virtual HRESULT get_Item(VARIANT index, IShapeCondition** pVal) = 0;
    virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
    virtual HRESULT Add(BSTR strColumnName, VARIANT varLowBound, VARIANT varHighBound, LONG lShape,
                        BSTR strImageFile, LONG lStretchImage) = 0;

protected:
    ~IShapeConditions() = default;
};

// The filter object: dispatch ids Remove 1, Save 2, Clear 3, name 4, DisplayMaxScale 5,
// Textfield1 to Textfield3 6 to 8, Text1MaxScale to Text3MaxScale 9 to 11, BigFontMaxScale 12,
// SmallFontMaxScale 13, ColorConditions 14, SizeConditions 15, ShapeConditions 16.
class IAMFilterDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IAMFilterDispatch;
    using Base = IDispatch;

    // The result is a 32-bit BOOL, whereas the facade's record methods use the 16-bit
    // VARIANT_BOOL. Passing the address of the smaller type through a cast would let the callee
    // write two bytes past it.
    virtual HRESULT Remove(BSTR name, BOOL* pVal) = 0;
    virtual HRESULT Save(BSTR name, BOOL* pVal) = 0;
    virtual HRESULT Clear(BSTR name) = 0;
    virtual HRESULT get_name(BSTR* pVal) = 0;
    virtual HRESULT put_name(BSTR newVal) = 0;
    virtual HRESULT get_DisplayMaxScale(double* pVal) = 0;
    virtual HRESULT put_DisplayMaxScale(double newVal) = 0;
    // The text fields are three fixed properties, not an indexed one, so a fourth would need new
    // slots and thus a new interface.
    virtual HRESULT get_Textfield1(BSTR* pVal) = 0;
    virtual HRESULT put_Textfield1(BSTR newVal) = 0;
    virtual HRESULT get_Textfield2(BSTR* pVal) = 0;
    virtual HRESULT put_Textfield2(BSTR newVal) = 0;
    virtual HRESULT get_Textfield3(BSTR* pVal) = 0;
    virtual HRESULT put_Textfield3(BSTR newVal) = 0;
    virtual HRESULT get_Text1MaxScale(double* pVal) = 0;
    virtual HRESULT put_Text1MaxScale(double newVal) = 0;
    virtual HRESULT get_Text2MaxScale(double* pVal) = 0;
    virtual HRESULT put_Text2MaxScale(double newVal) = 0;
    virtual HRESULT get_Text3MaxScale(double* pVal) = 0;
    virtual HRESULT put_Text3MaxScale(double newVal) = 0;
    virtual HRESULT get_BigFontMaxScale(double* pVal) = 0;
    virtual HRESULT put_BigFontMaxScale(double newVal) = 0;
    virtual HRESULT get_SmallFontMaxScale(double* pVal) = 0;
    virtual HRESULT put_SmallFontMaxScale(double newVal) = 0;
    // The three collections have no setter: a client cannot swap one for another, it edits the
    // returned collection. The caller releases the pointer.
    virtual HRESULT get_ColorConditions(IColorConditions** pVal) = 0;
    virtual HRESULT get_SizeConditions(ISizeConditions** pVal) = 0;
    virtual HRESULT get_ShapeConditions(IShapeConditions** pVal) = 0;

protected:
    ~IAMFilterDispatch() = default;
};

// Dispatch ids of the view's facades (IAMDispatch, and IAMDispatch2 after it).
inline constexpr DISPID kDispAMFilter = 1;
inline constexpr DISPID kDispAMGetFilterNames = 2;
inline constexpr DISPID kDispAMGetColumns = 3;
inline constexpr DISPID kDispAMSpiderSearch = 4;
inline constexpr DISPID kDispAMResetSpiderSearch = 5;
inline constexpr DISPID kDispAMGetRecordSetByQuery = 6;
inline constexpr DISPID kDispAMInsertGeoRecord = 7;
inline constexpr DISPID kDispAMUpdateGeoRecord = 8;
inline constexpr DISPID kDispAMDeleteGeoRecord = 9;
inline constexpr DISPID kDispAMDeleteAllGeoRecords = 10;
inline constexpr DISPID kDispAMGetVisibleObjects = 11;
inline constexpr DISPID kDispAMGetBigFont = 12;
inline constexpr DISPID kDispAMPutBigFont = 13;
inline constexpr DISPID kDispAMGetSmallFont = 14;
inline constexpr DISPID kDispAMPutSmallFont = 15;
// Getter and setter of a property share one id and are told apart by the flags given to Invoke.
// The fonts are methods instead, so reading and writing them take separate ids, such as 12 and 13.
inline constexpr DISPID kDispAMShowNumbers = 16;       // IAMDispatch2, property
inline constexpr DISPID kDispAMColorObjectText = 17;   // IAMDispatch2, property
inline constexpr DISPID kDispAMColorObjectTextBK = 18; // IAMDispatch2, property
inline constexpr DISPID kDispAMTransparentColor = 19;  // IAMDispatch2, property

// The view's dispatch facade: Filter 1, GetFilterNames 2, GetColumns 3, SpiderSearch 4,
// ResetSpiderSearch 5, GetRecordSetByQuery 6, InsertGeoRecord 7, UpdateGeoRecord 8,
// DeleteGeoRecord 9, DeleteAllGeoRecords 10, GetVisibleObjects 11, GetBigFont 12,
// PutBigFont 13, GetSmallFont 14, PutSmallFont 15 (the fourteen font values in LOGFONT order,
// the getters' as by-reference arguments).
class IAMDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IAMDispatch;
    using Base = IDispatch;

    virtual HRESULT get_Filter(IAMFilterDispatch** Filter) = 0;
    virtual HRESULT GetFilterNames(VARIANT* FilterNames) = 0;
    virtual HRESULT GetColumns(VARIANT* varSchemaFields) = 0;
    // The centre comes as two LONGs because a POINT is not an automation type. CAMView also
    // declares the IAMView overload taking a POINT; the two differ in their parameter count, six
    // against five.
    virtual HRESULT SpiderSearch(LONG lXRefCoord, LONG lYRefCoord, LONG lMaxRadius, LONG lMaxResult,
                                 SHORT iMode, VARIANT* vResult) = 0;
    // CAMView declares this method once, and that one definition overrides both this slot and the
    // one in its IAMView interfaces. Changing the signature on one side only would leave a pure
    // virtual behind and make the class abstract.
    virtual HRESULT ResetSpiderSearch() = 0;
    // S_OK alone does not mean there is a recordset: check pVal as well, and against
    // VARIANT_FALSE, since VARIANT_TRUE is -1 and not 1.
    virtual HRESULT GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset,
                                        VARIANT_BOOL* pVal) = 0;
    virtual HRESULT InsertGeoRecord(VARIANT* varColumns, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT UpdateGeoRecord(VARIANT* varColumns, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT DeleteGeoRecord(VARIANT varRecordID, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT DeleteAllGeoRecords(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT GetVisibleObjects(VARIANT* vResult) = 0;
    // Five LONGs, eight BYTEs and the face name. Neighbouring arguments have the same type, so two
    // swapped BYTE pointers compile and mix up the font silently.
    virtual HRESULT GetBigFont(LONG* height, LONG* width, LONG* escapement, LONG* orientation,
                               LONG* weight, BYTE* italic, BYTE* underline, BYTE* strikeOut,
                               BYTE* charSet, BYTE* outPrecision, BYTE* clipPrecision,
                               BYTE* quality, BYTE* pitchAndFamily, BSTR* faceName) = 0;
    // The height is signed and its sign matters: as in LOGFONT, a negative value such as -12 asks
    // for a character height of 12 units, a positive one for a cell height.
    virtual HRESULT PutBigFont(LONG height, LONG width, LONG escapement, LONG orientation,
                               LONG weight, BYTE italic, BYTE underline, BYTE strikeOut,
                               BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                               BYTE pitchAndFamily, BSTR faceName) = 0;
    virtual HRESULT GetSmallFont(LONG* height, LONG* width, LONG* escapement, LONG* orientation,
                                 LONG* weight, BYTE* italic, BYTE* underline, BYTE* strikeOut,
                                 BYTE* charSet, BYTE* outPrecision, BYTE* clipPrecision,
                                 BYTE* quality, BYTE* pitchAndFamily, BSTR* faceName) = 0;
    virtual HRESULT PutSmallFont(LONG height, LONG width, LONG escapement, LONG orientation,
                                 LONG weight, BYTE italic, BYTE underline, BYTE strikeOut,
                                 BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                                 BYTE pitchAndFamily, BSTR faceName) = 0;

protected:
    ~IAMDispatch() = default;
};

// The view's second facade: IAMDispatch and the display properties of IAMView3 and IAMView4,
// ShowNumbers 16 (a Boolean), ColorObjectText 17, ColorObjectTextBK 18 and TransparentColor 19
// (colour values 0x00BBGGRR). The view answers both facades with one dispatch table.
class IAMDispatch2 : public IAMDispatch {
public:
    static constexpr const IID& kIid = IID_IAMDispatch2;
    using Base = IAMDispatch;

    // The facade IAMDispatch ends at slot 21, so this is slot 22. The older slots stay in place,
    // and a pointer to this interface can serve wherever an IAMDispatch is expected.
    virtual HRESULT put_ShowNumbers(VARIANT_BOOL bShowNumbers) = 0;
    virtual HRESULT get_ShowNumbers(VARIANT_BOOL* pbShowNumbers) = 0;
    // Red is the low byte: pure red is 0x000000FF (255) and pure blue 0x00FF0000 (16711680). A
    // web-style RRGGBB value passed unchanged would show red and blue exchanged.
    virtual HRESULT put_ColorObjectText(LONG clrObjectText) = 0;
    virtual HRESULT get_ColorObjectText(LONG* pclrObjectText) = 0;
    virtual HRESULT put_ColorObjectTextBK(LONG clrObjectTextBK) = 0;
    virtual HRESULT get_ColorObjectTextBK(LONG* pclrObjectTextBK) = 0;
    virtual HRESULT put_TransparentColor(LONG clrTransBmp) = 0;
    virtual HRESULT get_TransparentColor(LONG* pclrTransBmp) = 0;

protected:
    ~IAMDispatch2() = default;
};
