/*
 * Owns the raster, device-context and print engines, the projections and the labeler, and passes
 * drawing calls to one active engine through a table of functions. The active engine and its table
 * are changed together, since each entry is handed that engine as its last argument. Font mapper,
 * labeler and Initialize come before normal use; switching the mode does nothing until Initialize
 * has succeeded. A switch carries the drawing settings to the next engine before the old one is
 * destroyed. View calls go to the current projection, and text measuring goes straight to the
 * labeler.
 */
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include "common/log/LogClient.h"
#include "kernel/rendering/engines/FreeTypeLabeler.h"
#include "kernel/rendering/engines/GdiLabeler.h"
#include "platform/base/Environment.h"
#include "platform/base/Utf.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr char kEngineChannel[] = "gelib";
constexpr char kFontChannel[] = "renderfont";

} // namespace

// Calls the active engine's entry; without an engine (before Initialize) nothing is drawn.
#define CALL_ENTRY(entry, ...)                                                                     \
    (m_active != nullptr && m_table.entry != nullptr ? m_table.entry(__VA_ARGS__, m_active) : 0)

CGraphicEngineManager::CGraphicEngineManager() = default;

CGraphicEngineManager::~CGraphicEngineManager() {
    // Release leaves the labeler alone, so it is destroyed separately, after the engines that
    // borrow it.
    Release();
    m_labeler.reset();
}

// Creates the engine on demand but activates it only when m_engineMode already says raster, so a
// caller that switches modes must set the mode first.
void CGraphicEngineManager::EnsureRasterEngine() {
    if (!m_rasterEngine) {
        m_rasterEngine = std::make_unique<CGraphicEngineQuil>();
    }
    if (m_engineMode == kRasterMode) {
        m_active = m_rasterEngine.get();
        InstallEngineTable(CGraphicEngineQuil::Table());
    }
}

void CGraphicEngineManager::EnsureDeviceContextEngine() {
    if (!m_deviceEngine) {
        m_deviceEngine = std::make_unique<CGraphicEnginePD>();
    }
    if (m_engineMode == kDeviceContextMode) {
        m_active = m_deviceEngine.get();
        InstallEngineTable(CGraphicEnginePD::Table());
    }
}

// Carries over colours, pen, scale, transparency, raster operation and rectangles. The device
// context, the raster surface pointer and the scratch points stay with their own engine.
// Projection and labeler come from the arguments, not from the source; with a null source or
// destination not even these are set.
void CGraphicEngineManager::CopyEngineSettings(const CGraphicEngineBase* source,
                                               CGraphicEngineBase* destination,
                                               MapProjection* projection, CLabeler* labeler) {
    if (source == nullptr || destination == nullptr) {
        return;
    }
    destination->m_drawColour = source->m_drawColour;
    destination->m_textColour = source->m_textColour;
    destination->m_savedDrawColour = source->m_savedDrawColour;
    destination->m_fillColour = source->m_fillColour;
    destination->m_penWidth = source->m_penWidth;
    destination->m_penStyle = source->m_penStyle;
    destination->m_scaleFactor = source->m_scaleFactor;
    destination->m_transparency = source->m_transparency;
    destination->m_rasterOp = source->m_rasterOp;
    destination->m_viewRect = source->m_viewRect;
    destination->m_offscreenRect = source->m_offscreenRect;
    destination->m_offscreenDeviceRect = source->m_offscreenDeviceRect;
    destination->m_projection = projection;
    destination->m_labeler = labeler;
}

