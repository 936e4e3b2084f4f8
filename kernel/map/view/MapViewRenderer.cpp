// The map view's renderer access: configuration loading, initialisation for the bound map and
// the per-pass hand-over of the view's geometry.

#include "kernel/map/view/MapViewRenderer.h"

#include "common/bstr/ExtBSTR.h"
#include "common/bstr/ExtPath.h"
#include "common/coord/MercatorGrid.h"
#include "common/ini/IniDocument.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/layers/KernelDataAccess.h"
#include "kernel/map/view/MapView.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/tools/Clip.h"
#include "platform/com/OwnedBstr.h"
#include "platform/sync/HandleValue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace maps {

namespace {

// Used as an exclusive limit: the loop in LoadRenderConfiguration covers types 0 to 254.
constexpr int kBackgroundTypes = 255;
constexpr double kPi = 3.141592653589793;

// RECT is a plain C structure without operator==, so the four edges are compared by hand.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Only the reference is kept, so the view must outlive this object.
CMapViewRenderer::CMapViewRenderer(CMapView& view) : m_view(view) {}

CMapViewRenderer::~CMapViewRenderer() {
    // Runs while the members still exist, so the polygon layer can be taken out of a living
    // renderer.
    Reset();
}

std::mutex& CMapViewRenderer::InitializationMutex() {
    // A function-local static is built exactly once, even when two views on two threads
    // reach it together.
    static std::mutex mutex;
    return mutex;
}

void CMapViewRenderer::LoadRenderConfiguration() {
    CRenderConfiguration* config = m_renderer.GetRenderConfiguration();
    if (config == nullptr) {
        return;
    }
    // The order matters: defaults first, then the file's values over them, and the backgrounds
    // switched off last, so that the file cannot leave one visible.
    config->SetDefaults(false);
    config->SetBackgroundColor(kDefaultBackground);
    // Road signs keep the ranks of their own labels in the map view.
    config->SetLabelRanking(false);
    const ExtPath module = ExtPath::GetModuleDirectory();
    std::u16string folder(module.Get() != nullptr ? module.Get() : u"",
                          static_cast<size_t>(module.Length()));
    // Adds a separator only where one is missing: "C:\maps" becomes "C:\maps\render.ini". An empty
    // folder stays empty and gives the relative name "render.ini".
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') {
        folder += u'\\';
    }
    const std::u16string file = folder + u"render.ini";
    // The picture files the file names by a relative name come from the process's current
    // folder, not from the module's folder the file lies in.
    IniDocument document;
    if (document.Load(WideString(file.c_str()))) {
        std::error_code error;
        // The overload with an error code does not throw for a file system error; on failure
        // ReadConfig gets an empty folder name.
        const std::filesystem::path current = std::filesystem::current_path(error);
        config->ReadConfig(document, false, WideString(error ? u"" : current.u16string().c_str()));
    }
    for (const int32_t code : config->Backgrounds().GetCodes()) {
        BackgroundConfiguration* background = config->Backgrounds().Get(code);
        if (background == nullptr) {
            continue;
        }
        for (int type = 0; type < kBackgroundTypes; ++type) {
            background->Impl().SetVisible(false, type);
            background->Impl().SetNameVisible(false, type);
        }
    }
}

bool CMapViewRenderer::EnsureInitialized() {
    // The usual case on each pass: once the map is loaded, neither the model nor the process-wide
    // mutex is touched.
    if (m_renderer.IsInitialized()) {
        return true;
    }
    ComPtr<IMapModel> model;
    if (FAILED(m_view.get_MapModel(reinterpret_cast<IMapModel**>(model.PutVoid()))) ||
        model == nullptr) {
        return false;
    }
    OwnedBstr raw;
    if (FAILED(model->get_Path(raw.Out()))) {
        return false;
    }
    const ExtBSTR path(raw.Get());
    if (path.Length() == 0) {
        return false;
    }
    {
        // The lock covers the initialisation alone and is released before the calls below go back
        // into the view.
        const std::lock_guard lock(InitializationMutex());
        m_renderer.Initialize(std::u16string(path.Get(), static_cast<size_t>(path.Length())),
                              layers::KernelDataAccess().Get());
    }
    // Success is judged by the renderer's state after the attempt. On false nothing is remembered,
    // so the next pass starts again from the model.
    if (!m_renderer.IsInitialized()) {
        return false;
    }
    // Both hand-overs wait until here because SetTotalRect does nothing before the renderer is
    // initialised. They run once per initialisation, since later calls return at the top.
    AttachCoverGrid();
    RECT total{};
    if (SUCCEEDED(m_view.get_TotalRect(&total))) {
        SetTotalRect(&total);
    }
    return true;
}

