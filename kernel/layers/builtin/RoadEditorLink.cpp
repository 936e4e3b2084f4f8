/*
 * Links the street model to a road editor object, either handed in by PutNetState or created by
 * Enable. Enable gives the editor the data access manager and the map model; for an object it
 * creates, it also names the database, taken from a settings file in the map's folder or else a
 * default file there. Unlinking empties the editor's table path. Failures in the enabling calls
 * are reported with the editor's own error text where it left one.
 */
#include "kernel/layers/builtin/RoadEditorLink.h"

#include "common/os/PlatformWrappers.h"
#include "common/text/WideString.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/profile/ProfileStrings.h"

#include <array>

namespace builtinlayers {

namespace {

// A longer connection text is cut to this many characters; the buffer has one more for the NUL.
constexpr DWORD kConnectionChars = 1000;

// A road-editor call that failed: its own error text becomes the street model's, E_ABORT.
HRESULT RoadEditorFailure() noexcept {
    std::u16string text;
    IErrorInfo* info = nullptr;
    // GetErrorInfo takes the thread's error object and clears it, so the text can be fetched just
    // once. With none set it answers S_FALSE, which is a success code, hence the exact test for
    // S_OK.
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        OwnedBstr description;
        if (SUCCEEDED(info->GetDescription(description.Out())) && description.Get() != nullptr) {
            text.assign(description.Get(), SysStringLen(description.Get()));
        }
        info->Release();
    }
    if (text.empty()) {
        text = u"The road editor could not be linked";
    }
    return ReportErrorInfo(E_ABORT, IID_IStreetModel, u"StreetModel", text.c_str());
}

// Hands the data access manager and the map model to the road editor.
HRESULT HandOver(INetState* netState, intptr_t manager, IUnknown* mapModel) noexcept {
    ComPtr<_ICvn5NetState> internal;
    if (FAILED(netState->QueryInterface(IID__ICvn5NetState, internal.PutVoid())) || !internal) {
        return E_NOINTERFACE;
    }
    HRESULT hr = internal->put_DataAccessManager(manager);
    if (SUCCEEDED(hr)) {
        hr = internal->put_MapModel(mapModel);
    }
    return hr;
}

} // namespace

// "c:\maps\town.dat" gives "C:\MAPS\". The trailing separator matters, because Enable appends file
// names directly. A bare file name gives an empty text, which Enable refuses when it has to create
// the editor.
std::u16string RoadEditorLink::LayerFolder(const std::u16string& modelPath) {
    WideString drive;
    WideString directory;
    WideString fileName;
    WideString extension;
    SplitPath(WideString(modelPath.c_str()), drive, directory, fileName, extension);
    drive.MakeUpper();
    directory.MakeUpper();
    return std::u16string(drive.CStr()) + directory.CStr();
}

HRESULT RoadEditorLink::GetNetState(INetState** out) const noexcept {
    return m_netState.CopyTo(out);
}

// Only the table path is emptied; the pointer stays set, and a caller that wants to let go of the
// editor resets it afterwards.
HRESULT RoadEditorLink::Unlink() noexcept {
    if (!m_netState) {
        return S_OK;
    }
    OwnedBstr empty = OwnedBstr::Adopt(SysAllocString(u""));
    const HRESULT hr = m_netState->put_TablePath(empty.Get());
    return hr;
}

// The old editor is unlinked before the new one is examined. An object without INetState leaves no
// editor linked and still answers S_OK; only null is refused, and then the old link stays. The
// enabled flag is not touched.
HRESULT RoadEditorLink::PutNetState(IUnknown* netState) noexcept {
    if (netState == nullptr) {
        return E_INVALIDARG;
    }
    Unlink();
    ComPtr<INetState> next;
    if (FAILED(netState->QueryInterface(IID_INetState, next.PutVoid()))) {
        next.Reset();
    }
    m_netState = next;
    return S_OK;
}

HRESULT RoadEditorLink::Enable(bool enable, const std::u16string& modelPath, intptr_t manager,
                               IUnknown* mapModel) noexcept {
    // Building the path strings can throw, and an exception leaving this noexcept method would end
    // the process; the guard is given E_FAIL for that case.
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!enable) {
            Unlink();
            m_netState.Reset();
            m_enabled = false;
            return S_OK;
        }
        // An editor already present gets only the manager and the map model. Its database is left
        // alone, so neither the map folder nor the settings file is needed on this path.
        if (m_netState) {
            if (FAILED(HandOver(m_netState.Get(), manager, mapModel))) {
                return RoadEditorFailure();
            }
            m_enabled = true;
            return S_OK;
        }
        // Without a folder the settings file and the database would be looked up in whatever
        // the working folder is: the road editor would edit a database of no map.
        const std::u16string folder = LayerFolder(modelPath);
        if (folder.empty()) {
            return ReportErrorInfo(E_ABORT, IID_IStreetModel, u"StreetModel",
                                   u"The street model has no map folder for the road editor");
        }
        if (FAILED(CoCreateInstance(CLSID_NetState, nullptr, CLSCTX_ALL, IID_INetState,
                                    m_netState.PutVoid())) ||
            !m_netState) {
            m_netState.Reset();
            return RoadEditorFailure();
        }
        if (FAILED(HandOver(m_netState.Get(), manager, mapModel))) {
            return RoadEditorFailure();
        }
        const std::u16string ini = folder + u"RoadEditor.ini";
        std::array<char16_t, kConnectionChars + 1> value{};
        // A missing file, section or key yields the empty default, and the empty first character
        // then selects RoadEditor.mdb in the same folder.
        GetPrivateProfileStringW(u"Database", u"DB", u"", value.data(),
                                 static_cast<DWORD>(value.size()), ini.c_str());
        HRESULT hr = S_OK;
        if (value[0] != 0) {
            OwnedVariant connection;
            connection.Get().vt = VT_BSTR;
            connection.Get().bstrVal = SysAllocString(value.data());
            // The VARIANT holds its own copy of the text by now, so the buffer can be wiped before
            // the call.
            value.fill(0);
            hr = connection.Get().bstrVal == nullptr ? E_OUTOFMEMORY
                                                     : m_netState->put_Connection(connection.Get());
        } else {
            OwnedBstr path = OwnedBstr::Adopt(SysAllocString((folder + u"RoadEditor.mdb").c_str()));
            hr = path.Get() == nullptr ? E_OUTOFMEMORY : m_netState->put_TablePath(path.Get());
        }
        if (FAILED(hr)) {
            return RoadEditorFailure();
        }
        // Reached only when the handover and the database setting both succeeded.
        m_enabled = true;
        return S_OK;
    });
}

} // namespace builtinlayers