void CGraphicEngineManager::SetEngineMode(int32_t mode) {
    if (mode == m_engineMode || !m_initialized) {
        return;
    }
    // Set before the Ensure calls, which activate an engine only if it belongs to the current
    // mode.
    m_engineMode = mode;
    if (mode == kDeviceContextMode) {
        EnsureDeviceContextEngine();
        const RECT view = m_rasterEngine ? m_rasterEngine->m_viewRect : RECT{0, 0, 100, 100};
        m_deviceEngine->CreateCanvas(view);
        if (m_rasterEngine) {
            // The picture drawn so far is taken over while the raster engine still has its device
            // context; that engine is released only at the end of this branch.
            m_deviceEngine->CopyFrom(m_rasterEngine->GetHDC());
        }
        InstallEngineTable(CGraphicEnginePD::Table());
        CopyEngineSettings(m_rasterEngine.get(), m_deviceEngine.get(), m_projection,
                           m_labeler.get());
        m_active = m_deviceEngine.get();
        if (m_rasterEngine) {
            m_rasterEngine->Release();
            m_rasterEngine.reset();
        }
        return;
    }
    EnsureRasterEngine();
    // The old engine's view sizes the new surface; 100 x 100 serves when there is no old engine.
    const RECT view = m_deviceEngine ? m_deviceEngine->m_viewRect : RECT{0, 0, 100, 100};
    m_rasterEngine->Initialize(view);
    InstallEngineTable(CGraphicEngineQuil::Table());
    CopyEngineSettings(m_deviceEngine.get(), m_rasterEngine.get(), m_projection, m_labeler.get());
    if (m_deviceEngine) {
        m_deviceEngine->ReleaseCanvas();
        m_deviceEngine.reset();
    }
    // Set here in any case, because EnsureRasterEngine activates the engine only for kRasterMode,
    // while this path is taken for every mode other than kDeviceContextMode.
    m_active = m_rasterEngine.get();
}

void CGraphicEngineManager::BeginDirectOutput(HDC target) {
    // Outside device-context mode the call has no effect, and the same holds for EndDirectOutput.
    if (m_engineMode == kDeviceContextMode && m_deviceEngine) {
        m_deviceEngine->BeginDirect(target);
    }
}

void CGraphicEngineManager::EndDirectOutput() {
    if (m_engineMode == kDeviceContextMode && m_deviceEngine) {
        m_deviceEngine->EndDirect();
    }
}

// A projection already in use is kept. Otherwise the default one is made, given the link stored by
// SetPointProjection and handed to whichever of the two engines exist. Release sets m_projection
// to null, so the next Initialize comes through here again.
void CGraphicEngineManager::EnsureProjection() {
    if (m_projection != nullptr) {
        return;
    }
    m_defaultProjection = std::make_unique<MapProjection>();
    m_defaultProjection->SetPaintLink(m_pointProjection);
    m_projection = m_defaultProjection.get();
    if (m_rasterEngine) {
        m_rasterEngine->SetProjection(m_projection);
    }
    if (m_deviceEngine) {
        m_deviceEngine->SetProjection(m_projection);
    }
}

int CGraphicEngineManager::Initialize(const RECT& rect) {
    LogText(kEngineChannel, loglevel::Always, "CGraphicEngineManager::Initialize() entered");
    // The engine must exist before EnsureProjection runs, as a new projection is handed only to
    // engines already there.
    EnsureRasterEngine();
    EnsureProjection();
    m_rasterEngine->SetLabeler(m_labeler.get());
    if (m_deviceEngine) {
        m_deviceEngine->SetLabeler(m_labeler.get());
    }
    const int error = m_rasterEngine->Initialize(rect);
    LogFormat(kEngineChannel, loglevel::Always,
              "CGraphicEngineManager::Initialize() called m_GraphicEngineQuil->Initialize(), "
              "returning %d",
              error);
    // On failure m_initialized is not set by this call, so after a first failed attempt
    // SetEngineMode keeps returning early and PictureRect stays empty.
    if (error != 0) {
        return error;
    }
    m_projection->SetDeviceRect(rect);
    m_initialized = 1;
    return 0;
}

void CGraphicEngineManager::SetFontMapper(CFontMapper* mapper) {
    // A null mapper is ignored and the earlier one stays in use.
    if (mapper != nullptr) {
        m_fontMapper = mapper;
    }
}