void CMapViewRenderer::AttachCoverGrid() {
    ComPtr<IClip> clip;
    if (FAILED(m_view.get_Clip(clip.ReleaseAndGetAddressOf())) || clip == nullptr) {
        return;
    }
    ComPtr<_IClipCvn5> link;
    if (FAILED(clip->QueryInterface(IID__IClipCvn5, link.PutVoid()))) {
        return;
    }
    // A missing grid only skips this step; the clip still receives the pixel area below.
    if (CCoverGrid* grid = m_renderer.GetLabelGrid(); grid != nullptr) {
        link->SetCoverage(grid);
    }
    RECT pixels{};
    if (SUCCEEDED(m_view.get_PixelRect(&pixels))) {
        link->SetArea(pixels);
    }
}

bool CMapViewRenderer::PrepareRender(HDC dc, HDC dcInfo, const RECT& pixelRect, int32_t engineMode,
                                     double extraScale, bool keepPixelRect) {
    // The steps build on one another: the map must be loaded before the engine mode, the mode
    // comes before the pixel rectangle, and the geometry is synchronised before the paint list is
    // built.
    if (!EnsureInitialized()) {
        return false;
    }
    CGraphicEngineManager* engines = GetEngineManager();
    if (engines == nullptr) {
        return false;
    }
    // The engine manager counts raster as 0 and device context as 1; callers pass the
    // opposite numbering (1 raster, 0 device context).
    const int32_t managerMode = engineMode == 1 ? CGraphicEngineManager::kRasterMode
                                                : CGraphicEngineManager::kDeviceContextMode;
    if (engines->IsInitialized() && engines->GetEngineMode() != managerMode) {
        // The renderer is told before the engine changes, here and in the second switch below.
        m_renderer.SurfaceChanging();
        engines->SetEngineMode(managerMode);
    }
    // An unchanged rectangle is not handed over again, so a repeated pass of the same size skips
    // SetSection.
    if (!keepPixelRect && !SameRect(pixelRect, GetPixelRect())) {
        if (!SetPixelRect(dc, pixelRect)) {
            return false;
        }
        // Checked a second time because the first switch is skipped while the engine manager is
        // not initialised; by now its mode may still differ from the one wanted.
        if (engines->GetEngineMode() != managerMode) {
            m_renderer.SurfaceChanging();
            engines->SetEngineMode(managerMode);
        }
    }
    RECT section = kNoSection;
    // Map y grows upwards, so a valid section has bottom <= top. If the view has no usable
    // section, the geometry and the paint list stay as they were, yet the pass goes on and answers
    // true.
    if (SUCCEEDED(m_view.GetRotatedWindowBounds(section)) && section.left <= section.right &&
        section.bottom <= section.top) {
        const auto dcValue = LongFromHandle(dc);
        const auto infoValue = LongFromHandle(dcInfo);
        // Must precede the three Sync calls: they read the view's logical rectangle, centre and
        // angle, which have to be the settled ones.
        m_view.ConvergeSection(dcValue, infoValue, section);
        SyncScale(pixelRect);
        SyncCenter();
        SyncRotation();
        // An extraScale of 0 means that the caller sets none, and the configuration keeps its
        // output scale.
        if (extraScale != 0.0) {
            if (CRenderConfiguration* config = m_renderer.GetRenderConfiguration()) {
                config->SetOutputScale(extraScale);
            }
        }
        m_view.BuildPaintList(dcValue, infoValue, section);
    }
    // Names are drawn in the presenter's geo language, whatever happened to the section. The
    // configuration is told only of a new language: a change mark on every pass would keep the
    // renderer from serving an unchanged frame from its saved copy.
    if (CRenderConfiguration* config = m_renderer.GetRenderConfiguration()) {
        const int32_t language = NamesLanguage();
        if (config->GetLanguage() != language) {
            config->SetLanguage(language);
        }
    }
    return true;
}

bool CMapViewRenderer::SetPixelRect(HDC /*dc*/, const RECT& pixelRect) {
    const int32_t result = m_renderer.SetSection(pixelRect);
    // Read back from the renderer rather than copied from the argument, so it matches what the
    // renderer holds even after a refusal. ViewProjection turns y around with its bottom edge.
    m_lastPixelRect = m_renderer.GetSection();
    return result == 0;
}

