// The late-bound calls of a geo connection's two dual interfaces, IGeoConnection (with the
// Properties of _Geo) and IGeoResultLimit: each member a late-bound caller can name answers
// through the interface's own method.

#include "kernel/layers/GeoConnection.h"

#include "platform/com/Dispatch.h"
#include "platform/com/OwnedVariant.h"

#include <array>

namespace layers {

namespace {

enum ConnectionMember : DISPID {
    cmProperties = 500,
    cmConnectionString = DISPID_VALUE,
    cmCommandTimeout = 2,
    cmConnectionTimeout = 3,
    cmVersion = 4,
    cmClose = 5,
    cmExecute = 6,
    cmBeginTrans = 7,
    cmCommitTrans = 8,
    cmRollbackTrans = 9,
    cmOpen = 10,
    cmErrors = 11,
    cmDefaultDatabase = 12,
    cmIsolationLevel = 13,
    cmAttributes = 14,
    cmCursorLocation = 15,
    cmMode = 16,
    cmProvider = 17,
    cmState = 18,
    cmOpenSchema = 19,
    cmCancel = 20,
    cmExceedsResultLimit = 21,
    cmResultLimit = 22,
};

// The ids are those of every geo connection of the system.
constexpr std::array<DispatchName, 21> kConnectionNames{{
    {u"Properties", cmProperties},
    {u"ConnectionString", cmConnectionString},
    {u"CommandTimeout", cmCommandTimeout},
    {u"ConnectionTimeout", cmConnectionTimeout},
    {u"Version", cmVersion},
    {u"Close", cmClose},
    {u"Execute", cmExecute},
    {u"BeginTrans", cmBeginTrans},
    {u"CommitTrans", cmCommitTrans},
    {u"RollbackTrans", cmRollbackTrans},
    {u"Open", cmOpen},
    {u"Errors", cmErrors},
    {u"DefaultDatabase", cmDefaultDatabase},
    {u"IsolationLevel", cmIsolationLevel},
    {u"Attributes", cmAttributes},
    {u"CursorLocation", cmCursorLocation},
    {u"Mode", cmMode},
    {u"Provider", cmProvider},
    {u"State", cmState},
    {u"OpenSchema", cmOpenSchema},
    {u"Cancel", cmCancel},
}};

constexpr std::array<DispatchName, 2> kResultLimitNames{{
    {u"ExceedsResultLimit", cmExceedsResultLimit},
    {u"ResultLimit", cmResultLimit},
}};

bool Omitted(const DISPPARAMS& params, UINT position) {
    const VARIANT v = DispatchArgument(params, position);
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// Argument position converted to vt; fallback (which may be empty) when the caller left it out.
HRESULT Argument(DISPPARAMS& params, UINT position, VARTYPE vt, OwnedVariant& out,
                 const VARIANT& fallback, UINT* argErr) {
    if (Omitted(params, position)) {
        return VariantCopy(out.Out(), &fallback);
    }
    return DispGetParam(&params, position, vt, out.Out(), argErr);
}

// Hands value to the caller's result (or drops it when the caller asked for none).
void Answer(VARIANT* result, OwnedVariant& value) {
    if (result != nullptr) {
        VariantClear(result);
        *result = value.Release();
    }
}

template <class Getter> HRESULT GetText(Getter get, VARIANT* result) {
    OwnedVariant value;
    value.Get().vt = VT_BSTR;
    value.Get().bstrVal = nullptr;
    const HRESULT hr = get(&value.Get().bstrVal);
    if (SUCCEEDED(hr)) {
        Answer(result, value);
    }
    return hr;
}

template <class Getter> HRESULT GetLong(Getter get, VARIANT* result) {
    OwnedVariant value;
    value.Get().vt = VT_I4;
    value.Get().lVal = 0;
    const HRESULT hr = get(&value.Get().lVal);
    if (SUCCEEDED(hr)) {
        Answer(result, value);
    }
    return hr;
}

template <class Interface, class Getter> HRESULT GetObject(Getter get, VARIANT* result) {
    Interface* object = nullptr;
    const HRESULT hr = get(&object);
    OwnedVariant value;
    if (object != nullptr) {
        value.Get().vt = VT_DISPATCH;
        value.Get().pdispVal = object; // the reference get handed over
    }
    if (SUCCEEDED(hr)) {
        Answer(result, value);
    }
    return hr;
}

} // namespace

HRESULT GeoConnectionIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId,
                                bool withResultLimit) noexcept {
    const HRESULT hr = DispatchGetIDsOfNames(kConnectionNames, rgszNames, cNames, rgDispId);
    if (hr == DISP_E_UNKNOWNNAME && withResultLimit &&
        DispatchGetIDsOfNames(kResultLimitNames, rgszNames, cNames, rgDispId) == S_OK) {
        return S_OK;
    }
    return hr;
}

HRESULT GeoResultLimitIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) noexcept {
    return DispatchGetIDsOfNames(kResultLimitNames, rgszNames, cNames, rgDispId);
}

