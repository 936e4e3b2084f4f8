// The street view's painting: the render-settings sync, the paint preparation with its
// priorities, the street passes per priority, the selected segments with their pins, and the
// road-attribute display (sign bitmaps, callbacks, road-editor state and tiles).
//
// Each view remembers the last update rectangle whose road-attribute tiles it collected, and
// hands the tiles to its own renderer: one rectangle remembered for the whole process would
// have a second map view showing the same rectangle skip the collection, and its renderer
// would draw no road attributes. While the road editor is linked, every preparation collects
// afresh, as its layers may have changed under an unmoved rectangle.

#include "common/bstr/ExtBSTR.h"
#include "common/draw/GdiBitmap.h"
#include "common/log/LogClient.h"
#include "common/module/ModuleGlobals.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "kernel/layers/builtin/SelectedSegments.h"
#include "kernel/layers/streetview/MapRoadAttributes.h"
#include "kernel/layers/streetview/StreetView.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/base/Utf.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace streetview {
namespace {

// The threshold written for a level or sign type that is switched on; its counterpart for one that
// is switched off is 0.0. ApplyRenderConfiguration writes one of the two for streets, street names
// and signs, so the scale decision is already made before the value reaches the configuration.
constexpr double kAlways = 9999.0;
// Magenta, the colour treated as see-through when the pins are loaded and drawn. Red and blue are
// equal, so the number reads the same in RGB and in BGR byte order.
constexpr uint32_t kPinTransparent = 0xFF00FF;
// Drawn with R2_MASKNOTPEN, which keeps the screen bits that the pen does not have. White 0xFFFFFF
// becomes 0xBFBFBF, so the street stays readable under the selection, and crossing segments do not
// darken a pixel twice because the bit is already cleared.
constexpr COLORREF kSelectionColour = 0x404040;
// Toll and closure styles whose display needs every tile of the view.
constexpr int32_t kTotalDisplayCodes[] = {esacHasTollPKW, esacHasTollLKW, esacIsBlockedForPKW,
                                          esacIsBlockedForLKW};

// The fixed signs of the road-attribute display, in registration order.
const char16_t* const kFixedSigns[] = {u"../CLOSED.bmp", u"../ARROWDIR1.bmp", u"../ARROWDIR2.bmp",
                                       u"../EMPTY.bmp"};
// Kept out of kFixedSigns because CollectTiles registers it on demand, once a road editor is
// linked and locked.
constexpr const char16_t* kChangedSign = u"../CHANGED.bmp";

// The sign bitmaps of the styles, registered after the fixed signs in this order.
struct StyleSign {
    // Each file is registered once per code, so a row with two codes makes two calls to
    // RegisterSignBitmap, and each style stores the index its own call returned.
    const char16_t* file;
    int16_t codes[10];
    // The number of codes in use. Unused entries of the array are zero-initialised, so this count,
    // not a marker value, ends the loop; it must not exceed the ten entries of the array.
    int count;
};
const StyleSign kStyleSigns[] = {
    {u"../CLOSEDCAR.bmp", {esacIsBlockedForPKW}, 1},
    {u"../CLOSEDVAN.bmp", {esacIsBlockedForLKW}, 1},
    {u"../CLOSEDH2O.bmp", {esacIsBlockedForHazardousToWaters}, 1},
    {u"../CLOSEDHZRDGOODS.bmp", {esacIsBlockedForHazardousGoods}, 1},
    {u"../CLOSED28T.bmp", {esacIsBlockedForHeavyLoad}, 1},
    {u"../EXPLOSIVES.bmp", {esacIsBlockedForCombustibles}, 1},
    {u"../CLOSEDAXLEWEIGHT.bmp", {esacMaxAxleLoad, esacMaxAxleLoadDir}, 2},
    {u"../CLOSEDHEIGHT.bmp", {esacMaxHeight, esacMaxHeightDir}, 2},
    {u"../CLOSEDWEIGHT.bmp", {esacMaxWeight, esacMaxWeightDir}, 2},
    {u"../CLOSEDWIDTH.bmp", {esacMaxWidth, esacMaxWidthDir}, 2},
    {u"../CLOSEDLENGTH.bmp", {esacMaxLength, esacMaxLengthDir}, 2},
    {u"../CLOSEDTRAILER.bmp", {esacHasMalusForTrailer}, 1},
    {u"../RESIDENTSONLY.bmp",
     {esacHasMalusForResidentialTrucks, esacHasMalusForDeliveryTrucks, esacHasMalusForPublicTrucks},
     3},
    {u"../CLOSEDMULTIPLE.bmp", {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}, 10},
};

// Thrown when the bitmap collection refuses a sign. It derives from com::SystemError, which is
// what OnInitPaint catches, so a sign missing during paint preparation does not stop the other
// street passes from being listed.
class SignBitmapError : public com::SystemError {
public:
    SignBitmapError() : com::SystemError(E_FAIL, "Failed to find screen bitmap") {}
    explicit SignBitmapError(const std::string& why)
        : com::SystemError(E_FAIL, "Failed to find screen bitmap: " + why) {}
};

// The module whose resources hold the built-in signs, for as long as the object lives: the one
// the drawing code was given (a test's sign module), else the kernel module that holds this
// code, on a reference of its own (the kernel may have been loaded without a module handle),
// or the program itself (null) when the code is linked into it.
class SignModule {
public:
    SignModule() : m_given(GdiBitmap::ResourceModule()) {
        // The address of a static inside this code identifies the module that contains it,
        // whatever file name that module was loaded under.
        static const char anchor = 0;
        const std::string own = platform::fs::ModuleFileNameOf(&anchor);
        // The module is loaded only if no module was given and this code lives outside the program
        // file. Loading a module that is already in the process adds a reference to it, which
        // m_own holds until this object is destroyed.
        if (m_given == nullptr && !own.empty() && own != platform::fs::ProcessFileName()) {
            m_own =
                platform::dynlib::Library(LoadLibraryW(platform::base::Utf8ToUtf16(own).c_str()));
            if (m_own.Handle() == nullptr) {
                m_failure = own + ": cannot be loaded" +
                            (GetLastError() == ERROR_TOO_MANY_OPEN_FILES
                                 ? std::string(": too many open files")
                                 : std::string());
            }
        }
    }
    // Null has two sources: the code is part of the program itself, or the load failed. Failure()
    // tells them apart.
    HMODULE Handle() const { return m_given != nullptr ? m_given : m_own.Handle(); }
    // Why the kernel module holding the signs could not be loaded; empty when it was.
    const std::string& Failure() const { return m_failure; }

private:
    HMODULE m_given;
    platform::dynlib::Library m_own;
    std::string m_failure;
};

// A sign file named relative to the kernel module's folder ("../NAME.bmp" lies beside the
// module's folder), so that no file of the host's working folder replaces a built-in sign.
std::u16string ResolveSignFile(const std::u16string& file, HMODULE module) {
    // A name that starts with a slash or backslash is used unchanged; the built-in names start
    // with "../" and so take the path below.
    const bool absolute = !file.empty() && (file[0] == u'/' || file[0] == u'\\');
    if (absolute) {
        return file;
    }
    char16_t path[4096] = {};
    const DWORD length = GetModuleFileNameW(module, path, 4096);
    // Zero means the call failed, and a length equal to the buffer size means the path was cut
    // off. Neither gives a usable folder.
    if (length == 0 || length >= 4096) {
        return u"/nonexistent/" + file; // no folder: only the resource can serve
    }
    std::u16string folder(path, length);
    const size_t slash = folder.find_last_of(u"/\\");
    // Cuts the module's file name but keeps the separator, so "C:\Map\bin\kernel.dll" with
    // "../CLOSED.bmp" gives "C:\Map\bin\../CLOSED.bmp", which is the file in C:\Map.
    folder.resize(slash == std::u16string::npos ? 0 : slash + 1);
    return folder + file;
}

// Returns the index of the bitmap in the collection; callers treat a negative value as failure.
// The entry points into the resolved string, so that string has to stay alive until AddBitmap
// returns.
int32_t AddSign(BitmapCollection& collection, const std::u16string& file, HMODULE module) {
    const std::u16string resolved = ResolveSignFile(file, module);
    const BitmapEntry entry{resolved.c_str(), module};
    return collection.AddBitmap(&entry);
}

} // namespace
} // namespace streetview

