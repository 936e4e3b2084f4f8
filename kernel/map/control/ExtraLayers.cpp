// IExtraLayerManager and IExtraLayerManager2 of the map control: layers of the address monitor,
// the map editor and a CAD viewer module, handed to the first layer presenter of the kind.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "kernel/map/control/MapControlParts.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <string>
#include <string_view>
#include <vector>

namespace maps {

using Part = CMapControl::ExtraLayersPart;

namespace {

const com::ErrorSource kSource{IID_IExtraLayerManager2, u"Cartavion5.Kernel.MapControl"};

bool Empty(BSTR text) {
    return SysStringLen(text) == 0;
}

// The description of the calling thread's error info, taken out of its slot; empty without one.
std::u16string TakeErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || info == nullptr) {
        return {};
    }
    OwnedBstr description;
    if (FAILED(info->GetDescription(description.Out()))) {
        return {};
    }
    return std::u16string(com::BstrView(description.Get()));
}

// A failure of a new layer with its text in the thread's error info.
HRESULT NewLayerFailure(HRESULT hr, const std::u16string& text) {
    return com::ReportError(kSource, FAILED(hr) ? hr : E_FAIL,
                            (u"CreateNewLayer: " + text).c_str());
}

// A value of the connection text: as it is, unless it holds a separator, an equals sign, a
// quote or blanks at either end; then in double quotes with the quotes inside doubled, so that
// no value can end its keyword early and add one of its own.
std::u16string ConnectionValue(std::u16string_view value) {
    const bool plain = value.find_first_of(u";=\"'") == std::u16string_view::npos &&
                       (value.empty() || (value.front() != u' ' && value.front() != u'\t' &&
                                          value.back() != u' ' && value.back() != u'\t'));
    if (plain) {
        return std::u16string(value);
    }
    std::u16string quoted = u"\"";
    for (const char16_t c : value) {
        quoted += c;
        if (c == u'"') {
            quoted += u'"';
        }
    }
    return quoted + u"\"";
}

// The connection text of a server database. It holds the password: it goes to the presenter
// and nowhere else.
std::u16string ConnectionText(EDBType dbType, BSTR dataSource, BSTR userId, BSTR password) {
    std::u16string text = u"Provider=";
    if (dbType == dbSQL) {
        text += u"SQLOLEDB.1;";
    } else if (dbType == dbORA) {
        text += u"MSDAORA.1;";
    }
    text += u"Data Source=" + ConnectionValue(com::BstrView(dataSource)) + u";";
    text += u"User ID=" + ConnectionValue(com::BstrView(userId)) + u";";
    if (!Empty(password)) {
        text += u"Password=" + ConnectionValue(com::BstrView(password)) + u";";
    }
    return text;
}

