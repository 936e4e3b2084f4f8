#pragma once
// ILanguageID: the interface language of a map presenter and the process-wide language of
// geographic names. Language identifiers are 16-bit values widened to 32 bits.

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr IID IID_ILanguageID = MakeGuid("BB1B06F4-5582-4613-8C2A-74C756B32D3D");

class ILanguageID : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILanguageID;
    using Base = IUnknown;

    virtual HRESULT put_GuiLanguageID(LONG newVal) = 0;
    virtual HRESULT get_GuiLanguageID(LONG* pVal) = 0;
    virtual HRESULT put_GeoLanguageID(LONG newVal) = 0;
    virtual HRESULT get_GeoLanguageID(LONG* pVal) = 0;
    virtual HRESULT put_GeoLanguageIDs(VARIANT newVal) = 0;
    virtual HRESULT get_GeoLanguageIDs(VARIANT* pVal) = 0;

protected:
    ~ILanguageID() = default;
};