using namespace streetview;

// ---- Sign bitmaps ----

HRESULT CStreetView::RegisterSignBitmap(int32_t code, const std::u16string& file, int32_t module) {
    CRenderConfiguration* configuration = RenderConfiguration();
    BitmapCollection* collection =
        configuration != nullptr ? configuration->GetBitmapCollection() : nullptr;
    // Without a ready display or a collection, the call succeeds and changes nothing.
    // SetUpRoadAttributes therefore has to set m_roadAttributesReady before it registers the style
    // signs, or each of those calls would be skipped without an error.
    if (!m_roadAttributesReady || collection == nullptr || file.empty()) {
        return S_OK;
    }
    SegmentAttributeStyle& style = m_symbols.Style(code);
    // The old bitmap is dropped before the new one is added. If adding fails and the exception
    // leaves this method, the style has no bitmap rather than one that no longer matches its file.
    style.bitmapIndex = -1;
    style.screenBitmapFile.clear();
    const SignModule kernel;
    // A module of 0 selects the kernel's sign module. The style stores the 0 as passed, not the
    // handle found here, because that handle is only backed by the local SignModule.
    HMODULE handle =
        module != 0 ? reinterpret_cast<HMODULE>(static_cast<intptr_t>(module)) : kernel.Handle();
    const int32_t index = AddSign(*collection, file, handle);
    if (index < 0) {
        throw SignBitmapError();
    }
    style.bitmapIndex = index;
    style.screenBitmapFile = file;
    style.bitmapModule = module;
    return S_OK;
}

// Walks from the map view to its model, then to the presenter, and opens the services with the
// presenter's data access manager and the model's path. Any missing link in that chain gives null,
// which SetUpRoadAttributes takes as "not yet": it returns without an error and tries again at the
// next preparation.
std::unique_ptr<IRoadAttributeSource> CStreetView::OpenMapRoadAttributes() {
    // The map model bound to the map view names the folder; its presenter (the model itself,
    // or the one its manager names) lends the data access manager.
    ComPtr<IMapViewManager> viewManager;
    ComPtr<IMapModel> model;
    if (!MapView() ||
        FAILED(MapView()->QueryInterface(IID_IMapViewManager, viewManager.PutVoid())) ||
        !viewManager || FAILED(viewManager->get_MapModel(model.ReleaseAndGetAddressOf())) ||
        !model) {
        return nullptr;
    }
    ComPtr<IMapPresenter> presenter;
    if (FAILED(model->QueryInterface(IID_IMapPresenter, presenter.PutVoid())) || !presenter) {
        ComPtr<IMapModelManager> modelManager;
        if (FAILED(model->QueryInterface(IID_IMapModelManager, modelManager.PutVoid())) ||
            !modelManager ||
            FAILED(modelManager->get_MapPresenter(presenter.ReleaseAndGetAddressOf()))) {
            return nullptr;
        }
    }
    ComPtr<_ICvn5MapPresenter> kernelPresenter;
    intptr_t manager = 0;
    if (!presenter ||
        FAILED(presenter->QueryInterface(IID__ICvn5MapPresenter, kernelPresenter.PutVoid())) ||
        !kernelPresenter || FAILED(kernelPresenter->get_DataAccessManager(&manager)) ||
        manager == 0) {
        return nullptr;
    }
    OwnedBstr path;
    if (FAILED(model->get_Path(path.Out()))) {
        return nullptr;
    }
    // A null path counts as an empty folder name and is still passed on to Open.
    const ExtBSTR folder(path.Get());
    // The presenter lends its process-wide manager; the view never frees it.
    return MapRoadAttributes::Open(*reinterpret_cast<CDataAccessManager_Impl*>(manager), // NOLINT
                                   WideString(folder.Get() != nullptr ? folder.Get() : u""));
}

