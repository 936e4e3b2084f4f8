#include "kernel/layers/LayerModel.h"

#include "common/bstr/ExtPath.h"
#include "common/component/ObjectLifetime.h"
#include "common/settings/IniCache.h"
#include "common/settings/MultiLanguageText.h"
#include "common/sync/SyncObject.h"
#include "kernel/layers/EnumUnknown.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/Variant.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"

#include <algorithm>
#include <vector>

namespace layers {
namespace {

const com::ErrorSource kSource{IID_ILayerModel, u"CLayerModel", E_FAIL};
constexpr const char* kCountedName = "CLayerModel";
constexpr int32_t kByteMax = 255;

// A copy of text for an out-parameter: null for an empty text.
BSTR CopyOut(const ExtBSTR& text) {
    if (text.Length() == 0) {
        return nullptr;
    }
    BSTR copy = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

// The model's mutex for one operation. The message-pumping wait ends on a WM_QUIT without the
// mutex; the operation cannot go on without it, so the wait goes on and the quit is posted again
// once the mutex is given back, for the thread's own loop to see.
class ModelLock {
public:
    explicit ModelLock(CSyncMutex& mutex) : m_mutex(mutex) {
        const HANDLE handle = mutex.Handle();
        for (;;) {
            sync_detail::QuitSeen quit;
            const DWORD result = sync_detail::PumpingWait(mutex.HandleCount(), &handle,
                                                          mutex.OwnerThread(), INFINITE, &quit);
            if (quit.seen) {
                m_quit = quit;
            }
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) {
                m_held = true;
                return;
            }
            if (result != WAIT_TIMEOUT) {
                return; // failed: not held
            }
        }
    }
    ModelLock(const ModelLock&) = delete;
    ModelLock& operator=(const ModelLock&) = delete;
    ~ModelLock() {
        if (m_held) {
            m_mutex.Release();
        }
        if (m_quit.seen) {
            PostQuitMessage(m_quit.exitCode);
        }
    }
    bool Held() const noexcept { return m_held; }

private:
    CSyncMutex& m_mutex;
    bool m_held = false;
    sync_detail::QuitSeen m_quit;
};

bool SameObject(IUnknown* first, IUnknown* second) {
    if (first == nullptr || second == nullptr) {
        return first == second;
    }
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    first->QueryInterface(IID_IUnknown, a.PutVoid());
    second->QueryInterface(IID_IUnknown, b.PutVoid());
    return a.Get() == b.Get();
}

} // namespace

struct LayerModelCore::State {
    explicit State(const CLSID* id) : classId(id) {}
    const CLSID* classId;
    ExtPath path;
    ExtPath name;
    ExtBSTR visibleName;
    ExtBSTR iniSection;
    ComPtr<ILayerPresenter> presenter;
    std::vector<ComPtr<ILayerView>> views;
    CSyncMutex mutex{FALSE};
    MultiLanguageText languageNames;
    ExtBSTR iniPath;
    IniCache ini;
};

LayerModelCore::LayerModelCore(const CLSID* classId) : m_state(std::make_unique<State>(classId)) {
    CountObjectLifetime(kCountedName, true);
}

LayerModelCore::~LayerModelCore() {
    CountObjectLifetime(kCountedName, false);
}

HRESULT LayerModelCore::GetClassID(CLSID* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = *m_state->classId;
    return S_OK;
}

HRESULT LayerModelCore::GetPath(BSTR* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        *out = CopyOut(m_state->path);
        return m_state->path.Length() == 0 ? S_FALSE : S_OK;
    });
}

HRESULT LayerModelCore::PutPath(ILayerModel2& self, BSTR path, const ExtBSTR& (*iniPath)(void*),
                                const ExtBSTR& (*iniSection)(void*), void* model) {
    return com::Guarded(kSource, [&] {
        const ExtBSTR wanted(path);
        if (wanted == m_state->path) {
            return S_FALSE;
        }
        m_state->path = wanted;
        m_state->path.Split();
        const ExtBSTR file = iniPath(model);
        const ExtBSTR section = iniSection(model);
        if (m_state->path.Length() > 0) {
            ExtBSTR visible;
            if (m_state->ini.ReadString(file, section, u"VisibleName", visible)) {
                visible.Trim();
            } else {
                visible = ExtBSTR::Empty();
            }
            self.put_VisibleName(visible.Get());
        }
        m_state->languageNames.LoadFromCache(m_state->ini, file, section, u"VisibleName",
                                             ExtBSTR::Empty());
        return S_OK;
    });
}

HRESULT LayerModelCore::GetVisibleName(ILayerModel2& self, BSTR* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (m_state->visibleName.Length() == 0) {
        return self.get_Name(out);
    }
    return com::Guarded(kSource, [&] {
        *out = CopyOut(m_state->visibleName);
        return S_OK;
    });
}

HRESULT LayerModelCore::PutVisibleName(BSTR name) {
    return com::Guarded(kSource, [&] {
        ExtBSTR trimmed(name);
        trimmed.Trim();
        if (trimmed == m_state->visibleName) {
            return S_FALSE;
        }
        m_state->visibleName = trimmed;
        return S_OK;
    });
}