void CMapViewRenderer::SyncScale(const RECT& pixelRect) {
    if (!m_renderer.IsInitialized()) {
        return;
    }
    RECT logical{};
    if (FAILED(m_view.get_TrueLogicalRect(&logical))) {
        return;
    }
    // Subtracting in double avoids 32-bit overflow: for kNoPixelRect the height is -4294967295,
    // which the test below turns away together with a division by zero.
    const double pixelHeight = static_cast<double>(pixelRect.bottom) - pixelRect.top;
    const double pixelWidth = static_cast<double>(pixelRect.right) - pixelRect.left;
    if (pixelHeight <= 0.0 || pixelWidth <= 0.0) {
        return;
    }
    const double vertical = (static_cast<double>(logical.top) - logical.bottom) / pixelHeight;
    const double horizontal = (static_cast<double>(logical.right) - logical.left) / pixelWidth;
    // The smaller of the two ratios wins. A section of 20000 by 10000 units on 1000 by 800 pixels
    // gives 20 across and 12.5 down, so the factor is 12.5 / 4.809543, about 2.599.
    const double factor = std::min(vertical, horizontal) / kScaleDivisor;
    if (factor != m_renderer.GetScaleFactor()) {
        m_renderer.SetScaleFactor(factor);
    }
}

void CMapViewRenderer::SyncCenter() {
    if (!m_renderer.IsInitialized()) {
        return;
    }
    // A view without a section answers the centre (0, 0) of the empty rectangle: that centre
    // names nothing and the renderer keeps its own. A section that really lies about (0, 0),
    // as the whole world's does after ZoomTotal, is handed over like any other.
    RECT section{};
    // Compared with S_OK rather than tested with FAILED, so a success code such as S_FALSE also
    // counts as having no section.
    if (m_view.get_LogicalRect(&section) != S_OK) {
        return;
    }
    POINT centre{};
    if (FAILED(m_view.get_Center(&centre))) {
        return;
    }
    // The renderer keeps its centre in grid units, so the conversion has to come before the
    // comparison below.
    coord::MercatorToGrid(centre);
    double current[2] = {0.0, 0.0};
    m_renderer.GetCenter(current);
    if (current[0] != static_cast<double>(centre.x) ||
        current[1] != static_cast<double>(centre.y)) {
        m_renderer.SetCenter(centre.x, centre.y);
    }
}

void CMapViewRenderer::SyncRotation() {
    if (!m_renderer.IsInitialized()) {
        return;
    }
    double radians = 0.0;
    if (FAILED(m_view.get_RotationAngle(&radians))) {
        return;
    }
    // The view answers in radians, the renderer takes degrees: pi / 2 becomes 90.
    const double degrees = radians * 180.0 / kPi;
    if (degrees != m_renderer.GetRotation()) {
        m_renderer.SetRotation(degrees);
    }
}