// Called at each preparation of a visible view and built to be repeated. The first successful run
// opens the services, registers the signs and opens the layer; later runs refresh the country
// information and set up the layer again. If the configuration, its bitmap collection or the map's
// services are missing, it returns quietly and leaves the display off.
void CStreetView::SetUpRoadAttributes() {
    if (m_attributes) {
        UpdateRoadEditorCountries();
    }
    CRenderConfiguration* configuration = RenderConfiguration();
    if (configuration == nullptr || configuration->GetBitmapCollection() == nullptr) {
        return;
    }
    if (m_roadAttributesReady) {
        SetUpRoadAttributeLayer();
        return;
    }
    if (!m_attributes) {
        m_attributes = OpenMapRoadAttributes();
        // This flag records that the view made the services itself. It is what permits the
        // static_cast to MapRoadAttributes elsewhere and what lets TearDownRoadAttributes destroy
        // them, so it must change together with m_attributes.
        m_attributesOfMap = m_attributes != nullptr;
        if (!m_attributes) {
            return;
        }
        UpdateRoadEditorCountries();
    }
    BitmapCollection& collection = *configuration->GetBitmapCollection();
    const SignModule kernel;
    // These targets pair with kFixedSigns by position; a change in the order of one list needs the
    // same change in the other.
    int32_t* fixed[] = {&m_bitmaps.closed, &m_bitmaps.arrowDirection1, &m_bitmaps.arrowDirection2,
                        &m_bitmaps.empty};
    for (size_t i = 0; i < 4; ++i) {
        *fixed[i] = AddSign(collection, kFixedSigns[i], kernel.Handle());
        if (*fixed[i] < 0) {
            // One missing fixed sign undoes the whole set-up, including services opened from the
            // map, so the next preparation starts from the beginning instead of from a half-filled
            // set. The failure text belongs to the local SignModule and outlives the teardown.
            TearDownRoadAttributes();
            if (!kernel.Failure().empty()) {
                // The layer is left out of the map: the log says which file it lacked.
                LogFormat("CVN.KE", loglevel::Error,
                          "the street layer's signs cannot be read: %s; the layer is left out",
                          kernel.Failure().c_str());
                throw SignBitmapError(kernel.Failure());
            }
            throw SignBitmapError();
        }
    }
    // Has to come before the loop, because RegisterSignBitmap does nothing while this flag is
    // false.
    m_roadAttributesReady = true;
    for (const StyleSign& sign : kStyleSigns) {
        for (int i = 0; i < sign.count; ++i) {
            RegisterSignBitmap(sign.codes[i], sign.file, 0);
        }
    }
    SetUpRoadAttributeLayer();
}

void CStreetView::UpdateRoadEditorCountries() {
    // Only services opened from the map have routing map data of their own.
    if (!m_attributesOfMap || !m_attributes) {
        return;
    }
    ComPtr<INetState> state;
    const ComPtr<_ICvn5NetState> link = FindRoadEditorLink(state);
    // If the lock is not granted, the country information stays as it was. SetUpRoadAttributes
    // calls this again at the next preparation, so the update is only postponed.
    if (!link || link->LayerManagementLock() != S_OK) {
        return;
    }
    ComPtr<_ICvn5> kernelView;
    intptr_t countries = 0;
    if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID__ICvn5, kernelView.PutVoid())) &&
        kernelView && SUCCEEDED(kernelView->get_CountryInfo(&countries))) {
        // The map view lends its country information for as long as it is attached.
        static_cast<MapRoadAttributes&>(*m_attributes)
            .SetCountryInfo(reinterpret_cast<CCountryInfo*>(countries)); // NOLINT
    }
    link->LayerManagementUnlock();
}

// Yields a link only if the layer model is a street model, its road editor is enabled and its net
// state offers the kernel interface; otherwise the result is null. The net state is handed out
// through the parameter because CollectTiles reads the editor's configuration from it. It may be
// set even when the link is null, so callers test the link.
ComPtr<_ICvn5NetState> CStreetView::FindRoadEditorLink(ComPtr<INetState>& state) {
    ComPtr<IStreetModel> street;
    ComPtr<_ICvn5NetState> link;
    BOOL enabled = FALSE;
    if (LayerModel() &&
        SUCCEEDED(LayerModel()->QueryInterface(IID_IStreetModel, street.PutVoid())) && street &&
        SUCCEEDED(street->get_RoadEditorEnabled(&enabled)) && enabled) {
        if (SUCCEEDED(street->get_NetState(state.ReleaseAndGetAddressOf())) && state) {
            state->QueryInterface(IID__ICvn5NetState, link.PutVoid());
        }
    }
    return link;
}