// Answers true only when a new labeler was installed. Without a font mapper, or when the stored
// kind is asked for again, the present labeler stays and the answer is false.
bool CGraphicEngineManager::SetLabeler(int32_t kind) {
    if (m_fontMapper == nullptr || (kind == m_labelerKind && m_labeler)) {
        return false;
    }
    m_labelerKind = kind;
    if (m_labeler) {
        // The old labeler is ended before its successor is built, so two labelers never exist side
        // by side here.
        m_labeler->Terminate();
        m_labeler.reset();
    }
    if (kind == kGdiLabeler) {
        m_labeler = std::make_unique<CGDILabeler>(m_fontMapper, this);
    } else {
        m_labeler = std::make_unique<CFreeTypeLabeler>(m_fontMapper, this);
        // A labeler whose engine does not start stays the labeler and draws nothing; the
        // engine has logged why.
        m_labeler->Initialize();
        // Whatever kind was asked for, a FreeType labeler is stored as 0, so only a later request
        // for 0 counts as a repeat.
        m_labelerKind = 0;
    }
    // The mapper forwards new fonts and group changes to the labeler when told the stored
    // kind 0 of the FreeType labeler; any other FreeType kind would leave new fonts
    // unregistered.
    m_fontMapper->SetLabeler(m_labeler.get(), m_labelerKind);
    // The engines hold plain pointers to the labeler just destroyed and must get the new one
    // before they draw again.
    if (m_deviceEngine) {
        m_deviceEngine->SetLabeler(m_labeler.get());
    }
    if (m_rasterEngine) {
        m_rasterEngine->SetLabeler(m_labeler.get());
    }
    LogFormat(kFontChannel, loglevel::Always, "CGraphicEngineManager::SetLabeler %s!",
              m_labelerKind != 0 ? "GDI_LABELER" : "FREETYPE_LABELER");
    return true;
}

const char16_t* CGraphicEngineManager::GetFontFolder() {
    // CARTAVION_FONT_FOLDER, else the folder "fonts" beside the program; null when neither
    // names an existing folder.
    std::string folder;
    // A setting that is present decides alone: the folder beside the program is looked up only
    // when there is none.
    if (std::optional<std::string> setting = platform::base::ReadSetting("CARTAVION_FONT_FOLDER")) {
        folder = std::move(*setting);
    } else {
        std::error_code ignored;
        // This link names the running program on Linux. With the error code passed in, a failed
        // read gives an empty path instead of an exception.
        const auto program = std::filesystem::read_symlink("/proc/self/exe", ignored);
        if (!program.empty()) {
            folder = (program.parent_path() / "fonts").string();
        }
    }
    std::error_code ignored;
    if (folder.empty() || !std::filesystem::is_directory(folder, ignored)) {
        LogFormat(kFontChannel, 0,
                  "CGraphicEngineManager::GetFontFolder: no font folder (CARTAVION_FONT_FOLDER "
                  "unset and no folder \"%s\")",
                  folder.c_str());
        return nullptr;
    }
    // The result always ends in a slash, so a file name can be appended directly.
    if (folder.back() != '/') {
        folder += '/';
    }
    m_fontFolder = platform::base::Utf8ToUtf16(folder);
    // Points into m_fontFolder, so it holds only until a later successful call replaces the string
    // or the manager is destroyed.
    return m_fontFolder.c_str();
}

void CGraphicEngineManager::DeletePrintEngine() {
    if (m_printEngine) {
        // The print engine only borrows the raster engine's surface. The pointer is cleared first
        // so that destroying the borrower leaves the surface alone. m_active is not changed here,
        // so callers must point it elsewhere.
        m_printEngine->m_rasterEngine = nullptr;
        m_printEngine->SetProjection(nullptr);
        m_printEngine.reset();
    }
}

// In raster mode, turning print on puts a print engine over the raster engine's surface and makes
// it active; turning it off makes the raster engine active again. In device-context mode only the
// flags change.
void CGraphicEngineManager::SetPrintMode(bool on) {
    m_printMode = on ? 1 : 0;
    if (m_labeler) {
        m_labeler->SetPrintFlag(m_printMode);
    }
    if (m_engineMode == kRasterMode && m_rasterEngine) {
        if (!on) {
            m_active = m_rasterEngine.get();
            InstallEngineTable(CGraphicEngineQuil::Table());
            if (m_printEngine) {
                m_printEngine->m_rasterEngine = nullptr;
                // Settings go back the other way, so a pen or colour set during printing is still
                // in force afterwards.
                CopyEngineSettings(m_printEngine.get(), m_rasterEngine.get(), m_projection,
                                   m_labeler.get());
                DeletePrintEngine();
            }
        } else {
            // Turning print on twice drops the first print engine and starts again from the raster
            // engine's settings.
            DeletePrintEngine();
            m_printEngine = std::make_unique<CGraphicEnginePrint>(m_rasterEngine->m_rasterEngine);
            CopyEngineSettings(m_rasterEngine.get(), m_printEngine.get(), m_projection,
                               m_labeler.get());
            m_active = m_printEngine.get();
            InstallEngineTable(CGraphicEnginePrint::Table());
        }
    }
    if (m_active != nullptr) {
        // The active engine learns the kind of labeler at this point, after any change of engine
        // above.
        m_active->m_labelerIsGdi = m_labelerKind;
    }
}