HRESULT LayerModelCore::GetName(BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        if (m_state->name.Length() == 0) {
            m_state->name = m_state->path.GetFileName(false);
        }
        *out = CopyOut(m_state->name);
        return m_state->name.Length() == 0 ? S_FALSE : S_OK;
    });
}

HRESULT LayerModelCore::GetVisibleNameExt(ILayerModel2& self, USHORT languageID, BSTR* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        const ExtBSTR text = m_state->languageNames.GetText(languageID);
        if (text.Length() == 0) {
            return self.get_VisibleName(out);
        }
        *out = CopyOut(text);
        return S_OK;
    });
}

HRESULT LayerModelCore::InsertLayerView(ILayerModel2& self, ILayerView* view) {
    if (view == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        ModelLock lock(m_state->mutex);
        if (!lock.Held()) {
            return E_FAIL;
        }
        auto& views = m_state->views;
        if (std::any_of(views.begin(), views.end(),
                        [&](const ComPtr<ILayerView>& listed) { return listed.Get() == view; })) {
            return E_INVALIDARG;
        }
        ComPtr<ILayerViewManager> manager;
        if (SUCCEEDED(view->QueryInterface(IID_ILayerViewManager, manager.PutVoid())) && manager) {
            if (FAILED(manager->put_LayerModel(&self))) {
                return E_ABORT;
            }
        }
        views.emplace_back(view);
        return S_OK;
    });
}

HRESULT LayerModelCore::RemoveLayerView(ILayerView* view) {
    if (view == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        ModelLock lock(m_state->mutex);
        if (!lock.Held()) {
            return E_FAIL;
        }
        auto& views = m_state->views;
        const auto found =
            std::find_if(views.begin(), views.end(), [&](const ComPtr<ILayerView>& listed) {
                return SameObject(listed.Get(), view);
            });
        if (found == views.end()) {
            return E_INVALIDARG;
        }
        ComPtr<ILayerViewManager> manager;
        if (SUCCEEDED(view->QueryInterface(IID_ILayerViewManager, manager.PutVoid())) && manager) {
            manager->put_LayerModel(nullptr);
        }
        // The listed pointer holds the reference; dropping the entry gives it back.
        views.erase(found);
        return S_OK;
    });
}

HRESULT LayerModelCore::EnumLayerViews(IEnumUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        ModelLock lock(m_state->mutex);
        if (!lock.Held()) {
            return E_FAIL;
        }
        return MakeEnumSnapshot(m_state->views, out);
    });
}

HRESULT LayerModelCore::GetLayerPresenter(ILayerPresenter** out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<ILayerPresenter>(m_state->presenter).Detach();
    return S_OK;
}

HRESULT LayerModelCore::PutLayerPresenter(ILayerPresenter* presenter) {
    m_state->presenter = ComPtr<ILayerPresenter>(presenter);
    return S_OK;
}

HRESULT LayerModelCore::Read(const ExtBSTR& iniPath, const ExtBSTR& section, LPCOLESTR name,
                             VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kSource, [&] {
        const ExtBSTR key(name);
        IniCache& ini = m_state->ini;
        switch (value->vt) {
        case VT_I4:
            value->lVal = ini.ReadInt(iniPath, section, key, value->lVal);
            break;
        case VT_R8:
            value->dblVal = ini.ReadDouble(iniPath, section, key, value->dblVal);
            break;
        case VT_BSTR: {
            ExtBSTR text;
            if (ini.ReadString(iniPath, section, key, text)) {
                text.Trim();
                BSTR copy = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
                if (copy == nullptr) {
                    throw std::bad_alloc();
                }
                // The caller handed its default over with the value; the text read is its.
                SysFreeString(value->bstrVal);
                value->bstrVal = copy;
            }
            break;
        }
        case VT_BOOL:
            value->boolVal = ini.ReadBool(iniPath, section, key, value->boolVal != 0)
                                 ? VARIANT_TRUE
                                 : VARIANT_FALSE;
            break;
        case VT_UI1:
            value->bVal = static_cast<BYTE>(
                std::clamp<int32_t>(ini.ReadInt(iniPath, section, key, value->bVal), 0, kByteMax));
            break;
        default:
            break;
        }
        return S_OK;
    });
}

const ExtBSTR& LayerModelCore::IniPath() {
    ExtBSTR& kept = m_state->iniPath;
    if (kept.Length() == 0) {
        ExtBSTR text(m_state->path);
        text.Replace(u"/", u"\\");
        const int32_t dot = text.FindChar(u'.', false);
        const int32_t slash = text.FindChar(u'\\', false);
        if (dot >= 0 && dot > slash) {
            text.KeepLeft(dot);
        }
        text.Append(ExtBSTR(u".ini"));
        kept = text;
    }
    return kept;
}

const ExtBSTR& LayerModelCore::IniSection(ILayerModel2& self) {
    ExtBSTR& kept = m_state->iniSection;
    if (kept.Length() == 0) {
        OwnedBstr name;
        self.get_Name(name.Out());
        kept = ExtBSTR(name.Get());
    }
    return kept;
}

} // namespace layers