void CStreetView::SetUpRoadAttributeLayer() {
    // Only services opened from the map have a layer; given services draw their own flags.
    if (!m_attributesOfMap || !m_attributes || !m_ownRenderer) {
        return;
    }
    auto& services = static_cast<MapRoadAttributes&>(*m_attributes);
    // The routing flag styles are applied only once the layer is open, with the same scale
    // correction that ApplyRenderConfiguration applies to the symbol ranges.
    if (services.OpenLayer(RenderConfiguration(), *m_ownRenderer)) {
        services.ApplyRoutingFlagStyles(m_symbols, ScaleCorrection());
    }
}

void CStreetView::TearDownRoadAttributeLayer() {
    if (m_attributesOfMap && m_attributes) {
        static_cast<MapRoadAttributes&>(*m_attributes).CloseLayer();
    }
}

// Undoes the set-up from the outside in: first the layer, then what the renderer holds, then the
// view's own state, and last the services. Destroying the services earlier would leave the
// renderer with keys whose owner is gone.
void CStreetView::TearDownRoadAttributes() {
    TearDownRoadAttributeLayer();
    // The renderer must not call back into the view, nor read tiles whose keys the attribute
    // service owned.
    if (m_ownRenderer) {
        m_ownRenderer->SetSignCallback(nullptr, nullptr);
        m_ownRenderer->SetLineCallback(nullptr, nullptr);
        if (!m_tiles.empty()) {
            // The renderer's tiles are emptied here, while the services that own the keys still
            // exist; the view's own list follows below.
            m_ownRenderer->SetRoadAttributeTiles({});
        }
    }
    m_signCallback = false;
    m_lineCallback = false;
    for (const auto& [code, style] : m_symbols.Styles()) {
        SegmentAttributeStyle& own = m_symbols.Style(code);
        own.bitmapIndex = -1;
        own.screenBitmapFile.clear();
    }
    // The indices belong to the registration that is now given up. Along with the ready flag, this
    // makes the next SetUpRoadAttributes register the signs again.
    m_bitmaps = RoadAttributeBitmaps{};
    m_roadAttributesReady = false;
    // Forgetting the rectangle forces a new collection. Otherwise an unmoved map would match the
    // old rectangle and keep the emptied tile list.
    m_hasLastTileRect = false;
    m_tiles.clear();
    // Services made from the map's data are closed with the display; given ones stay.
    if (m_attributesOfMap) {
        m_attributes.reset();
        m_attributesOfMap = false;
    }
}

// ---- Render-settings sync ----

void CStreetView::ApplyRenderConfiguration() {
    CRenderConfiguration* configuration = RenderConfiguration();
    if (configuration == nullptr) {
        return;
    }
    // s is compared with the text limits as it is, while the symbol ranges are multiplied by the
    // correction c before they go into the configuration.
    const double s = m_currentScale;
    const double c = ScaleCorrection();
    ComPtr<INavigate> navigate;
    if (MapView()) {
        MapView()->QueryInterface(IID_INavigate, navigate.PutVoid());
    }
    // Looks up a detail value for the current map scale. Without a detail object or a navigate
    // interface the value is 0, which below means no streets and no names.
    auto zoomProperty = [&](const ComPtr<IDetail>& detail, LONG property) {
        LONG value = 0;
        if (detail && navigate) {
            detail->get_ZoomPropertyByScale(property, navigate.Get(), &value);
        }
        return value;
    };

    // With n = 5, levels 1 to 4 get 9999 and levels 5 to 8 get 0. A hidden street line gives n =
    // 0, which clears all eight levels and, through the test for names below, the street names as
    // well.
    const LONG n = configuration->GetShowStreetLine() ? zoomProperty(m_categoryDetail, 0) : 0;
    for (int level = 1; level <= 8; ++level) {
        configuration->SetStreetThreshold(level, level < n ? kAlways : 0.0);
    }
    const bool names = n > 0 && s <= m_cityTextNever;
    configuration->SetShowStreetName(names);
    // Names include the level equal to t: with t = 3, levels 1 to 3 are on and 4 to 8 are off.
    const LONG t = names ? zoomProperty(m_categoryDetail, 1) : 0;
    for (int level = 1; level <= 8; ++level) {
        configuration->SetStreetNameThreshold(level, level <= t ? kAlways : 0.0);
    }
    const bool signs = configuration->GetShowStreetLine() && s <= m_signTextNever;
    for (int type = 0; type < CRenderConfiguration::kSignTypes; ++type) {
        configuration->SetSignThreshold(type, signs ? kAlways : 0.0);
    }
    configuration->SetStreetDetail(n > 0 ? 1 : 0);
    configuration->SetStreetMaxDeltaLevel(9);
    configuration->SetStreetSymbolLimit(m_symbols.LargestAttributeRange() * c);
    // A flag that is switched off gives 0 here, and the house number and main node scales below
    // follow the same rule. The lowest bit of the flag selects the range that belongs to it.
    const double oneway =
        m_symbols.FlagSet(sfONEWAY) ? m_symbols.Range(StreetSymbols::LowestBit(sfONEWAY)) * c : 0;
    for (int level = 0; level <= 8; ++level) {
        configuration->SetOnewayThreshold(level, oneway);
    }
    configuration->SetHouseNumberScale(
        m_symbols.FlagSet(sfHOUSENUMBER)
            ? m_symbols.Range(StreetSymbols::LowestBit(sfHOUSENUMBER)) * c
            : 0.0);
    for (LONG k = 0; k <= 5; ++k) {
        // The width depends on k and the map scale but not on the level, so one looked-up value is
        // written for all 15 levels.
        const LONG w = zoomProperty(m_widthDetail, k);
        for (int level = 0; level <= 14; ++level) {
            configuration->SetStreetWidth(k, level, w);
        }
    }
    for (int style = 0; style < 4; ++style) {
        for (int level = 1; level <= 8; ++level) {
            // Levels 1 to 5 take the big-city colour and levels 6 to 8 the small-city colour, the
            // same for all four styles.
            configuration->SetStreetNameColor(
                level, style, level <= 5 ? m_bigCityFontColour : m_smallCityFontColour);
        }
    }
    configuration->SetHouseNumberColor(m_houseNumberColour);
    configuration->SetMainNodeScale(
        m_symbols.FlagSet(sfTEXTHIGHWAYJUNCTION)
            ? m_symbols.Range(StreetSymbols::LowestBit(sfTEXTHIGHWAYJUNCTION)) * c
            : 0.0);
    configuration->SetMainNodeShortName(m_useShortNames);
}