void CGraphicEngineManager::SetDirectDeviceMode(bool on) {
    m_directDeviceMode = on ? 1 : 0;
    if (m_labeler) {
        m_labeler->SetDirectDeviceFlag(m_directDeviceMode);
    }
    // Direct output takes over from printing: the raster engine becomes active before the print
    // engine is destroyed, and the print settings are not copied back. The print flag stays on, so
    // Paint then finds no print engine and puts out nothing.
    if (on && m_printMode != 0 && m_engineMode == kRasterMode && m_rasterEngine) {
        m_active = m_rasterEngine.get();
        InstallEngineTable(CGraphicEngineQuil::Table());
        DeletePrintEngine();
    }
}

void CGraphicEngineManager::SetExternalDC(HDC dc) {
    if (m_engineMode == kRasterMode && m_rasterEngine) {
        m_rasterEngine->SetExternalDC(dc);
    }
}

void CGraphicEngineManager::ReleaseExternalDC() {
    // Setting null is how the external context is given up; like SetExternalDC it acts only in
    // raster mode.
    SetExternalDC(nullptr);
}

HDC CGraphicEngineManager::GetExternalDC() const {
    return m_engineMode == kRasterMode && m_rasterEngine ? m_rasterEngine->GetExternalDC()
                                                         : nullptr;
}

void CGraphicEngineManager::BeginExternalDrawing() {
    if (m_engineMode == kRasterMode && m_rasterEngine) {
        m_rasterEngine->LoadExternalPicture();
    }
}

void CGraphicEngineManager::EndExternalDrawing() {
    if (m_engineMode == kRasterMode && m_rasterEngine) {
        m_rasterEngine->StoreExternalPicture();
    }
}

void CGraphicEngineManager::SetPointProjection(const PointProjection* link) {
    // Kept even when there is no projection yet, since EnsureProjection hands it to the default
    // one later. The alternate projection does not get it.
    m_pointProjection = link;
    if (m_defaultProjection) {
        m_defaultProjection->SetPaintLink(link);
    }
}

void CGraphicEngineManager::UseAlternateProjection(bool on) {
    // Both sides are compared as 0 or 1, and asking for the present state changes nothing.
    if ((on ? 1 : 0) == m_alternate) {
        return;
    }
    if (on) {
        // Made at the first use and then kept until Release, so its scale, centre and rotation
        // outlast a return to the default projection. The view calls below act on whichever of the
        // two is current.
        if (!m_alternateProjection) {
            m_alternateProjection = std::make_unique<MapProjection>();
        }
        m_projection = m_alternateProjection.get();
    } else {
        m_projection = m_defaultProjection.get();
    }
    if (m_rasterEngine) {
        m_rasterEngine->SetProjection(m_projection);
    }
    m_alternate = on ? 1 : 0;
}

// Takes things down in order of borrowing: the print engine before the raster engine whose surface
// it uses, and the projections after the engines that point to them. Labeler, font mapper and
// engine mode are kept for a later Initialize.
void CGraphicEngineManager::Release() {
    DeletePrintEngine();
    if (m_rasterEngine) {
        m_rasterEngine->Release();
        m_rasterEngine.reset();
    }
    if (m_deviceEngine) {
        m_deviceEngine->ReleaseCanvas();
        m_deviceEngine.reset();
    }
    m_active = nullptr;
    // With an empty table and no active engine, the drawing calls answer 0 instead of reaching a
    // destroyed engine.
    m_table = EngineFunctionTable{};
    m_projection = nullptr;
    m_defaultProjection.reset();
    m_alternateProjection.reset();
    m_alternate = 0;
    m_initialized = 0;
}

HDC CGraphicEngineManager::GetHDC() const {
    if (m_engineMode == kDeviceContextMode) {
        return m_deviceEngine ? m_deviceEngine->GetHDC() : nullptr;
    }
    return m_rasterEngine ? m_rasterEngine->GetHDC() : nullptr;
}