// The layer presenters of the map presenter that answer I, in the presenter's order.
template <class I> std::vector<ComPtr<I>> Presenters(CMapPresenter& mapPresenter) {
    std::vector<ComPtr<I>> found;
    ComPtr<IEnumUnknown> presenters;
    if (FAILED(mapPresenter.EnumLayerPresenters(presenters.ReleaseAndGetAddressOf())) ||
        presenters == nullptr) {
        return found;
    }
    IUnknown* item = nullptr;
    while (presenters->Next(1, &item, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(item);
        ComPtr<I> served;
        if (SUCCEEDED(held->QueryInterface(I::kIid, served.PutVoid())) && served != nullptr) {
            found.push_back(served);
        }
    }
    return found;
}

// put_ExtraPath of the presenters that answer I until one gives a layer model.
template <class I>
bool AnyTakesPath(CMapPresenter& mapPresenter, IMapPresenter* self, BSTR path, LONG mode) {
    for (const ComPtr<I>& presenter : Presenters<I>(mapPresenter)) {
        ComPtr<ILayerModel> model;
        if (presenter->put_ExtraPath(self, path, mode, model.ReleaseAndGetAddressOf()) == S_OK &&
            model != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

IMapPresenter* Part::MapPresenter() {
    return static_cast<IMapPresenter3*>(&m_control);
}

HRESULT Part::PutExtraPath(ELayerKind lkLayer, BSTR bstrExtraPath, LONG mode, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    return com::QuietGuarded(E_FAIL, [&] {
        bool done = false;
        CMapPresenter& presenter = m_control;
        switch (lkLayer) {
        case lkAddressMonitor:
            done = AnyTakesPath<IAMPresenter>(presenter, MapPresenter(), bstrExtraPath, mode);
            break;
        case lkMapEditor:
            done = AnyTakesPath<IMEPresenter>(presenter, MapPresenter(), bstrExtraPath, mode);
            break;
        case lkCADViewer:
            done =
                AnyTakesPath<ICADViewerPresenter>(presenter, MapPresenter(), bstrExtraPath, mode);
            break;
        default:
            // Another kind asks no presenter.
            break;
        }
        *pVal = done ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT Part::InsertLayer(ELayerKind lkLayer, BSTR bstrExtraPath, VARIANT_BOOL* pVal) {
    return PutExtraPath(lkLayer, bstrExtraPath, 1, pVal);
}

HRESULT Part::RemoveLayer(ELayerKind lkLayer, BSTR bstrExtraPath, VARIANT_BOOL* pVal) {
    return PutExtraPath(lkLayer, bstrExtraPath, 0, pVal);
}

HRESULT Part::CreateAddressMonitorLayer(IAMPresenter* presenter, BSTR dbName, BSTR visibleName,
                                        std::u16string_view connection,
                                        ComPtr<ILayerModel>& model) {
    const std::u16string name(com::BstrView(dbName));
    ComPtr<IAMSchema_5_5_0_10> schema;
    if (const HRESULT made = CoCreateInstance(CLSID_AMSchema, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IAMSchema_5_5_0_10, schema.PutVoid());
        FAILED(made) || schema == nullptr) {
        return NewLayerFailure(made, u"the address monitor layer \"" + name +
                                         u"\" cannot be made: the address monitor's schema "
                                         u"class cannot be created (is its module registered?)");
    }
    OwnedBstr path(connection);
    if (const HRESULT named = schema->put_SchemaName(dbName, visibleName, path.Get());
        FAILED(named)) {
        return NewLayerFailure(
            named, u"the address monitor cannot make a layer named \"" + name + u"\" shown as \"" +
                       std::u16string(com::BstrView(visibleName)) +
                       u"\": a layer's name is 1 to 8 letters A-Z or a-z, digits or \"_\", and "
                       u"the name it is shown by 1 to 50 characters");
    }
    // The index may replace the text it is given: the text goes in and what comes back is ours.
    BSTR given = path.Release();
    const HRESULT created = schema->CreateGeoIndex(&given);
    path = OwnedBstr::Adopt(given);
    if (FAILED(created)) {
        const std::u16string reason = TakeErrorDescription();
        return NewLayerFailure(created, u"the geo index of the address monitor layer \"" + name +
                                            u"\" cannot be made" +
                                            (reason.empty() ? u"" : u": " + reason));
    }
    // The geo index names the layer's path from now on.
    const HRESULT hr =
        presenter->put_ExtraPath(MapPresenter(), path.Get(), 1, model.ReleaseAndGetAddressOf());
    if (FAILED(hr) || model == nullptr) {
        return FAILED(hr) ? hr : S_FALSE;
    }
    ComPtr<IAMGraphicalFilterManager> filters;
    if (FAILED(model->QueryInterface(IID_IAMGraphicalFilterManager, filters.PutVoid()))) {
        // A layer without filters is there all the same.
        return hr;
    }
    OwnedVariant conditions;
    conditions.Get().vt = VT_NULL;
    OwnedVariant properties;
    properties.Get().vt = VT_NULL;
    OwnedBstr standard(u"Standard");
    // The model hands back the filter's tables as defined; the control keeps neither.
    return filters->DefineFilter(standard.Get(), &conditions.Get(), &properties.Get(), 0);
}

HRESULT Part::CreateNewLayer(ELayerKind lkLayer, EDBType dbType, BSTR bstrDBName,
                             BSTR bstrVisibleName, BSTR bstrPath, BSTR bstrDataSource,
                             BSTR bstrCreateUserID, BSTR bstrCreatePassword, BSTR bstrUserID,
                             BSTR bstrPassword, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    if (Empty(bstrDBName)) {
        return S_FALSE;
    }
    if (dbType == dbCACHE && lkLayer != lkMapEditor) {
        return S_FALSE;
    }
    // The address monitor and the map editor keep a file layer in a database file, which has
    // no password: one given for it would leave a file that anyone may open, believed
    // protected.
    if (dbType == dbJET && (lkLayer == lkAddressMonitor || lkLayer == lkMapEditor) &&
        (!Empty(bstrPassword) || !Empty(bstrCreatePassword))) {
        return NewLayerFailure(E_INVALIDARG,
                               u"a password cannot protect the database file of a new layer, "
                               u"since the file database has no passwords: give none (the "
                               u"file is protected only by the rights of its folder)");
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::u16string connection(com::BstrView(bstrPath));
        if (connection.empty() && dbType != dbJET && dbType != dbCACHE && lkLayer != lkCADViewer) {
            if (Empty(bstrDataSource) || Empty(bstrUserID)) {
                return S_FALSE;
            }
            connection = ConnectionText(dbType, bstrDataSource, bstrUserID, bstrPassword);
        }
        CMapPresenter& presenters = m_control;
        ComPtr<ILayerModel> model;
        // The first presenter of the kind does the work, whatever comes of it.
        HRESULT hr = S_FALSE;
        if (lkLayer == lkAddressMonitor) {
            const auto found = Presenters<IAMPresenter>(presenters);
            if (found.empty()) {
                return S_FALSE;
            }
            hr = CreateAddressMonitorLayer(found.front().Get(), bstrDBName, bstrVisibleName,
                                           connection, model);
        } else if (lkLayer == lkMapEditor) {
            const auto found = Presenters<IMEPresenter3>(presenters);
            if (found.empty()) {
                return S_FALSE;
            }
            if (dbType == dbCACHE) {
                hr = found.front()->put_ExtraTemporaryModel(
                    MapPresenter(), bstrDBName, bstrVisibleName, 1, model.ReleaseAndGetAddressOf());
            } else {
                OwnedBstr path(connection);
                hr = found.front()->CreateNewMEModel(MapPresenter(), bstrDBName, bstrVisibleName,
                                                     path.Get(), TRUE,
                                                     model.ReleaseAndGetAddressOf());
            }
        } else if (lkLayer == lkCADViewer) {
            const auto found = Presenters<ICADViewerPresenter>(presenters);
            if (found.empty()) {
                return S_FALSE;
            }
            hr = found.front()->CreateNewLayer(MapPresenter(), bstrPath, bstrDBName,
                                               bstrVisibleName, bstrDataSource, bstrCreateUserID,
                                               bstrCreatePassword, bstrUserID, bstrPassword, dbType,
                                               model.ReleaseAndGetAddressOf());
        } else {
            return S_FALSE;
        }
        if (hr == S_OK && model != nullptr) {
            *pVal = VARIANT_TRUE;
        }
        return hr;
    });
}

} // namespace maps