// ---- Paint preparation ----

HRESULT CStreetView::OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                                 LONG* numPriorities) {
    // Read before anything else, because the choice of priorities, the callbacks, the tile
    // collection and the later OnPaint calls all rely on this one stored scale.
    m_currentScale = ReadScale();
    CRenderedLayerView::OnInitPaint(dc, dcInfo, updateRect, priorities, numPriorities);
    LONG count = 0;
    // Counts even when no array was passed, so a caller can ask for the number alone. A caller
    // that passes an array needs room for up to 12 entries: eight name priorities, the streets,
    // the texts, the selection and the signs.
    auto output = [&](ULONG priority) {
        if (priorities != nullptr) {
            priorities[count] = priority;
        }
        ++count;
    };
    if (numPriorities != nullptr) {
        *numPriorities = 0;
    }
    // An invisible view reports zero priorities and leaves the callbacks and tiles as they were.
    if (!IsVisibleNow()) {
        return S_OK;
    }
    // The fixed indices 8, 11 and 12 are used only if the list has its full length; a list of any
    // other length leaves at most the selection priority.
    const bool listed = m_drawPriorities.size() == kPriorityCount;
    const double s = m_currentScale;
    CRenderConfiguration* configuration = RenderConfiguration();
    if (listed && s <= m_cityTextNever && configuration != nullptr) {
        const double factor = m_ownRenderer ? m_ownRenderer->ScaleFactor() : 0.0;
        // The clamp keeps the index within the first eight entries, since entry 8 is the street
        // pass. A type of 3 lists entries 0, 1 and 2.
        const int32_t k = std::clamp(configuration->StreetNameTypeOfScale(factor), 0, 8);
        for (int32_t i = 0; i < k; ++i) {
            output(m_drawPriorities[static_cast<size_t>(i)]);
        }
    }
    if (listed) {
        output(m_drawPriorities[8]);
        if (s <= m_signTextNever || m_symbols.FlagShownAt(sfHOUSENUMBER, s)) {
            output(m_drawPriorities[11]);
        }
    }
    ComPtr<INotificationSet2> selection;
    LONG selected = 0;
    if (SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection &&
        SUCCEEDED(selection->get_Count(&selected)) && selected > 0) {
        output(kSelectedPriority);
    }

    const HDC device = HandleFromLong<HDC>(dc);
    // A missing device context is treated as a raster display, which gives a sign scale of 1 and
    // no metafile output.
    const int technology = device != nullptr ? GetDeviceCaps(device, TECHNOLOGY) : DT_RASDISPLAY;
    m_signScale = technology == DT_RASPRINTER ? kSignScalePrinter : 1.0;
    const DWORD type = device != nullptr ? GetObjectType(device) : 0;
    // A metafile can report the capabilities of the screen it refers to, so the object type is
    // checked as well. The flag makes SignCollector add a further copy of the signs in pass 622.
    m_metafileOutput = technology == DT_RASDISPLAY && (type == OBJ_METADC || type == OBJ_ENHMETADC);

    try {
        SetUpRoadAttributes();
    } catch (const com::SystemError&) {
        // The display stays off until the next preparation finds its signs.
    }
    if (listed) {
        output(m_drawPriorities[12]);
    }
    // Runs after the set-up, which decides whether the display is ready, and before the tile
    // collection, which removes the callbacks again if the road editor cannot be locked.
    InstallCallbacks();
    CollectTiles(updateRect);
    if (numPriorities != nullptr) {
        *numPriorities = count;
    }
    return S_OK;
}

void CStreetView::InstallCallbacks() {
    const bool ready = m_roadAttributesReady && m_attributes != nullptr;
    // The flags are set even when there is no renderer to receive the callbacks. The scale matters
    // too: a ready display with no sign or line style needed at this scale installs no callback.
    m_signCallback = ready && m_symbols.SignStylesNeeded(m_currentScale);
    m_lineCallback = ready && m_symbols.LineStylesNeeded(m_currentScale);
    if (!m_ownRenderer) {
        return;
    }
    // The view passes itself as the raw context pointer, so the callbacks must be taken out before
    // the view goes away; TearDownRoadAttributes does that.
    m_ownRenderer->SetSignCallback(m_signCallback ? &CStreetView::SignCollector : nullptr, this);
    m_ownRenderer->SetLineCallback(m_lineCallback ? &CStreetView::LineChooser : nullptr, this);
}