void CGraphicEngineManager::Paint(HDC target) {
    if (m_engineMode == kDeviceContextMode) {
        // In direct output the engine has already drawn on the target, so there is no canvas to
        // copy.
        if (m_directDeviceMode == 0 && m_deviceEngine && target != nullptr) {
            const RECT& v = m_deviceEngine->m_viewRect;
            // The copy starts at (0, 0) of the canvas and goes to the view's own corner: a view
            // {10, 20, 110, 70} puts 100 x 50 pixels at (10, 20).
            BitBlt(target, v.left, v.top, v.right - v.left, v.bottom - v.top,
                   m_deviceEngine->GetHDC(), 0, 0, SRCCOPY);
        }
        return;
    }
    // The print flag chooses which engine's surface is painted; if that engine or its surface is
    // absent, nothing is.
    if (m_printMode == 0 && m_rasterEngine && m_rasterEngine->m_rasterEngine != nullptr) {
        m_rasterEngine->m_rasterEngine->Paint(&target);
    } else if (m_printMode != 0 && m_printEngine && m_printEngine->m_rasterEngine != nullptr) {
        m_printEngine->m_rasterEngine->Paint(&target);
    }
}

// The area Paint would cover, or four zeros when there is no picture: before Initialize, in direct
// output, or without a raster surface that has a memory context.
RECT CGraphicEngineManager::PictureRect() const {
    if (m_initialized == 0) {
        return RECT{};
    }
    if (m_engineMode == kDeviceContextMode) {
        return m_directDeviceMode == 0 && m_deviceEngine ? m_deviceEngine->m_viewRect : RECT{};
    }
    const CGraphicEngineQuil* engine =
        m_printMode == 0 ? m_rasterEngine.get() : m_printEngine.get();
    const RasterEngine* raster = engine != nullptr ? engine->m_rasterEngine : nullptr;
    if (raster == nullptr || raster->GetMemoryDC() == nullptr) {
        return RECT{};
    }
    // Right and bottom are position plus size: a surface of 100 x 50 at (10, 20) gives {10, 20,
    // 110, 70}.
    return RECT{raster->X(), raster->Y(), raster->X() + raster->Width(),
                raster->Y() + raster->Height()};
}

void CGraphicEngineManager::CopyToDevice(const HDC* target) {
    if (target == nullptr || *target == nullptr) {
        return;
    }
    if (m_engineMode == kDeviceContextMode) {
        // With direct output the engine draws on the target itself: nothing to copy.
        if (m_deviceEngine && m_deviceEngine->GetHDC() != nullptr &&
            m_deviceEngine->GetHDC() != *target) {
            const RECT& v = m_deviceEngine->m_viewRect;
            BitBlt(*target, v.left, v.top, v.right - v.left, v.bottom - v.top,
                   m_deviceEngine->GetHDC(), 0, 0, SRCCOPY);
        }
        return;
    }
    Paint(*target);
}

int CGraphicEngineManager::SetDeviceRect(const RECT& rect) {
    if (m_projection != nullptr) {
        // The projection works from a zero origin, so only the size is passed on: {10, 20, 110,
        // 70} becomes {0, 0, 100, 50}.
        m_projection->SetDeviceRect({0, 0, rect.right - rect.left, rect.bottom - rect.top});
    }
    if (m_deviceEngine) {
        m_deviceEngine->UpdateCanvas(rect);
    }
    // The saved pixels belong to the old size, so they are dropped before the surface changes.
    SaveSnapshot(false);
    if (m_engineMode == kRasterMode && m_printMode == 0 && m_rasterEngine) {
        return m_rasterEngine->SetDeviceRect(rect);
    }
    if (m_engineMode == kRasterMode && m_printMode != 0 && m_printEngine) {
        return m_printEngine->SetDeviceRect(rect);
    }
    return 0;
}

RasterEngine* CGraphicEngineManager::GetRasterEngine() const {
    // Answers the raster engine's surface even while a print engine is active, and the pushed one
    // between PushRasterEngine and PopRasterEngine.
    return m_rasterEngine ? m_rasterEngine->m_rasterEngine : nullptr;
}

void CGraphicEngineManager::PushRasterEngine(RasterEngine* engine) {
    if (m_rasterEngine) {
        // There is room for one saved surface, so pushes do not nest: each needs its
        // PopRasterEngine before the next, or the first surface pointer is lost.
        m_rasterEngine->m_savedRasterEngine = m_rasterEngine->m_rasterEngine;
        m_rasterEngine->m_rasterEngine = engine;
    }
}

