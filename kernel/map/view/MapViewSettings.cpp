// The map view's persistent settings: its keys, its layer views and interactors in each
// persistence mode, and the draw order of the layer views.

#include "common/bstr/ExtPath.h"
#include "common/settings/PropertyStore.h"
#include "kernel/map/view/MapView.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/Persist.h"

#include <algorithm>
#include <array>
#include <string>

namespace maps {

namespace {

constexpr const char16_t* kDrawPositionEnd = u"_|_";

struct ThreadPriorityWord {
    const char16_t* word;
    int priority;
};

// The paint thread priorities a settings file may name.
constexpr std::array<ThreadPriorityWord, 6> kThreadPriorities{{
    {u"IDLE", -15},
    {u"LOWEST", -2},
    {u"LOWER", -1},
    {u"NORMAL", 0},
    {u"HIGHER", 1},
    {u"HIGHEST", 2},
}};

ExtBSTR DrawPositionKey(int32_t number) {
    return ExtBSTR((u"DrawPosition" + std::u16string(ExtBSTR(number).Get())).c_str());
}

// The name of a layer view's layer model; false when it has none or it cannot be read.
bool LayerModelName(ILayerView* view, ExtBSTR& name) {
    ComPtr<ILayerModel> model;
    if (FAILED(view->QueryInterface(IID_ILayerModel, model.PutVoid()))) {
        ComPtr<ILayerViewManager> manager;
        if (FAILED(view->QueryInterface(IID_ILayerViewManager, manager.PutVoid())) ||
            FAILED(manager->get_LayerModel(model.ReleaseAndGetAddressOf())) || model == nullptr) {
            return false;
        }
    }
    OwnedBstr text;
    if (FAILED(model->get_Name(text.Out()))) {
        return false;
    }
    name = ExtBSTR(text.Get());
    return true;
}

void InitNewSubObject(IUnknown* object) {
    try {
        ComPtr<IPersistPropertyBag> bag;
        ComPtr<IPersistStorage> storage;
        if (SUCCEEDED(object->QueryInterface(IID_IPersistPropertyBag, bag.PutVoid()))) {
            bag->InitNew();
        } else if (SUCCEEDED(object->QueryInterface(IID_IPersistStorage, storage.PutVoid()))) {
            storage->InitNew(nullptr);
        }
    } catch (...) {
    }
}

} // namespace

ExtBSTR CMapView::SettingsSection() {
    return ExtBSTR(u"MapView");
}

ExtBSTR CMapView::DefaultSettingsFile() {
    if (m_mapModel == nullptr) {
        return ExtBSTR(u"");
    }
    OwnedBstr path;
    // A map without a folder has no map.ini: joined with the empty path, the name alone would
    // name whatever "map.ini" lies in the working folder.
    if (FAILED(m_mapModel->get_Path(path.Out())) || path.Get() == nullptr ||
        SysStringLen(path.Get()) == 0) {
        return ExtBSTR(u"");
    }
    ExtPath file{ExtBSTR(path.Get())};
    file.Append(ExtPath(ExtBSTR(u"map.ini")));
    return file;
}

void CMapView::SaveSettings(PropertyStore& store) {
    ULONG colour = 0;
    get_BackgndColor(&colour);
    store.WriteULong(ExtBSTR(u"State"), m_state);
    store.WriteULong(ExtBSTR(u"BackgroundColor"), colour);
    store.WriteLong(ExtBSTR(u"ZoomDelta"), m_zoomDelta);
    store.WriteLong(ExtBSTR(u"ScrollFactor"), m_scrollFactor);
    store.WriteLong(ExtBSTR(u"QuickInfoElapseTime"), m_quickInfoElapseTime);
    store.WriteByte(ExtBSTR(u"Interruptable"), m_interruptable ? 1 : 0);
    store.WriteLong(ExtBSTR(u"PaintQuality"), m_paintQuality);
    store.WriteLong(ExtBSTR(u"PrintMode"), m_printMode);
    store.WriteByte(ExtBSTR(u"UseCopyRightStripe"), m_stripeTransparent ? 1 : 0);
    store.WriteLong(ExtBSTR(u"Refreshrate"), m_refreshRate);
    store.WriteLong(ExtBSTR(u"LeftMouseButtonAction"), m_leftMouseButtonAction);
    store.WriteLong(ExtBSTR(u"PrintColorMode"), m_printColorMode);
    store.WriteLong(ExtBSTR(u"AnimationMode"), m_animationMode);
    store.WriteLong(ExtBSTR(u"AnimationDuration"), m_animationDuration);
    store.WriteDouble(ExtBSTR(u"MaximalPixelsPerUnit"), m_maxPixelsPerUnit);
    store.WriteRect(ExtBSTR(u"LogicalRect"), m_logicalRect.left, m_logicalRect.top,
                    m_logicalRect.right, m_logicalRect.bottom);
    store.WriteDouble(ExtBSTR(u"RotationAngle"), m_rotationAngle);
    store.WriteLong(ExtBSTR(u"HistorySteps"), m_history.Capacity());

    SaveSubObjects(store);

    int32_t number = 0;
    for (const auto& view : LayerViews()) {
        ExtBSTR name;
        if (LayerModelName(view.Get(), name)) {
            store.WriteString(DrawPositionKey(number), name);
            ++number;
        }
    }
    store.WriteString(DrawPositionKey(number), ExtBSTR(kDrawPositionEnd));
}

void CMapView::SaveSubObjects(PropertyStore& store) {
    const auto views = LayerViews();
    const auto interactors = Interactors();
    switch (store.Mode()) {
    case PropertyStore::modeStorage:
        for (const auto& view : views) {
            ExtBSTR name;
            ComPtr<IPersistStorage> persist;
            ComPtr<IStorage> child;
            if (SUCCEEDED(view->QueryInterface(IID_IPersistStorage, persist.PutVoid())) &&
                LayerModelName(view.Get(), name) &&
                SUCCEEDED(PropertyStore::CreateSubStorage(store.GetStorage().Get(), name,
                                                          child.ReleaseAndGetAddressOf()))) {
                persist->Save(child.Get(), store.SameAsLoad());
                child->Commit(0);
            }
        }
        for (const auto& interactor : interactors) {
            ComPtr<IPersistStorage> persist;
            if (SUCCEEDED(interactor->QueryInterface(IID_IPersistStorage, persist.PutVoid()))) {
                persist->Save(store.GetStorage().Get(), store.SameAsLoad());
            }
        }
        break;
    case PropertyStore::modeFile:
        for (const auto& object : views) {
            ComPtr<IPersistFile> file;
            if (SUCCEEDED(object->QueryInterface(IID_IPersistFile, file.PutVoid()))) {
                file->Save(store.FilePath().Get(), FALSE);
            }
        }
        for (const auto& object : interactors) {
            ComPtr<IPersistFile> file;
            if (SUCCEEDED(object->QueryInterface(IID_IPersistFile, file.PutVoid()))) {
                file->Save(store.FilePath().Get(), FALSE);
            }
        }
        break;
    case PropertyStore::modeStream:
    case PropertyStore::modePropertyBag:
        for (const auto& view : views) {
            ExtBSTR name;
            if (LayerModelName(view.Get(), name)) {
                store.SaveObject(name, view.Get());
            }
        }
        for (const auto& interactor : interactors) {
            store.SaveObject(ExtBSTR(u"MapInteractor"), interactor.Get());
        }
        break;
    default:
        break;
    }
}

void CMapView::LoadSettings(PropertyStore& store) {
    const auto state = static_cast<uint32_t>(store.ReadLong(ExtBSTR(u"State"), 15));
    for (const EMapState flag : {msZOOMABLE, msSCROLLABLE, msSHOWQUICKINFO, msDRAWBYCATEGORY}) {
        put_State(flag, (state & static_cast<uint32_t>(flag)) != 0 ? TRUE : FALSE);
    }
    put_BackgndColor(static_cast<ULONG>(store.ReadLong(ExtBSTR(u"BackgroundColor"), 0xC0FFFF)));
    put_ZoomDelta(store.ReadLong(ExtBSTR(u"ZoomDelta"), 10));
    put_ScrollFactor(store.ReadLong(ExtBSTR(u"ScrollFactor"), 50));
    m_quickInfoElapseTime = std::max(store.ReadLong(ExtBSTR(u"QuickInfoElapseTime"), 300), 0);
    put_Interruptable(store.ReadByte(ExtBSTR(u"Interruptable"), 1) != 0 ? TRUE : FALSE);
    put_PaintQuality(static_cast<EPaintQuality>(store.ReadLong(ExtBSTR(u"PaintQuality"), 2)));
    put_PrintMode(static_cast<EPrintMode>(store.ReadLong(ExtBSTR(u"PrintMode"), 0)));
    put_StripeTransparent(store.ReadByte(ExtBSTR(u"UseCopyRightStripe"), 1) != 0 ? TRUE : FALSE);
    put_RefreshRate(store.ReadLong(ExtBSTR(u"Refreshrate"), 500));
    put_LeftMouseButtonAction(
        static_cast<ELeftMouseButtonAction>(store.ReadLong(ExtBSTR(u"LeftMouseButtonAction"), 1)));
    put_PrintColorMode(static_cast<EPrintColorMode>(store.ReadLong(ExtBSTR(u"PrintColorMode"), 2)));
    m_animationMode = store.ReadLong(ExtBSTR(u"AnimationMode"), 2);
    m_animationDuration = store.ReadLong(ExtBSTR(u"AnimationDuration"), 1000);

    // The word sets the running paint thread's priority. It is not kept: loaded while no paint
    // thread runs it has no thread to set, and every paint thread starts at the normal priority.
    ExtBSTR priorityWord(u"");
    store.ReadString(ExtBSTR(u"PaintThreadPriority"), priorityWord);
    const ExtBSTR upper = priorityWord.ToUpper();
    for (const auto& entry : kThreadPriorities) {
        if (upper == entry.word) {
            SetPaintThreadPriority(entry.priority);
        }
    }

    put_MaxPixelsPerUnit(store.ReadDouble(ExtBSTR(u"MaximalPixelsPerUnit"), 5.0));
    RECT total = kNoSection;
    if (m_mapModel != nullptr) {
        m_mapModel->get_TotalRect(&total);
    }
    store.ReadRect(ExtBSTR(u"TotalRect"), total);
    put_TotalRect(total);
    RECT logical = total;
    store.ReadRect(ExtBSTR(u"LogicalRect"), logical);
    put_LogicalRect(logical, navCHANGE);
    put_RotationAngle(store.ReadDouble(ExtBSTR(u"RotationAngle"), 0.0), navCHANGE);
    put_HistorySteps(store.ReadLong(ExtBSTR(u"HistorySteps"), NavigationHistory::kDefaultCapacity));
    m_checkedBannerPixels = store.ReadLong(ExtBSTR(u"CheckedBannerPixels"), m_checkedBannerPixels);
    m_maxBannerPixels = store.ReadLong(ExtBSTR(u"MaxBannerPixels"), m_maxBannerPixels);
    m_checkedBannerPixels = std::min(m_checkedBannerPixels, m_maxBannerPixels);

    LoadSubObjects(store);
    RestoreDrawPositions(store);
}

void CMapView::LoadSubObjects(PropertyStore& store) {
    const auto views = LayerViews();
    const auto interactors = Interactors();
    switch (store.Mode()) {
    case PropertyStore::modeDefaultFile:
        for (const auto& view : views) {
            InitNewSubObject(view.Get());
        }
        for (const auto& interactor : interactors) {
            InitNewSubObject(interactor.Get());
        }
        break;
    case PropertyStore::modeStorage:
        for (const auto& view : views) {
            ExtBSTR name;
            ComPtr<IPersistStorage> persist;
            ComPtr<IStorage> child;
            if (SUCCEEDED(view->QueryInterface(IID_IPersistStorage, persist.PutVoid())) &&
                LayerModelName(view.Get(), name) &&
                SUCCEEDED(PropertyStore::OpenSubStorage(store.GetStorage().Get(), name,
                                                        child.ReleaseAndGetAddressOf()))) {
                persist->Load(child.Get());
            }
        }
        for (const auto& interactor : interactors) {
            ComPtr<IPersistStorage> persist;
            if (SUCCEEDED(interactor->QueryInterface(IID_IPersistStorage, persist.PutVoid()))) {
                persist->Load(store.GetStorage().Get());
            }
        }
        break;
    case PropertyStore::modeFile:
        for (const auto& object : views) {
            ComPtr<IPersistFile> file;
            if (SUCCEEDED(object->QueryInterface(IID_IPersistFile, file.PutVoid()))) {
                file->Load(store.FilePath().Get(), 0);
            }
        }
        for (const auto& object : interactors) {
            ComPtr<IPersistFile> file;
            if (SUCCEEDED(object->QueryInterface(IID_IPersistFile, file.PutVoid()))) {
                file->Load(store.FilePath().Get(), 0);
            }
        }
        break;
    case PropertyStore::modeStream:
    case PropertyStore::modePropertyBag:
        for (const auto& view : views) {
            ExtBSTR name;
            if (LayerModelName(view.Get(), name)) {
                store.LoadObject(name, view.Get());
            }
        }
        for (const auto& interactor : interactors) {
            store.LoadObject(ExtBSTR(u"MapInteractor"), interactor.Get());
        }
        break;
    default:
        break;
    }
}

void CMapView::RestoreDrawPositions(PropertyStore& store) {
    std::vector<ComPtr<ILayerView>> pending = LayerViews();
    LONG position = -1;
    for (int32_t number = 0;; ++number) {
        ExtBSTR value(kDrawPositionEnd);
        store.ReadString(DrawPositionKey(number), value);
        if (value == kDrawPositionEnd) {
            break;
        }
        try {
            const ExtBSTR wanted = value.ToUpper();
            for (auto view = pending.begin(); view != pending.end(); ++view) {
                ExtBSTR name;
                if (LayerModelName(view->Get(), name) && name.ToUpper() == wanted) {
                    ++position;
                    MoveLayerViewTo(view->Get(), position);
                    pending.erase(view);
                    break;
                }
            }
        } catch (...) {
            // One unreadable entry does not stop the others.
        }
    }
    for (const auto& view : pending) {
        std::lock_guard lock(m_layerViewLock);
        ULONG priority = 0;
        if (FAILED(view->get_Priority(0, &priority))) {
            priority = 0;
        }
        const size_t index = LayerInsertIndex(priority & 0xFFFFU, view.Get());
        MoveLayerView(view.Get(), static_cast<LONG>(index));
    }
}

} // namespace maps