// Brings the renderer's road-attribute tiles in line with the update rectangle. It takes the road
// editor's lock if one is linked, passes the editor's context to the services, collects or reuses
// tiles, and releases the lock. m_roadEditor is left set only if the lock succeeded, which tells
// OnBeginPaint whether to lock again.
void CStreetView::CollectTiles(const RECT& updateRect) {
    // The road editor's state: its layers are locked while their entries are read.
    ComPtr<INetState> state;
    ComPtr<_ICvn5NetState> link = FindRoadEditorLink(state);
    bool lockFailed = false;
    bool locked = false;
    RoadEditorContext context;
    if (link) {
        if (link->LayerManagementLock() != S_OK) {
            lockFailed = true;
            // The view registers with the editor for a refresh and goes on without it. Below,
            // tiles and callbacks are dropped for this frame, as the editor's entries may not be
            // read without the lock.
            link->RegisterForRefresh(MapView().Get());
            link = nullptr;
        } else {
            locked = true;
            context = ReadRoadEditorContext(*state, *link);
            // Registered at the first preparation that holds the lock. The index then stays
            // non-negative and the step is skipped; after a failure it is tried again at the next
            // such preparation.
            if (m_roadAttributesReady && m_bitmaps.changed < 0) {
                CRenderConfiguration* configuration = RenderConfiguration();
                if (configuration != nullptr && configuration->GetBitmapCollection() != nullptr) {
                    m_bitmaps.changed = AddSign(*configuration->GetBitmapCollection(), kChangedSign,
                                                SignModule().Handle());
                }
            }
        }
    }
    if (lockFailed) {
        m_roadEditor = nullptr;
        m_tiles.clear();
        m_hasLastTileRect = false;
        if (m_ownRenderer) {
            m_ownRenderer->SetRoadAttributeTiles(m_tiles);
            m_ownRenderer->SetSignCallback(nullptr, nullptr);
            m_ownRenderer->SetLineCallback(nullptr, nullptr);
        }
        m_signCallback = false;
        m_lineCallback = false;
        return;
    }
    if (m_attributes) {
        // Without a link this passes a default context, which replaces the one from an earlier
        // preparation when the editor was still linked.
        m_attributes->SetRoadEditorContext(context);
    }
    const double s = m_currentScale;
    const bool needed = m_roadAttributesReady && m_attributes &&
                        (m_symbols.SignStylesNeeded(s) || m_symbols.LineStylesNeeded(s));
    if (needed) {
        // Decides whether the tiles of the whole view are needed or just those of the road editor.
        // One enabled toll or closure style is enough if the scale is below its range: with a
        // range of 50, a scale of 40 counts and a scale of 50 does not.
        const bool total =
            m_symbols.FlagBelow(sfCLOSURETOTAL, s) || m_symbols.FlagBelow(sfCHANGED, s) ||
            std::any_of(std::begin(kTotalDisplayCodes), std::end(kTotalDisplayCodes),
                        [&](int32_t code) {
                            const SegmentAttributeStyle* style = m_symbols.Find(code);
                            return style != nullptr && style->enabled && s < style->range;
                        });
        // The road editor's layers may change between two paints of the same rectangle (its
        // refresh request repaints it unmoved): while they are linked, every preparation
        // collects afresh. The tiles of a rectangle also change when the display switches
        // between every tile and the road editor's tiles.
        const bool sameRect =
            !locked && m_hasLastTileRect && m_lastTileTotal == total &&
            m_lastTileRect.left == updateRect.left && m_lastTileRect.top == updateRect.top &&
            m_lastTileRect.right == updateRect.right && m_lastTileRect.bottom == updateRect.bottom;
        if (!sameRect) {
            try {
                // The update rectangle is in map units; the tiles are counted in grid units.
                POINT first{updateRect.left, updateRect.top};
                POINT last{updateRect.right, updateRect.bottom};
                coord::MercatorToGrid(first);
                coord::MercatorToGrid(last);
                m_tiles = m_attributes->CollectTiles(RECT{first.x, first.y, last.x, last.y}, total);
                // Remembered only after the collection has succeeded. If it throws, the rectangle
                // is not recorded, so the next preparation with it collects again.
                m_lastTileRect = updateRect;
                m_lastTileTotal = total;
                m_hasLastTileRect = true;
                if (m_ownRenderer) {
                    m_ownRenderer->SetRoadAttributeTiles(m_tiles);
                }
            } catch (const std::exception&) {
                // A tile that cannot be read leaves the display without tiles for this frame.
            }
        }
    } else {
        m_tiles.clear();
        // Once the display is needed again, for example after zooming in, the same rectangle must
        // not count as already collected, since its tiles were just cleared.
        m_hasLastTileRect = false;
        if (m_ownRenderer) {
            m_ownRenderer->SetRoadAttributeTiles(m_tiles);
        }
    }
    if (locked) {
        // The lock is not held between preparation and painting. OnBeginPaint takes it again for
        // the street priority.
        link->LayerManagementUnlock();
    }
    m_roadEditor = link;
}

// The caller must hold the layer management lock. Values that cannot be read become 0 for the two
// handles and keep their defaults for the attribute set and the time, so a partly available editor
// still gives a usable context.
RoadEditorContext CStreetView::ReadRoadEditorContext(INetState& state, _ICvn5NetState& link) {
    RoadEditorContext context;
    if (FAILED(link.get_LayerAccess(&context.layerAccess))) {
        context.layerAccess = 0;
    }
    if (FAILED(link.get_KXRoadEditor(&context.roadEditor))) {
        context.roadEditor = 0;
    }
    ComPtr<IRoadEditorConfiguration> configuration;
    if (SUCCEEDED(state.QueryInterface(IID_IRoadEditorConfiguration, configuration.PutVoid())) &&
        configuration) {
        LONG set = 0;
        if (SUCCEEDED(configuration->get_AttributeSet(&set))) {
            context.attributeSet = set;
        }
        DATE time = 0.0;
        if (SUCCEEDED(configuration->get_Time(&time))) {
            context.time = SecondsSince1970(time);
        }
    }
    return context;
}