void CGraphicEngineManager::PopRasterEngine() {
    if (m_rasterEngine) {
        // Needs a push before it. Without one the saved pointer is null, and the engine would be
        // left with no surface.
        m_rasterEngine->m_rasterEngine = m_rasterEngine->m_savedRasterEngine;
        m_rasterEngine->m_savedRasterEngine = nullptr;
    }
}

void CGraphicEngineManager::SetScaleFactor(double factor) {
    if (m_deviceEngine) {
        m_deviceEngine->SetScale(factor);
    }
    if (m_rasterEngine) {
        m_rasterEngine->SetScale(factor);
    }
    if (m_labeler) {
        // The labeler needs the scale as well, since it sets the distance of the halo passes from
        // the text.
        m_labeler->SetScale(factor);
    }
}

void CGraphicEngineManager::SetMinSegmentLength(int32_t pixels) {
    if (RasterEngine* raster = GetRasterEngine(); raster != nullptr) {
        raster->Core().SetMinSegmentLength(pixels);
    }
}

// With on false the stored copy is dropped, with true it is replaced by the present pixels. In
// device-context mode neither happens.
void CGraphicEngineManager::SaveSnapshot(bool on) {
    RasterEngine* raster = GetRasterEngine();
    if (raster == nullptr || m_engineMode != kRasterMode) {
        return;
    }
    if (!on) {
        m_snapshot = BackgroundSnapshot{};
        return;
    }
    if (raster->Pixels() == nullptr) {
        return;
    }
    // Each factor is widened before multiplying, because a product such as 50000 x 50000 does not
    // fit in 32 bits.
    const size_t count =
        static_cast<size_t>(raster->Width()) * static_cast<size_t>(raster->Height());
    m_snapshot.pixels.assign(raster->Pixels(), raster->Pixels() + count);
    m_snapshot.width = raster->Width();
    m_snapshot.height = raster->Height();
    m_snapshot.valid = 1;
}

void CGraphicEngineManager::RestoreSnapshot() {
    RasterEngine* raster = GetRasterEngine();
    if (raster == nullptr || m_engineMode != kRasterMode || m_snapshot.valid == 0 ||
        raster->Pixels() == nullptr) {
        return;
    }
    // A surface resized since the snapshot is left alone rather than overrun.
    if (raster->Width() != m_snapshot.width || raster->Height() != m_snapshot.height) {
        return;
    }
    // Equal width and height make both blocks the same length: 100 x 50 pixels are 20000 bytes.
    // The snapshot stays valid, so it can be restored repeatedly.
    std::memcpy(raster->Pixels(), m_snapshot.pixels.data(),
                m_snapshot.pixels.size() * sizeof(uint32_t));
}

void CGraphicEngineManager::TransformPoints(const POINT* map, POINT* pixels, int32_t count) const {
    // Without a projection the output array is left untouched, so the caller cannot count on it
    // being filled. The other three transforms do the same.
    if (m_projection != nullptr) {
        m_projection->WorldToDevice(map, pixels, count);
    }
}
void CGraphicEngineManager::InverseTransformPoints(const POINT* pixels, POINT* map,
                                                   int32_t count) const {
    if (m_projection != nullptr) {
        m_projection->DeviceToWorld(pixels, map, count);
    }
}
void CGraphicEngineManager::TransformPointsF(const DoublePoint* map, DoublePoint* pixels,
                                             int32_t count) const {
    if (m_projection != nullptr) {
        m_projection->WorldToDeviceF(map, pixels, count);
    }
}
void CGraphicEngineManager::InverseTransformPointsF(const DoublePoint* pixels, DoublePoint* map,
                                                    int32_t count) const {
    if (m_projection != nullptr) {
        m_projection->DeviceToWorldF(pixels, map, count);
    }
}
void CGraphicEngineManager::SetMapScale(double unitsPerPixel) {
    if (m_projection != nullptr) {
        m_projection->SetScale(unitsPerPixel);
    }
}
double CGraphicEngineManager::GetMapScale() const {
    // Without a projection the answer is 0, which a caller must not divide by.
    return m_projection != nullptr ? m_projection->GetScale() : 0;
}
void CGraphicEngineManager::SetMapCenter(double x, double y) {
    if (m_projection != nullptr) {
        m_projection->SetCenter(x, y);
    }
}
void CGraphicEngineManager::GetMapCenter(double& x, double& y) const {
    const DoublePoint c = m_projection != nullptr ? m_projection->GetCenter() : DoublePoint{0, 0};
    x = c.x;
    y = c.y;
}
void CGraphicEngineManager::SetRotation(double degrees) {
    if (m_projection != nullptr) {
        m_projection->SetRotation(degrees);
    }
}
double CGraphicEngineManager::GetRotation() const {
    return m_projection != nullptr ? m_projection->GetRotation() : 0;
}
void CGraphicEngineManager::SetView(DoublePoint centre, double unitsPerPixel, double degrees) {
    if (m_projection != nullptr) {
        m_projection->SetView(centre, unitsPerPixel, degrees);
    }
}
void CGraphicEngineManager::MoveByPixels(POINT from, POINT to) {
    if (m_projection != nullptr) {
        m_projection->MoveByPixels(from, to);
    }
}
bool CGraphicEngineManager::SetBirdView(int32_t on) {
    if (m_projection != nullptr) {
        m_projection->SetBirdView(on != 0);
    }
    // The answer tells whether the argument was exactly 1, not what the projection now does: 2
    // turns the view on and answers false.
    return on == 1;
}