HRESULT InvokeGeoResultLimit(IGeoResultLimit& limit, DISPID id, REFIID riid, WORD flags,
                             DISPPARAMS* params, VARIANT* result, UINT* argErr) noexcept {
    if (riid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (params == nullptr || FAILED(CheckDispParams(*params))) {
        return E_INVALIDARG;
    }
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    switch (id) {
    case cmExceedsResultLimit: {
        if (put) {
            return DISP_E_MEMBERNOTFOUND;
        }
        OwnedVariant value;
        value.Get().vt = VT_BOOL;
        value.Get().boolVal = VARIANT_FALSE;
        const HRESULT hr = limit.get_ExceedsResultLimit(&value.Get().boolVal);
        if (SUCCEEDED(hr)) {
            Answer(result, value);
        }
        return hr;
    }
    case cmResultLimit: {
        if (put) {
            OwnedVariant value;
            const HRESULT hr = DispatchPutValue(*params, VT_I4, value.Out(), argErr);
            return FAILED(hr) ? hr : limit.put_ResultLimit(value.Get().lVal);
        }
        return GetLong([&](LONG* out) { return limit.get_ResultLimit(out); }, result);
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT InvokeGeoConnection(IGeoConnection& connection, IGeoResultLimit* limit, DISPID id,
                            REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                            UINT* argErr) noexcept {
    if (riid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (params == nullptr || FAILED(CheckDispParams(*params))) {
        return E_INVALIDARG;
    }
    if (limit != nullptr && DispatchNameOf(kResultLimitNames, id) != nullptr) {
        return InvokeGeoResultLimit(*limit, id, riid, flags, params, result, argErr);
    }
    if (DispatchNameOf(kConnectionNames, id) == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool method = (flags & DISPATCH_METHOD) != 0;
    OwnedVariant value;
    const auto putLong = [&](auto setter) -> HRESULT {
        const HRESULT hr = DispatchPutValue(*params, VT_I4, value.Out(), argErr);
        return FAILED(hr) ? hr : setter(value.Get().lVal);
    };
    const auto putText = [&](auto setter) -> HRESULT {
        const HRESULT hr = DispatchPutValue(*params, VT_BSTR, value.Out(), argErr);
        return FAILED(hr) ? hr : setter(value.Get().bstrVal);
    };
    switch (id) {
    case cmProperties:
        if (put) {
            return DISP_E_MEMBERNOTFOUND;
        }
        return GetObject<IGeoProperties>(
            [&](IGeoProperties** out) { return connection.get_Properties(out); }, result);
    case cmConnectionString:
        if (put) {
            return putText([&](BSTR text) { return connection.put_ConnectionString(text); });
        }
        return GetText([&](BSTR* out) { return connection.get_ConnectionString(out); }, result);
    case cmCommandTimeout:
        if (put) {
            return putLong([&](LONG v) { return connection.put_CommandTimeout(v); });
        }
        return GetLong([&](LONG* out) { return connection.get_CommandTimeout(out); }, result);
    case cmConnectionTimeout:
        if (put) {
            return putLong([&](LONG v) { return connection.put_ConnectionTimeout(v); });
        }
        return GetLong([&](LONG* out) { return connection.get_ConnectionTimeout(out); }, result);
    case cmVersion:
        if (put) {
            return DISP_E_MEMBERNOTFOUND;
        }
        return GetText([&](BSTR* out) { return connection.get_Version(out); }, result);
    case cmErrors:
        if (put) {
            return DISP_E_MEMBERNOTFOUND;
        }
        return GetObject<IDispatch>([&](IDispatch** out) { return connection.get_Errors(out); },
                                    result);
    case cmDefaultDatabase:
        if (put) {
            return putText([&](BSTR text) { return connection.put_DefaultDatabase(text); });
        }
        return GetText([&](BSTR* out) { return connection.get_DefaultDatabase(out); }, result);
    case cmIsolationLevel:
        if (put) {
            return putLong([&](LONG v) { return connection.put_IsolationLevel(v); });
        }
        return GetLong([&](LONG* out) { return connection.get_IsolationLevel(out); }, result);
    case cmAttributes:
        if (put) {
            return putLong([&](LONG v) { return connection.put_Attributes(v); });
        }
        return GetLong([&](LONG* out) { return connection.get_Attributes(out); }, result);
    case cmCursorLocation:
        if (put) {
            return putLong([&](LONG v) { return connection.put_CursorLocation(v); });
        }
        return GetLong([&](LONG* out) { return connection.get_CursorLocation(out); }, result);
    case cmMode:
        if (put) {
            return putLong(
                [&](LONG v) { return connection.put_mode(static_cast<GeoConnectModeEnum>(v)); });
        }
        return GetLong(
            [&](LONG* out) {
                GeoConnectModeEnum mode{};
                const HRESULT hr = connection.get_mode(&mode);
                *out = static_cast<LONG>(mode);
                return hr;
            },
            result);
    case cmProvider:
        if (put) {
            return putText([&](BSTR text) { return connection.put_Provider(text); });
        }
        return GetText([&](BSTR* out) { return connection.get_Provider(out); }, result);
    case cmState:
        if (put) {
            return DISP_E_MEMBERNOTFOUND;
        }
        return GetLong([&](LONG* out) { return connection.get_State(out); }, result);
    default:
        break;
    }

    // The methods.
    if (!method) {
        return DISP_E_MEMBERNOTFOUND;
    }
    VARIANT empty;
    VariantInit(&empty);
    switch (id) {
    case cmClose:
        return connection.Close();
    case cmCommitTrans:
        return connection.CommitTrans();
    case cmRollbackTrans:
        return connection.RollbackTrans();
    case cmCancel:
        return connection.Cancel();
    case cmBeginTrans:
        return GetLong([&](LONG* out) { return connection.BeginTrans(out); }, result);
    case cmExecute: {
        // Execute(CommandText, [out] RecordsAffected, Options = -1)
        OwnedVariant text;
        OwnedVariant options;
        VARIANT noOptions;
        VariantInit(&noOptions);
        noOptions.vt = VT_I4;
        noOptions.lVal = -1;
        HRESULT hr = DispGetParam(params, 0, VT_BSTR, text.Out(), argErr);
        if (SUCCEEDED(hr)) {
            hr = Argument(*params, 2, VT_I4, options, noOptions, argErr);
        }
        if (FAILED(hr)) {
            return hr;
        }
        OwnedVariant affected;
        hr = GetObject<IGeoRecordset>(
            [&](IGeoRecordset** out) {
                return connection.Execute(text.Get().bstrVal, &affected.Get(), options.Get().lVal,
                                          out);
            },
            result);
        if (SUCCEEDED(hr) && params->cArgs > 1 && !Omitted(*params, 1)) {
            DispatchSetOutArgument(*params, 1, affected.Get(), argErr);
        }
        return hr;
    }
    case cmOpen: {
        // Open(ConnectionString = "", UserID = "", Password = "", Options = -1)
        VARIANT noText;
        VariantInit(&noText);
        noText.vt = VT_BSTR;
        noText.bstrVal = nullptr;
        VARIANT noOptions;
        VariantInit(&noOptions);
        noOptions.vt = VT_I4;
        noOptions.lVal = -1;
        std::array<OwnedVariant, 4> args;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < 3 && SUCCEEDED(hr); ++i) {
            hr = Argument(*params, i, VT_BSTR, args[i], noText, argErr);
        }
        if (SUCCEEDED(hr)) {
            hr = Argument(*params, 3, VT_I4, args[3], noOptions, argErr);
        }
        if (FAILED(hr)) {
            return hr;
        }
        return connection.Open(args[0].Get().bstrVal, args[1].Get().bstrVal, args[2].Get().bstrVal,
                               args[3].Get().lVal);
    }
    case cmOpenSchema: {
        // OpenSchema(Schema, [Restrictions], [SchemaID])
        OwnedVariant schema;
        const HRESULT hr = DispGetParam(params, 0, VT_I4, schema.Out(), argErr);
        if (FAILED(hr)) {
            return hr;
        }
        const VARIANT restrictions = DispatchArgument(*params, 1);
        const VARIANT schemaId = DispatchArgument(*params, 2);
        return GetObject<IGeoRecordset>(
            [&](IGeoRecordset** out) {
                return connection.OpenSchema(schema.Get().lVal, restrictions, schemaId, out);
            },
            result);
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace layers