int32_t CStreetView::SecondsSince1970(double oleDate) {
    // 25569 days lie between 1899-12-30 and 1970-01-01.
    const double seconds = (oleDate - 25569.0) * 86400.0;
    // Written as a negated comparison so that a NaN date also gives 0, like dates up to 1970. A
    // date of 25570.5 is 1.5 days after the start and gives 129600.
    if (!(seconds > 0.0)) {
        return 0;
    }
    // Seconds beyond the 32-bit range are capped at the largest value, because converting a larger
    // double to int32_t is undefined.
    return seconds >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(seconds);
}

// ---- Painting ----

void CStreetView::OnBeginPaint(LONG, ULONG priority) {
    // The road editor's layers stay locked while the streets read their entries.
    if (!m_roadEditor || m_drawPriorities.size() != kPriorityCount ||
        priority != m_drawPriorities[8]) {
        return;
    }
    // The lock was released after the preparation, so another holder may have it now. In that case
    // the streets are still painted, but without callbacks, so nothing reads the editor's entries.
    if (m_roadEditor->LayerManagementLock() == S_OK) {
        m_roadEditorLocked = true;
        return;
    }
    m_roadEditor->RegisterForRefresh(MapView().Get());
    m_roadEditor = nullptr;
    m_signCallback = false;
    m_lineCallback = false;
    if (m_ownRenderer) {
        m_ownRenderer->SetSignCallback(nullptr, nullptr);
        m_ownRenderer->SetLineCallback(nullptr, nullptr);
    }
}

void CStreetView::OnEndPaint(LONG, ULONG) {
    // Releases only a lock that OnBeginPaint took. For other priorities the flag is false and the
    // call does nothing, which keeps locks and unlocks paired.
    if (m_roadEditorLocked && m_roadEditor) {
        m_roadEditor->LayerManagementUnlock();
    }
    m_roadEditorLocked = false;
}

HRESULT CStreetView::OnPaint(LONG dc, LONG, RECT, ITransform* transform, ULONG priority) {
    StreetRenderer* renderer = m_ownRenderer.get();
    // Checked before the renderer, because the selection is drawn straight onto the device context
    // and needs no renderer of its own.
    if (priority == kSelectedPriority) {
        DrawSelectedSegments(HandleFromLong<HDC>(dc), transform);
        return S_OK;
    }
    if (renderer == nullptr) {
        return S_OK;
    }
    const double s = m_currentScale;
    const bool listed = m_drawPriorities.size() == kPriorityCount;
    // The passes run in ascending order, and the one-way passes 450 to 460 come last so that they
    // are drawn over the streets.
    if (listed && priority == m_drawPriorities[8]) {
        renderer->RenderPasses(0, 1);
        renderer->RenderPasses(150, 150);
        if (m_symbols.FlagShownAt(sfONEWAY, s)) {
            renderer->RenderPasses(450, 460);
        }
        return S_OK;
    }
    if (listed && priority == m_drawPriorities[11]) {
        // OnInitPaint lists this priority if either the signs or the house numbers are due, so
        // each is tested again here; one may be drawn without the other.
        if (s <= m_signTextNever) {
            renderer->RenderPasses(550, 552);
        }
        if (m_symbols.FlagShownAt(sfHOUSENUMBER, s)) {
            renderer->RenderPasses(11000, 11000);
        }
        return S_OK;
    }
    if (listed && priority == m_drawPriorities[12]) {
        // These passes hold the bitmaps that SignCollector queued: signs in 620, marks in 621 and
        // the metafile copy in 622.
        renderer->RenderPasses(620, 622);
        return S_OK;
    }
    const auto found = std::find(m_drawPriorities.begin(), m_drawPriorities.end(), priority);
    const uint32_t pass =
        found == m_drawPriorities.end()
            ? 600
            : 601 + static_cast<uint32_t>(std::distance(m_drawPriorities.begin(), found));
    // Remaining priorities map to a pass by their position in the list: entry 0 gives 601 and
    // entry 3 gives 604. A priority that is not in the list gives 600.
    renderer->RenderPasses(pass, pass);
    return S_OK;
}