int CGraphicEngineManager::PrepareOffscreen(const RECT& rect) {
    // This and the following calls give back what the active engine's entry returns. As 0 is also
    // the answer without an engine, it does not prove that something was drawn.
    return CALL_ENTRY(PrepareOffscreen, rect);
}
int CGraphicEngineManager::SetPenColour(uint32_t colour) {
    return CALL_ENTRY(SetPenColour, colour);
}
int CGraphicEngineManager::SetFillColour(uint32_t colour) {
    return CALL_ENTRY(SetFillColour, colour);
}
int CGraphicEngineManager::SetTransparency(uint8_t t) {
    return CALL_ENTRY(SetTransparency, t);
}
int CGraphicEngineManager::SetRasterOp(uint8_t mode) {
    return CALL_ENTRY(SetRasterOp, mode);
}
int CGraphicEngineManager::SetPenWidth(uint16_t width) {
    return CALL_ENTRY(SetPenWidth, width);
}
int CGraphicEngineManager::SetAnchorFlags(uint8_t flags) {
    return CALL_ENTRY(SetAnchorFlags, flags);
}
int CGraphicEngineManager::SetAntiAliasing(uint8_t on) {
    return CALL_ENTRY(SetAntiAliasing, on);
}
int CGraphicEngineManager::GetAntiAliasing() {
    // Written out because CALL_ENTRY puts a comma after the arguments, which does not compile when
    // there are none. Clear does the same.
    return m_active != nullptr && m_table.GetAntiAliasing != nullptr
               ? m_table.GetAntiAliasing(m_active)
               : 0;
}
int CGraphicEngineManager::Clear() {
    return m_active != nullptr && m_table.Clear != nullptr ? m_table.Clear(m_active) : 0;
}
int CGraphicEngineManager::Line(RasterPoint p1, RasterPoint p2) {
    return CALL_ENTRY(Line, p1, p2);
}
int CGraphicEngineManager::MoveTo(RasterPoint p) {
    return CALL_ENTRY(MoveTo, p);
}
int CGraphicEngineManager::LineTo(RasterPoint p) {
    return CALL_ENTRY(LineTo, p);
}
int CGraphicEngineManager::DashedLineTo(RasterPoint p, const uint32_t* pattern, int32_t length) {
    return CALL_ENTRY(DashedLineTo, p, pattern, length);
}
int CGraphicEngineManager::Polyline(const RasterPoint* points, int32_t count) {
    return CALL_ENTRY(Polyline, points, count);
}
int CGraphicEngineManager::FillRect(RasterPoint corner, RasterSize size) {
    return CALL_ENTRY(FillRect, corner, size);
}
int CGraphicEngineManager::RectangleOutline(RasterPoint corner, RasterSize size) {
    return CALL_ENTRY(RectangleOutline, corner, size);
}
int CGraphicEngineManager::FillCircle(RasterPoint centre, int32_t diameter) {
    return CALL_ENTRY(FillCircle, centre, diameter);
}
int CGraphicEngineManager::CircleOutline(RasterPoint centre, int32_t diameter) {
    return CALL_ENTRY(CircleOutline, centre, diameter);
}
int CGraphicEngineManager::FillRoundRect(RasterPoint corner, RasterSize size, int32_t diameter) {
    return CALL_ENTRY(FillRoundRect, corner, size, diameter);
}
int CGraphicEngineManager::RoundRectOutline(RasterPoint corner, RasterSize size, int32_t diameter) {
    return CALL_ENTRY(RoundRectOutline, corner, size, diameter);
}
int CGraphicEngineManager::FillEllipse(RasterPoint centre, RasterSize radii) {
    return CALL_ENTRY(FillEllipse, centre, radii);
}
int CGraphicEngineManager::EllipseOutline(RasterPoint centre, RasterSize radii) {
    return CALL_ENTRY(EllipseOutline, centre, radii);
}
int CGraphicEngineManager::FillPolygon(const RasterPoint* points, int32_t count,
                                       const FillPattern* pattern) {
    return CALL_ENTRY(FillPolygon, points, count, pattern);
}
int CGraphicEngineManager::PolygonOutline(const RasterPoint* points, int32_t count) {
    return CALL_ENTRY(PolygonOutline, points, count);
}
int CGraphicEngineManager::DrawBitmapScaled(RasterPoint centre, const uint32_t* pixels,
                                            int32_t width, int32_t height,
                                            const uint8_t* transparent) {
    // A missing bitmap is answered here with 0, so the engines are not called with null pixels.
    if (pixels == nullptr) {
        return 0;
    }
    return CALL_ENTRY(DrawBitmapScaled, centre, pixels, width, height, transparent);
}
int CGraphicEngineManager::DrawBitmap(RasterPoint centre, const uint32_t* pixels, int32_t width,
                                      int32_t height, const uint8_t* transparent) {
    if (pixels == nullptr) {
        return 0;
    }
    return CALL_ENTRY(DrawBitmap, centre, pixels, width, height, transparent);
}
int CGraphicEngineManager::WidePolyline(const RasterPoint* points, int32_t width, int32_t count) {
    // Width comes before count, unlike the count in Polyline. Both are 32-bit integers, so the
    // compiler does not notice a swap.
    return CALL_ENTRY(WidePolyline, points, width, count);
}
int CGraphicEngineManager::ChangeBrightness(RasterSurfaceRecord* surface, int32_t percent) {
    return CALL_ENTRY(ChangeBrightness, surface, percent);
}
int CGraphicEngineManager::CopySurfaceArea(const RasterSurfaceRecord* source, int32_t kind,
                                           const int32_t* params) {
    RasterEngine* raster = GetRasterEngine();
    if (raster == nullptr) {
        return 0;
    }
    // The target is the surface GetRasterEngine names, whichever engine is active. Without a
    // raster engine, as after a switch to device-context mode, nothing is copied.
    return CALL_ENTRY(CopySurfaceArea, &raster->Surface(), source, kind, params);
}
int CGraphicEngineManager::CopySurface(const RasterSurfaceRecord* source,
                                       const SurfacePlacement& placement) {
    // The rectangle copy takes pixel (x + i, y + j) of the source to (i, j) of the drawing and
    // leaves out what lies before the source: a rectangle starting at (-x, -y) so puts the
    // source's first pixel at (x, y).
    const int32_t params[] = {-placement.x, -placement.y, placement.x + placement.width,
                              placement.y + placement.height};
    // Kind 0 is the rectangle copy. A placement at (10, 20) of 100 x 50 gives {-10, -20, 110, 70};
    // its mode and flags play no part here.
    return CopySurfaceArea(source, 0, params);
}
int CGraphicEngineManager::DrawLabel(int32_t x, int32_t y, LabelRecord* label) {
    // Drawing goes through the active engine, whereas the font and measuring calls below speak to
    // the labeler directly and work without an active engine.
    return CALL_ENTRY(DrawLabel, x, y, label);
}

void CGraphicEngineManager::SelectFont(int32_t fontIndex, int32_t styleIndex) {
    if (m_labeler) {
        m_labeler->SelectFont(fontIndex, styleIndex);
    }
}
void CGraphicEngineManager::MeasureLabel(LabelRecord* label, int32_t* width, int32_t* height) {
    // Without a labeler neither width nor height is written, so callers should set them
    // beforehand. GetTextExtent behaves the same way.
    if (m_labeler) {
        m_labeler->MeasureLabel(label, width, height);
    }
}
void CGraphicEngineManager::GetTextExtent(const char16_t* text, int32_t length, int32_t* width,
                                          int32_t* height, LabelRecord* label) {
    if (m_labeler) {
        m_labeler->GetTextExtent(text, length, width, height, label);
    }
}