void CMapViewRenderer::SetTotalRect(const RECT* total) {
    if (total == nullptr || !m_renderer.IsInitialized()) {
        return;
    }
    // Works on copies, because MercatorToGrid converts in place and the caller's rectangle must
    // keep its Mercator values.
    POINT topLeft{total->left, total->top};
    POINT bottomRight{total->right, total->bottom};
    coord::MercatorToGrid(topLeft);
    coord::MercatorToGrid(bottomRight);
    if (CRenderConfiguration* config = m_renderer.GetRenderConfiguration()) {
        config->SetTotalRect(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
        config->SetPanning(false);
    }
}

void CMapViewRenderer::Reset() {
    // The polygons go first, while the renderer they are registered with is still initialised.
    // Calling Reset again is harmless, since an uninitialised renderer is left alone.
    DropPolygons();
    if (m_renderer.IsInitialized()) {
        m_renderer.Uninitialize();
    }
}

void CMapViewRenderer::SetInterrupt(bool on) {
    if (m_view.Printing()) {
        return;
    }
    if (on && !m_view.DisplayPainting()) {
        return;
    }
    m_renderer.SetCancel(on);
}

bool CMapViewRenderer::RenderPass(bool fast, bool begin, bool finish, uint32_t from, uint32_t to) {
    // Goes through RenderMap rather than to the renderer directly, so that a pass that begins a
    // frame also reattaches the label grid.
    return RenderMap(fast, begin, finish, from, to);
}

bool CMapViewRenderer::RenderMap(bool fast, bool begin, bool finish, uint32_t from, uint32_t to) {
    // The result is kept aside because the grid must be attached after the frame has begun,
    // whether or not the pass succeeded.
    const bool result = m_renderer.RenderMap(fast, begin, finish, from, to);
    if (begin) {
        // A frame's start makes a new label grid when the label mode changed: the clip must
        // place into the grid the renderer's labels use now, not keep the one it was given.
        AttachCoverGrid();
    }
    return result;
}

HDC CMapViewRenderer::GetEngineDC() const {
    CGraphicEngineManager* engines = GetEngineManager();
    return engines != nullptr && engines->IsInitialized() ? engines->GetHDC() : nullptr;
}

void CMapViewRenderer::BlitEngineBuffer(HDC target) {
    CGraphicEngineManager* engines = GetEngineManager();
    if (engines != nullptr && engines->IsInitialized() && target != nullptr) {
        // The same lock guards the background colour, so the colour does not change through this
        // class during the copy. It is taken only once there is something to copy.
        const std::lock_guard lock(CMapRenderer::GlobalLock());
        engines->Paint(target);
    }
}

int32_t CMapViewRenderer::SetEngineWindow(const RECT& rect) {
    if (!m_renderer.IsInitialized()) {
        return kNotInitialized;
    }
    return m_renderer.SetEngineRect(rect);
}

CGraphicEngineManager* CMapViewRenderer::GetEngineManager() const {
    // The engine manager hangs on the configuration, so it can be asked for before a map is
    // loaded. Callers must expect null and also check IsInitialized before using the engine.
    CRenderConfiguration* config = m_renderer.GetRenderConfiguration();
    return config != nullptr ? config->GetGraphicEngineManager() : nullptr;
}

void CMapViewRenderer::SetPointProjection(bool on) {
    if (CGraphicEngineManager* engines = GetEngineManager()) {
        // The engines receive a pointer to a member of this object, which is valid only as long as
        // this object lives.
        engines->SetPointProjection(on ? &m_viewProjection : nullptr);
    }
}

bool CMapViewRenderer::ViewProjection::GridToPixel(const DoublePoint& grid,
                                                   DoublePoint& pixel) const {
    // The transform is fetched anew for each conversion, so the result follows the view's current
    // section.
    ComPtr<ITransform> transform;
    if (FAILED(m_owner.m_view.get_Transform(transform.ReleaseAndGetAddressOf())) ||
        transform == nullptr) {
        return false;
    }
    // Grid units are scaled to Mercator units and shifted by half the circumference, since the
    // grid counts from the corner and Mercator from the middle. The transform takes whole numbers,
    // hence the rounding.
    POINT point{static_cast<LONG>(std::lround(grid.x * coord::kGridToMercator -
                                              coord::kMercatorHalfCircumference)),
                static_cast<LONG>(std::lround(grid.y * coord::kGridToMercator -
                                              coord::kMercatorHalfCircumference))};
    if (FAILED(transform->Trans(cfLOGICAL, cfPIXEL, &point, 1))) {
        return false;
    }
    // Turns the y axis around: with a bottom edge of 600, view pixel y = 100 becomes engine pixel
    // y = 500.
    pixel = {static_cast<double>(point.x),
             static_cast<double>(m_owner.m_lastPixelRect.bottom) - point.y};
    return true;
}

bool CMapViewRenderer::ViewProjection::PixelToGrid(const DoublePoint& pixel,
                                                   DoublePoint& grid) const {
    ComPtr<ITransform> transform;
    if (FAILED(m_owner.m_view.get_Transform(transform.ReleaseAndGetAddressOf())) ||
        transform == nullptr) {
        return false;
    }
    // The reverse path, so y is turned around first: engine pixel 500 with a bottom edge of 600 is
    // view pixel 100. Fractions of a pixel are lost in the rounding.
    POINT point{static_cast<LONG>(std::lround(pixel.x)),
                static_cast<LONG>(std::lround(m_owner.m_lastPixelRect.bottom - pixel.y))};
    if (FAILED(transform->Trans(cfPIXEL, cfLOGICAL, &point, 1))) {
        return false;
    }
    // Undoes the shift and then the scaling, in the opposite order to GridToPixel. The division is
    // done in double, so grid positions may have fractions.
    grid = {(static_cast<double>(point.x) + coord::kMercatorHalfCircumference) /
                coord::kGridToMercator,
            (static_cast<double>(point.y) + coord::kMercatorHalfCircumference) /
                coord::kGridToMercator};
    return true;
}

uint32_t CMapViewRenderer::GetBackgroundColor() const {
    // Reading takes the lock too, since SetBackgroundColor may run on another thread. Without a
    // configuration the answer is the default colour.
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    CRenderConfiguration* config = m_renderer.GetRenderConfiguration();
    return config != nullptr ? config->GetBackgroundColor() : kDefaultBackground;
}

void CMapViewRenderer::SetBackgroundColor(uint32_t colour) {
    // The host sets it while the paint thread may be drawing with it.
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    if (CRenderConfiguration* config = m_renderer.GetRenderConfiguration()) {
        config->SetBackgroundColor(colour);
    }
}

} // namespace maps