void CStreetView::DrawSelectedSegments(HDC dc, ITransform* transform) {
    // From the selection's paint on, the view's clip checks shapes without a margin.
    if (MapView()) {
        ComPtr<IClip> clip;
        if (SUCCEEDED(MapView()->get_Clip(clip.ReleaseAndGetAddressOf())) && clip) {
            clip->put_CheckSpace(0);
        }
    }
    ComPtr<INotificationSet2> selection;
    ComPtr<IHandleSet> set;
    ComPtr<IHandleSet2> handles;
    if (dc == nullptr || transform == nullptr || !m_recordset ||
        FAILED(get_Selection(selection.ReleaseAndGetAddressOf())) || !selection ||
        FAILED(selection->get_Set(set.ReleaseAndGetAddressOf())) || !set ||
        FAILED(set->QueryInterface(IID_IHandleSet2, handles.PutVoid())) || !handles) {
        return;
    }
    builtinlayers::SelectedSegments segments;
    if (FAILED(segments.Load(*handles, *m_recordset))) {
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    // The old drawing mode is kept for the end of the method. After this line no path returns
    // early, so it is restored even when single segments are skipped.
    const int oldRop = SetROP2(dc, R2_MASKNOTPEN);
    const double textScale = DrawingCanvas().TextScale();
    CRenderConfiguration* configuration = RenderConfiguration();
    GdiBitmap green;
    GdiBitmap red;
    green.Load(ExtBSTR(u"PINGREEN"), &DrawingCanvas(), kPinTransparent);
    red.Load(ExtBSTR(u"PINRED"), &DrawingCanvas(), kPinTransparent);
    for (const builtinlayers::SelectedSegments::Entry& entry : segments.Entries()) {
        // Works on a copy, because Trans converts the points in place and the loaded entries are
        // to stay in map units. A segment that is empty or cannot be converted is skipped and the
        // others are still drawn.
        std::vector<POINT> points = entry.points;
        if (points.empty() || FAILED(transform->Trans(cfMERCATOR, cfPIXEL, points.data(),
                                                      static_cast<LONG>(points.size())))) {
            continue;
        }
        const int32_t width =
            configuration != nullptr
                ? configuration->GetCurrentStreetWidth(std::clamp<int>(entry.category, 0, 15))
                : 0;
        // Four units wider than the street, so the selection shows on both sides of it: a street
        // width of 6 at text scale 1.5 gives a pen of 15. Without a configuration the width counts
        // as 0 and the pen is 4 units before scaling.
        HPEN pen = CreatePen(PS_SOLID, static_cast<int>((width + 4) * textScale), kSelectionColour);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Polyline(dc, points.data(), static_cast<int>(points.size()));
        // The old pen goes back in before the deletion, since GDI does not delete a pen that is
        // still selected into a device context.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SetROP2(dc, R2_MASKNOTPEN);
        const PinPlacement pins = PlacePins(points, entry.reversed, textScale,
                                            green.GetBitmapWidth(), red.GetBitmapWidth());
        green.TransparentDraw(dc, pins.start.x, pins.start.y, 0, 0, kPinTransparent);
        red.TransparentDraw(dc, pins.end.x, pins.end.y, 0, 0, kPinTransparent);
    }
    SetROP2(dc, oldRop);
}

PinPlacement CStreetView::PlacePins(const std::vector<POINT>& pixels, bool reversed,
                                    double textScale, int32_t startPinWidth, int32_t endPinWidth) {
    PinPlacement placement;
    if (pixels.empty()) {
        return placement;
    }
    // A reversed segment swaps its ends, so the start pin stands at the last stored point. With
    // points from x = 10 to x = 90, reversed and at text scale 1, the start pin gets x = 86 and
    // the end pin x = 6.
    const POINT first = reversed ? pixels.back() : pixels.front();
    const POINT last = reversed ? pixels.front() : pixels.back();
    const auto left = static_cast<int32_t>(std::lround(4 * textScale));
    placement.start = POINT{first.x - left, first.y - startPinWidth};
    placement.end = POINT{last.x - left, last.y - endPinWidth};
    return placement;
}

// ---- Road-attribute callbacks ----

void CStreetView::SignCollector(void* context, const SegmentKey& key, POINT anchor,
                                int32_t category) {
    // The context is the view that InstallCallbacks passed in. Without services or a renderer
    // there is nothing to read or nowhere to draw, so the segment is left without signs.
    auto* view = static_cast<CStreetView*>(context);
    if (view == nullptr || !view->m_attributes || !view->m_ownRenderer) {
        return;
    }
    SegmentAttributes attributes;
    if (!view->m_attributes->ReadAttributes(key, attributes)) {
        return;
    }
    // The signs are worked out first, so CarriesSigns is asked only for segments that have any. If
    // there are none, the marks are left out too.
    const SegmentSigns signs =
        CollectSigns(view->m_symbols, view->m_bitmaps, view->m_currentScale, category, attributes);
    // A segment drawn in several pieces shows its signs on one of them only.
    if (signs.signs.empty() || !view->m_attributes->CarriesSigns(key)) {
        return;
    }
    // The renderer names the anchor in map units; the signs are placed in pixels.
    const SignPlacement placement =
        PlaceSigns(view->m_ownRenderer->ToPixel(anchor), signs.signs.size(), view->m_signScale);
    view->m_ownRenderer->AddSignBitmaps(signs.signs, placement.signs, 620, true);
    if (!signs.marks.empty()) {
        view->m_ownRenderer->AddSignBitmaps(signs.marks, placement.marks, 621, false);
    }
    if (view->m_metafileOutput) {
        view->m_ownRenderer->AddSignBitmaps(signs.signs, placement.metafileCopy, 622, false);
    }
}

// Picks the line style that overrides a segment's normal drawing. On false the style is left as
// the renderer passed it in; on true all five fields below have been set.
bool CStreetView::LineChooser(void* context, const SegmentKey& key, int32_t, HookLineStyle& style) {
    auto* view = static_cast<CStreetView*>(context);
    if (view == nullptr || !view->m_attributes) {
        return false;
    }
    SegmentAttributes attributes;
    if (!view->m_attributes->ReadAttributes(key, attributes)) {
        return false;
    }
    const SegmentAttributeStyle* chosen =
        ChooseLine(view->m_symbols, view->m_currentScale, attributes);
    if (chosen == nullptr) {
        return false;
    }
    style.pen = static_cast<int32_t>(chosen->colour);
    style.transparency = chosen->transparency;
    // The flag is inverted: a style meant to lie under the street gives false here.
    style.pass = !chosen->underStreet;
    style.widthFactor = chosen->width;
    style.offsetFactor = chosen->fifth;
    return true;
}
