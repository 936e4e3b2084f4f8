#pragma once
// ILanguageID: the interface language of a map presenter and the process-wide language of
// geographic names. Language identifiers are 16-bit values widened to 32 bits. The interface
// is dual: its members follow the four IDispatch slots, in this order (a binary contract:
// never reorder), and late-bound callers reach them by the dispatch ids below. An
// implementation derives from LanguageIdDual (common/component/LanguageIdDual.h), which
// serves the IDispatch half from the members.

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr IID IID_ILanguageID = MakeGuid("BB1B06F4-5582-4613-8C2A-74C756B32D3D");

// The dispatch ids of ILanguageID's properties.
enum ELanguageIdDispid : DISPID {
    dispidGuiLanguageID = 1,
    dispidGeoLanguageID = 2,
    dispidGeoLanguageIDs = 3,
};

class ILanguageID : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILanguageID;
    using Base = IDispatch;

    virtual HRESULT put_GuiLanguageID(LONG newVal) = 0;     // 1
    virtual HRESULT get_GuiLanguageID(LONG* pVal) = 0;      // 1
    virtual HRESULT put_GeoLanguageID(LONG newVal) = 0;     // 2
    virtual HRESULT get_GeoLanguageID(LONG* pVal) = 0;      // 2
    virtual HRESULT put_GeoLanguageIDs(VARIANT newVal) = 0; // 3
    virtual HRESULT get_GeoLanguageIDs(VARIANT* pVal) = 0;  // 3

protected:
    ~ILanguageID() = default;
};
