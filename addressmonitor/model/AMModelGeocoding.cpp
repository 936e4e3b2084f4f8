// The address monitor model's geocoding entry points: the geocoder's class, reference
// tables, profile path and flags, and the geocoding of a list of records with the host's
// answers. The work is the geocoder binding's (AMGeocoder.h); here each call gets the model's
// error convention.
#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"

#include <utility>

namespace addressmonitor {

namespace {

#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

const DispatchName kProfileNames[] = {
    {u"ProfilePath", kDispidProfilePath},
    {u"ResetProfilePath", kDispidResetProfilePath},
};
const DispatchName kFlagNames[] = {
    {u"AdditionalFlag", kDispidAdditionalFlag},
};

AddressFields HostFields(BSTR country, BSTR postalCode, BSTR town, BSTR townPart, BSTR street) {
    return AddressFields{com::BstrText(country), com::BstrText(postalCode), com::BstrText(town),
                         com::BstrText(townPart), com::BstrText(street)};
}

// Who failed: the model, the method, whether a geocoder failure's own code goes back, and
// whether a failed call's text is told with the file and line of the report.
struct GeocoderCallSource : com::ErrorSource {
    CAMModel& model;
    const std::u16string& method;
    bool ownResult;
    bool placedText;
};

// The model's words for a failed geocoder call, told to its error events and its log channel.
HRESULT ReportGeocoderCall(const com::ErrorSource& source, HRESULT /*code*/,
                           const OLECHAR* /*text*/) noexcept {
    const auto& call = static_cast<const GeocoderCallSource&>(source);
    try {
        try {
            throw;
        } catch (const _com_error& e) {
            const auto text = CAMModel::ComErrorText(e.Error(), e.Description());
            call.model.ReportModelError(text, call.method);
            CAMModel::ReportComError(call.placedText ? AM_ERROR_TEXT(call.method, text) : text);
            return E_FAIL;
        } catch (const AMGeocodeError& e) {
            call.model.ReportModelError(e.Text(), call.method);
            CAMModel::ReportComError(call.method + u": " + e.Text());
            return call.ownResult ? e.Code() : E_FAIL;
        } catch (...) {
            call.model.ReportModelError(u"Unknown error in " + call.method, call.method);
            CAMModel::ReportComError(u"Unknown error in " + call.method);
            return E_FAIL;
        }
    } catch (...) {
        return E_FAIL; // no memory for the report: the code still goes back
    }
}
constexpr com::ErrorReporting kGeocoderCallReporting{&ReportGeocoderCall, &ReportGeocoderCall};

} // namespace

// The setup calls answer E_FAIL for every failure; the run's calls hand a geocoder failure's
// own result on. A failed call of the run, of SetGeocoder and of the reference tables is told
// as "File: ..., Line: ... [method]: " and its description; of the profile and flag calls as
// its description alone.
template <class Body>
HRESULT GeocoderCall(CAMModel& model, const std::u16string& method, bool ownResult, Body&& body,
                     bool placedText) {
    // A host's event handler may let go of the model during the run: the call holds it.
    const ComPtr<IAMModel> held(static_cast<IAMModel*>(&model));
    const GeocoderCallSource source{
        {IID_IAMModel, u"", S_OK, &kGeocoderCallReporting}, model, method, ownResult, placedText};
    return com::Guarded(source, std::forward<Body>(body));
}
template <class Body>
HRESULT GeocoderCall(CAMModel& model, const std::u16string& method, bool ownResult, Body&& body) {
    return GeocoderCall(model, method, ownResult, std::forward<Body>(body), ownResult);
}

HRESULT CAMModel::SetGeocoder(BSTR bstrGeocoderCLSID) {
    return GeocoderCall(
        *this, u"SetGeocoder", false,
        [&] { return m_geocoder->SetGeocoderClass(com::BstrText(bstrGeocoderCLSID)); }, true);
}

HRESULT CAMModel::AddReferenceTable(BSTR bstrRefTableName, IUnknown* piTable) {
    return GeocoderCall(
        *this, u"AddReferenceTable", false,
        [&] {
            const HRESULT hr = m_geocoder->AddReferenceTable(bstrRefTableName, piTable);
            if (hr == E_NOINTERFACE) {
                const std::u16string text =
                    u"The geocoder class offers no administration interface";
                ReportModelError(text, u"AddReferenceTable");
                ReportComError(u"AddReferenceTable: " + text);
            }
            return hr;
        },
        true);
}

HRESULT CAMModel::GetReferenceTables(VARIANT* pvarReferenceTableList) {
    if (pvarReferenceTableList == nullptr) {
        return E_POINTER;
    }
    return GeocoderCall(
        *this, u"GetReferenceTables", false,
        [&] { return m_geocoder->GetReferenceTables(pvarReferenceTableList); }, true);
}

HRESULT CAMModel::Geocode(VARIANT varRefTables, VARIANT* varAMIDs, LONG lInfoDistributionMask,
                          AMResultProcessing rprEmpty, AMResultProcessing rprUnique,
                          AMResultProcessing rprAmbiguous, AMResultProcessing rprPhonetic,
                          AMResultProcessing rprCorrected) {
    return GeocoderCall(*this, u"Geocode", true, [&] {
        return m_geocoder->StartGeocode(
            varRefTables, varAMIDs, lInfoDistributionMask,
            {rprEmpty, rprUnique, rprAmbiguous, rprPhonetic, rprCorrected});
    });
}

HRESULT CAMModel::UserRequestResponse(VARIANT varID, LONG lXCoord, LONG lYCoord, BSTR bstrLKZ,
                                      BSTR bstrPLZ, BSTR bstrTown, BSTR bstrTown2, BSTR bstrStreet,
                                      LONG lGeoFlags, BOOL pbProceed, LONG lProceedWith) {
    return GeocoderCall(*this, u"UserRequestResponse", true, [&] {
        return m_geocoder->UserRequestResponse(
            varID, lXCoord, lYCoord, HostFields(bstrLKZ, bstrPLZ, bstrTown, bstrTown2, bstrStreet),
            lGeoFlags, pbProceed, lProceedWith);
    });
}

HRESULT CAMModel::GeocodeByClientData(VARIANT varID, LONG lXCoord, LONG lYCoord, BSTR bstrLKZ,
                                      BSTR bstrPLZ, BSTR bstrTown, BSTR bstrTown2, BSTR bstrStreet,
                                      LONG lGeoFlags) {
    return GeocoderCall(*this, u"GeocodeByClientData", true, [&] {
        return m_geocoder->GeocodeByClientData(
            varID, lXCoord, lYCoord, HostFields(bstrLKZ, bstrPLZ, bstrTown, bstrTown2, bstrStreet),
            lGeoFlags);
    });
}

// --- profile path and geocoding flags ---

HRESULT CAMModel::put_ProfilePath(BSTR path) {
    return GeocoderCall(*this, u"put_ProfilePath", false,
                        [&] { return m_geocoder->PutProfilePath(path); });
}

HRESULT CAMModel::get_ProfilePath(BSTR* path) {
    return GeocoderCall(*this, u"get_ProfilePath", false,
                        [&] { return m_geocoder->GetProfilePath(path); });
}

HRESULT CAMModel::ResetProfilePath() {
    return GeocoderCall(*this, u"ResetProfilePath", false,
                        [&] { return m_geocoder->ResetProfilePath(); });
}

HRESULT CAMModel::put_AdditionalFlag(LONG flag, BYTE state) {
    return GeocoderCall(*this, u"put_AdditionalFlag", false,
                        [&] { return m_geocoder->PutAdditionalFlag(flag, state); });
}

HRESULT CAMModel::get_AdditionalFlag(LONG flag, BYTE* state) {
    return GeocoderCall(*this, u"get_AdditionalFlag", false,
                        [&] { return m_geocoder->GetAdditionalFlag(flag, state); });
}

std::span<const DispatchName>
CAMModel::DispatchNames(const _IAMGeocoderProfile* /*tag*/) const noexcept {
    return kProfileNames;
}

HRESULT CAMModel::DispatchInvoke(const _IAMGeocoderProfile* /*tag*/, DISPID id, WORD flags,
                                 DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    if (id == kDispidResetProfilePath) {
        return ResetProfilePath();
    }
    if (id != kDispidProfilePath) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        OwnedVariant value;
        const HRESULT got = DispatchPutValue(params, VT_BSTR, &value.Get(), argErr);
        if (FAILED(got)) {
            return got;
        }
        const HRESULT hr = put_ProfilePath(value.Get().bstrVal);
        return hr;
    }
    OwnedBstr path;
    const HRESULT hr = get_ProfilePath(path.Out());
    if (result != nullptr && SUCCEEDED(hr)) {
        result->vt = VT_BSTR;
        result->bstrVal = path.Release();
    }
    return hr;
}

std::span<const DispatchName>
CAMModel::DispatchNames(const _IAMGeocoderAdditionalFlags* /*tag*/) const noexcept {
    return kFlagNames;
}

HRESULT CAMModel::DispatchInvoke(const _IAMGeocoderAdditionalFlags* /*tag*/, DISPID id, WORD flags,
                                 DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    if (id != kDispidAdditionalFlag) {
        return DISP_E_MEMBERNOTFOUND;
    }
    VARIANT flag;
    HRESULT hr = DispGetParam(&params, 0, VT_I4, &flag, argErr);
    if (FAILED(hr)) {
        return hr;
    }
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        VARIANT state;
        hr = DispatchPutValue(params, VT_UI1, &state, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        return put_AdditionalFlag(flag.lVal, state.bVal);
    }
    BYTE state = 0;
    hr = get_AdditionalFlag(flag.lVal, &state);
    if (result != nullptr && SUCCEEDED(hr)) {
        result->vt = VT_UI1;
        result->bVal = state;
    }
    return hr;
}

} // namespace addressmonitor
