// Table geocoding of the geocoder object: GeocodeTable hands its arguments to one run, turns
// the run's outcome into the method's result and error info, and sends the run's
// notifications to the IGCNotification sinks.
//
// The run's error text belongs to the call, not to the module: two geocoders that geocode
// tables at the same time on different threads each report their own failure, where one text
// shared by every object would hand one call's error to the other.

#include "geocoder/GeoText.h"
#include "geocoder/GeocodeError.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderReport.h"
#include "geocoder/TableGeocoding.h"
#include "kernel/layers/KernelError.h"
#include "platform/ado/ConnectionString.h"
#include "platform/com/ComError.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/TextConvert.h"

#include <cstdio>

namespace geocoder {
namespace {

constexpr int32_t kTraceLevel = 300;

// The text of a database error: its description, the system's text for its code,
// "IDispatch error #n" or "Unknown error 0x...".
std::u16string ComErrorText(const _com_error& error) {
    if (!error.Description().empty()) {
        return error.Description();
    }
    const auto code = static_cast<uint32_t>(error.Error());
    char text[48];
    std::snprintf(text, sizeof text, "Error 0x%08X", code);
    const ExtBSTR known = kernel::ResultCodeMessage(error.Error());
    std::u16string message = ToU16(known);
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r')) {
        message.pop_back();
    }
    if (!message.empty() && com::ToUtf8(message) != text) {
        return message;
    }
    if (code >= 0x80040201U && code <= 0x8004FFFFU) {
        std::snprintf(text, sizeof text, "IDispatch error #%u", code - 0x80040200U);
    } else {
        std::snprintf(text, sizeof text, "Unknown error 0x%0X", code);
    }
    return com::ToUtf16(text);
}

// GeocodeTable tells a failed call through a throwing wrapper by its text, with E_FAIL; any
// other failure as the geocoder's methods do.
HRESULT ReportTableFailure(const com::ErrorSource& source, HRESULT code,
                           const OLECHAR* text) noexcept {
    try {
        throw;
    } catch (const _com_error& error) {
        try {
            ReportGeocoderError(ToExt(ComErrorText(error)), source.iid);
        } catch (...) {
            ReportGeocoderError(ExtBSTR(), source.iid); // no memory for the text
        }
        return E_FAIL;
    } catch (...) {
        return ReportGeocoderFailure(source, code, text);
    }
}
constexpr com::ErrorReporting kTableReporting{&ReportTableFailure, &ReportTableFailure};

} // namespace

HRESULT CGeocoder::GeocodeTable(VARIANT referenceTables, BSTR providerStr, BSTR tableName,
                                BSTR generalFilter, BSTR ungeocodedFilter, BSTR idField,
                                VARIANT refColNames, VARIANT trgColNames, VARIANT searchList,
                                VARIANT_BOOL sortTableData, ECoordFormat coordFormat,
                                LONG infoDistributionMask, LONG progressNotifyInterval,
                                LONG progressBlockSize) {
    // The run raises the host's notifications, and a host's handler may let go of its last
    // reference to this object inside one: the object stays until the run is done, and goes
    // when this call returns.
    const ComPtr<IUnknown> keepAlive(GetUnknown());
    // The error of an earlier call does not outlive it.
    SetErrorInfo(0, nullptr);
    const GeocoderSource source{{IID_ITableGeocoder, u"", S_OK, &kTableReporting},
                                u"GeocodeTable: ",
                                u"Unknown error in GeocodeTable"};
    return com::Guarded(source, [&]() -> HRESULT {
        // Points written in another format than mercator need the transform: one that could
        // not be made fails the call before any record is written.
        TransformFor(coordFormat);
        // Each run has its own error text, so geocoders on other threads never share one.
        std::u16string errorText;
        const std::u16string provider = com::BstrText(providerStr);
        LogGeocoderText(kTraceLevel,
                        ToExt(u"GeocodeTable: " + ado::MaskConnectionPasswords(provider)));
        TableGeocodingArguments arguments;
        arguments.providerStr = provider;
        arguments.tableName = com::BstrText(tableName);
        arguments.generalFilter = com::BstrText(generalFilter);
        arguments.ungeocodedFilter = com::BstrText(ungeocodedFilter);
        arguments.idField = com::BstrText(idField);
        // A host's variable of an array may come by reference; the run reads the arrays
        // themselves, so a reference is resolved to a copy of its array here. The reference
        // tables too: every record's search would refuse a selector by reference.
        OwnedVariant tables;
        ComCheck(VariantCopyInd(&tables.Get(), &referenceTables));
        arguments.referenceTables = tables.Get();
        OwnedVariant references;
        OwnedVariant targets;
        OwnedVariant passes;
        ComCheck(VariantCopyInd(&references.Get(), &refColNames));
        ComCheck(VariantCopyInd(&targets.Get(), &trgColNames));
        ComCheck(VariantCopyInd(&passes.Get(), &searchList));
        arguments.refColNames = references.Get();
        arguments.trgColNames = targets.Get();
        arguments.searchList = passes.Get();
        arguments.sortTableData = sortTableData != VARIANT_FALSE;
        arguments.coordFormat = coordFormat;
        arguments.infoDistributionMask = infoDistributionMask;
        arguments.progressNotifyInterval = progressNotifyInterval;
        arguments.progressBlockSize = progressBlockSize;
        CTableGeocodingRun run(*this, errorText);
        const int32_t code = run.Run(arguments);
        HRESULT hr = code == 1 ? E_ABORT : S_OK;
        if (!errorText.empty()) {
            ReportGeocoderError(ToExt(errorText), IID_ITableGeocoder);
            hr = E_FAIL;
        }
        return hr;
    });
}

int32_t CGeocoder::SetSearchFlags(int32_t entry) {
    const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
    m_Settings.SetSearchFlags(entry);
    return m_Settings.m_nSearchFlags;
}

HRESULT CGeocoder::FireOnNotify(ENotifyID id, int32_t value, DATE second) {
    const auto slot = static_cast<size_t>(id);
    if (slot < m_NotifyEnabled.size() && !m_NotifyEnabled[slot]) {
        return S_FALSE;
    }
    HRESULT result = S_OK;
    // The snapshot holds a reference to each sink, taken under the point's lock; the calls
    // are made outside it.
    for (const ComPtr<IUnknown>& sink : m_Notifications.Sinks()) {
        ComPtr<IDispatch> dispatch;
        if (!sink || FAILED(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid()))) {
            continue;
        }
        LONG msgId = id;
        VARIANT args[3];
        for (VARIANT& arg : args) {
            VariantInit(&arg);
        }
        // Arguments in reverse order: val2, val1, msgID.
        args[0].vt = VT_DATE;
        args[0].date = second;
        args[1].vt = VT_I4;
        args[1].lVal = value;
        args[2].vt = VT_I4 | VT_BYREF;
        args[2].plVal = &msgId;
        DISPPARAMS params{args, nullptr, 3, 0};
        // The notification is raised as the geocoder's other event is, with the user's
        // default locale. A sink that throws has answered with a failure: the run goes on.
        const HRESULT hr =
            com::InvokeEventSink(dispatch.Get(), kDispidOnEvent, LOCALE_USER_DEFAULT, &params);
        m_bProceed = true;
        if (msgId == -static_cast<LONG>(id)) {
            if (slot < m_NotifyEnabled.size()) {
                m_NotifyEnabled[slot] = false;
            }
        } else if (msgId == 0) {
            m_bProceed = false;
            result = E_ABORT;
        } else {
            result = hr;
        }
    }
    return result;
}

} // namespace geocoder
