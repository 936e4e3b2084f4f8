/*
 * Sets up and tears down what is needed to draw one map folder. Initialize takes the global lock
 * and runs its steps in a fixed order: label collector and work buffers, map file renderers, their
 * sorting, building renderers, the widest scale, then the layers. Renderers, data accesses and
 * level masks sit in three lists sharing one index, so an entry is added or swapped in all three
 * together. Later steps receive raw pointers to what earlier ones made; ReleaseAll therefore takes
 * down the users before the things they use, after a failed start as well as at shutdown.
 */
#include "kernel/rendering/renderer/MapRendererImpl.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "kernel/rendering/renderer/MapBdgRenderer.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <new>
#include <set>
#include <utility>

namespace {

constexpr char kChannel[] = "relib";

// Map category code -> drawing rank.
constexpr std::array<std::pair<int32_t, int32_t>, 51> kCategoryRanks{{
    {1, 24},  {2, 34},  {3, 50},  {11, 30}, {12, 19}, {13, 35},  {14, 33}, {15, 37}, {16, 7},
    {17, 10}, {18, 23}, {30, 6},  {31, 13}, {32, 15}, {33, 3},   {34, 4},  {36, 26}, {39, 5},
    {40, 28}, {41, 22}, {43, 18}, {44, 2},  {45, 14}, {46, 9},   {47, 8},  {48, 20}, {49, 1},
    {50, 47}, {51, 21}, {52, 44}, {53, 16}, {54, 17}, {55, 40},  {56, 49}, {57, 45}, {58, 12},
    {59, 36}, {62, 46}, {75, 43}, {81, 32}, {85, 29}, {86, 38},  {87, 39}, {89, 42}, {90, 11},
    {93, 48}, {94, 27}, {95, 25}, {96, 52}, {98, 51}, {382, 41},
}};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Both separators count, so "maps/a\f_12.lv3" gives "f_12.lv3"; a path without a separator comes
// back whole, and one ending in a separator gives an empty name.
std::u16string FileName(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The comparison is case-sensitive, and a text shorter than the prefix compares unequal, so short
// and empty names simply answer false.
bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsHeightFile(const std::u16string& name) {
    return StartsWith(name, u"height") || StartsWith(name, u"h_");
}

// The size test comes first because the three index reads depend on it. For the letter m,
// "m12.lv3" and "m123.lv3" match, while "m1.lv3" fails at the dot.
bool IsLetterAndTwoDigits(const std::u16string& name, char16_t letter) {
    return name.size() >= 3 && name[0] == letter && IsDigit(name[1]) && IsDigit(name[2]);
}

bool IsSeaFile(const std::u16string& name) {
    return StartsWith(name, u"s_") || IsLetterAndTwoDigits(name, u'm');
}

// The height, sea and ferry tests start from different letters (h, s or m, f), so a file name
// falls into at most one of the three kinds.
bool IsFerryFile(const std::u16string& name) {
    return StartsWith(name, u"f_") || IsLetterAndTwoDigits(name, u'f');
}

std::string Narrow(const std::u16string& text) {
    return platform::base::Utf16ToUtf8(text);
}

} // namespace

CMapRendererImpl::CMapRendererImpl() : m_config(std::make_unique<CRenderConfiguration>()) {
    // The default settings until a "render.ini" is read over them.
    m_config->SetDefaults(false);
    m_config->SetChanged(true);
    Reset();
}

// ReleaseAll also runs for a renderer that is not initialised, so that data accesses still held go
// back to their manager; the members' own destructors would not return them.
CMapRendererImpl::~CMapRendererImpl() {
    if (m_initialized) {
        Uninitialize();
    } else {
        ReleaseAll();
    }
}

// Puts the flags and the path back to their start values but releases nothing, so tear-down calls
// ReleaseAll first. A pending cancel is dropped too, while the section, the configuration and the
// segment hooks stay as they are.
void CMapRendererImpl::Reset() {
    m_initialized = false;
    m_mapPath.clear();
    m_overview = false;
    m_overviewEngine.reset();
    m_newerData = false;
    m_filesLeftOut = false;
    m_cancel = false;
    m_noData = true;
    m_frameCache = true;
    m_lastFast = false;
}

// First sort key of OrderRenderers: the renderer's m_rank, narrowed to 16 bits.
uint16_t CMapRendererImpl::OrderOf(const CMapBaseRenderer& renderer) {
    return static_cast<uint16_t>(renderer.m_rank);
}

// Second sort key of OrderRenderers, compared between renderers whose first key is equal.
int32_t CMapRendererImpl::DataSetOf(const CMapBaseRenderer& renderer) {
    return renderer.m_category;
}

// ---- Initialisation ----

int32_t CMapRendererImpl::Initialize(const std::u16string& path, CDataAccessManager_Impl* manager) {
    // The lock has to be re-entrant: InitializeLocked may call Uninitialize, which takes it again
    // on the same thread.
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    int32_t result = 0;
    int32_t finished = kOutOfMemory;
    try {
        result = InitializeLocked(path, manager, finished);
    } catch (...) {
        LogText(kChannel, loglevel::Always, "CMapRendererImpl::Initialize failed");
        // The code of the last step that finished. Before the layer administration is built
        // the renderer is not usable, so an interruption there is an allocation failure and
        // never a success.
        result = finished;
        // A zero here means that the layers were already built when the exception came, so the
        // renderer is kept and the call answers success.
        if (result != 0) {
            // Nothing half-built stays for the next frame to draw with.
            ReleaseAll();
            // m_initialized is set before the layers are built, so it can already be true here;
            // without the reset an emptied renderer would still count as initialised.
            Reset();
        }
    }
    // Covers the failures that come back as a code, such as kNoMapData, where m_initialized was
    // not yet set. After an exception it runs ReleaseAll a second time, on members that are
    // already empty.
    if (result != 0 && !m_initialized) {
        ReleaseAll();
    }
    return result;
}

// The order of the steps matters. StageTwo comes first because the renderers are given pointers to
// its buffers and label collector. Sorting comes before LoadBuildings, so the building renderers
// stay behind the sorted map files. The layers come last because their search is built from the
// accesses collected on the way.
int32_t CMapRendererImpl::InitializeLocked(const std::u16string& path,
                                           CDataAccessManager_Impl* manager, int32_t& finished) {
    if (m_initialized) {
        Uninitialize();
    }
    ReleaseAll();
    m_mapPath = path;
    if (path.empty()) {
        LogFormat(kChannel, loglevel::Always, "CMapRendererImpl::Initialize path name %s is empty",
                  "");
        return kEmptyPath;
    }
    // The empty path has been turned away above, so back() is valid. "data/map" becomes
    // "data/map/", and a path that already ends in either separator is left alone.
    if (m_mapPath.back() != u'/' && m_mapPath.back() != u'\\') {
        m_mapPath += u'/';
    }
    // Has to be set before StageTwo, which passes the section to the label collector, and before
    // ComputeWidestScaleFactor, which divides by its size.
    m_section = m_config->GetPixelRect();
    const int32_t stage = StageTwo(manager);
    if (stage != 0) {
        return stage;
    }
    const int32_t levels = LoadLevelFiles();
    if (levels != 0) {
        return levels;
    }
    m_config->SetSortedLevelRenderers(OrderRenderers());
    LoadBuildings();
    // Tested after the buildings are loaded, so a folder that holds building files alone is still
    // accepted.
    if (m_maplevel.empty()) {
        return kNoMapData;
    }
    m_initialized = true;
    m_noData = false;
    ComputeWidestScaleFactor();
    const int32_t layers = InitializeLayerAdministration();
    // From here on an exception reports this code instead of kOutOfMemory, and Initialize then
    // keeps the renderer.
    finished = layers;
    m_config->SectionGuard().Init(&m_config->GetTotalRect(), m_section);
    for (auto& renderer : m_maplevel) {
        if (auto* level = dynamic_cast<CMapLevelRenderer*>(renderer.get())) {
            // The renderers get the address of the hook block, not a copy, so hooks set through
            // the facade later reach them without another pass. The cast skips the building
            // renderers.
            level->SetSegmentHooks(&m_hooks);
        }
    }
    return layers;
}

// Makes the objects that the renderers will share. It answers 0 on every path; a failed allocation
// leaves as an exception and is handled in Initialize.
int32_t CMapRendererImpl::StageTwo(CDataAccessManager_Impl* manager) {
    m_manager = manager;
    // Without a manager from the caller the renderer makes its own. m_manager points to the one in
    // use either way, and ReleaseAll destroys just the owned one.
    if (m_manager == nullptr) {
        m_ownManager = std::make_unique<CDataAccessManager_Impl>();
        m_manager = m_ownManager.get();
    }
    // No collector is in force after ReleaseAll; -1 records that, and the call below builds one
    // for the configured mode. The renderer list is still empty then, so LoadLevelFiles and
    // LoadBuildings pass the collector on themselves.
    m_labelMode = -1;
    SetUpLabelCollector(m_config->GetLabelMode());
    m_viewSegCache.reserve(kSegmentCapacity);
    m_viewPointCache.reserve(kPointCapacity);
    m_cacheSuCoord = std::make_unique<CPointCollector>(kCoordinateCapacity);
    m_cacheSuCoord->EnsureBuffer();
    m_cachePixCoord = std::make_unique<CPointCollector>(kCoordinateCapacity);
    m_cachePixCoord->EnsureBuffer();
    m_areaPolygon = std::make_unique<CAreaPolygonStore>(kAreaCapacity);
    m_areaPolygon->EnsureBuffer();
    m_areaPolygon->SetConfiguration(m_config.get());
    m_coord2d = std::make_unique<CRectCollector>(kSmallCapacity);
    m_pixR = std::make_unique<CRectCollector>(kSmallCapacity);
    m_pix = std::make_unique<CPointCollector>(kSmallCapacity);
    m_tileCoord = std::make_unique<CPointCollector>(kSmallCapacity);
    for (CRectCollector* c : {m_coord2d.get(), m_pixR.get()}) {
        c->EnsureBuffer();
    }
    for (CPointCollector* c : {m_pix.get(), m_tileCoord.get()}) {
        c->EnsureBuffer();
    }
    // ReleaseAll leaves this table filled, so it is cleared and written again from the constant
    // ranks at each start.
    m_categoryRanks.clear();
    for (const auto& [code, rank] : kCategoryRanks) {
        m_categoryRanks[code] = rank;
    }
    return 0;
}

// Works in three passes: choose the files, open them, then build a renderer for each opened one. A
// file that cannot be opened is skipped, whereas a renderer that fails to initialise ends the
// whole start with its code.
int32_t CMapRendererImpl::LoadLevelFiles() {
    CDataLocator locator;
    locator.SetSearchPattern(WideString(u"*.lv?"));
    std::vector<WideString> found;
    locator.Locate(WideString(m_mapPath.c_str()), found);
    std::vector<std::u16string> files;
    // Two rounds over the same hits put the height files last. From "h_01.lv2", "a.lv1" and
    // "b.lv9" the list becomes "a.lv1", "h_01.lv2"; "b.lv9" is dropped because its last character
    // lies outside 1 to 7.
    for (const bool heights : {false, true}) {
        for (const WideString& hit : found) {
            const std::u16string file(hit.CStr(), static_cast<size_t>(hit.Length()));
            // The zero character stands in for an empty name and fails the range test below, so
            // back() is not called on an empty string.
            const char16_t last = file.empty() ? u'\0' : file.back();
            // The ferry files ("f_" files) are drawn by ferry renderers like any level.
            if (last < u'1' || last > u'7' || IsHeightFile(FileName(file)) != heights) {
                continue;
            }
            files.push_back(file);
        }
    }
    struct Opened {
        std::u16string path;
        CDataAccess* access;
        int32_t mask;
    };
    std::vector<Opened> opened;
    for (const std::u16string& file : files) {
        CDataAccess* access = nullptr;
        const int32_t code = m_manager->GetDataAccess(WideString(file.c_str()), access, true, true);
        if (code != 0 || access == nullptr) {
            // The file is left out and the others are drawn. The manager has logged the file
            // and its error (once for the file); a file found a moment ago that can no longer
            // be opened is logged here.
            m_filesLeftOut = true;
            if (code == geoerr::FileNotFound) {
                LogFormat(kChannel, loglevel::Error,
                          "CMapRendererImpl::Initialize: %s cannot be opened; left out",
                          Narrow(file).c_str());
            }
            continue;
        }
        // The mask is 4 to the power of the level digit minus one: ".lv1" keeps 1, ".lv3" is
        // multiplied twice and gives 16, ".lv7" gives 4096.
        int32_t mask = 1;
        for (char16_t d = u'1'; d < file.back(); ++d) {
            mask *= 4;
        }
        opened.push_back({file, access, mask});
    }
    // One set of pointers serves all the level renderers, so they work in the same buffers and
    // read the same rank table. These members must outlive the renderers, which is why ReleaseAll
    // clears the renderer list before it touches them.
    CMapLevelRenderer::Shared shared;
    shared.lines = &m_viewSegCache;
    shared.points = &m_viewPointCache;
    shared.areas = m_areaPolygon.get();
    shared.mapUnits = m_cacheSuCoord.get();
    shared.pixels = m_cachePixCoord.get();
    shared.dataSetOrder = &m_dataSetOrder;
    shared.categoryRanks = &m_categoryRanks;
    for (const Opened& file : opened) {
        const std::u16string name = FileName(file.path);
        CMapLevelRenderer::Kinds kinds;
        kinds.height = IsHeightFile(name);
        kinds.sea = IsSeaFile(name);
        kinds.ferry = IsFerryFile(name);
        auto renderer = std::make_unique<CMapLevelRenderer>();
        renderer->SetCancelSource(&m_cancel);
        const int32_t code = renderer->Initialize(file.access, m_config.get(), m_labels.get(),
                                                  shared, file.mask, kinds);
        // The renderer and its access are stored before the code is checked, so that ReleaseAll
        // also cleans up after the one that failed.
        m_maplevel.push_back(std::move(renderer));
        m_levelAccess.push_back(file.access);
        m_levelMasks.push_back(file.mask);
        if (code != 0) {
            LogFormat(kChannel, loglevel::Always, "CMapRendererImpl::Initialize %d", code);
            // The files not yet handed to a renderer go back to the manager.
            for (size_t i = m_levelAccess.size(); i < opened.size(); ++i) {
                m_manager->ReleaseDataAccess(opened[i].access);
            }
            return code;
        }
        // The static cast holds because this function has just appended a CMapLevelRenderer;
        // building renderers join the list later.
        auto* level = static_cast<CMapLevelRenderer*>(m_maplevel.back().get());
        if ((level->Level() == 6 || level->Level() == 7) && level->HasNoKind() &&
            level->DataVersionFlag()) {
            m_newerData = true;
        }
    }
    return 0;
}

// Adds the building renderers behind the sorted map file renderers. Each early return leaves the
// configuration saying that there are no buildings, as ReleaseAll set it at the start of this
// initialisation.
void CMapRendererImpl::LoadBuildings() {
    std::vector<WideString> found;
    EBuildingFileKind kind = EBuildingFileKind::bfPaged;
    {
        CDataLocator locator;
        locator.SetPatternBdb();
        locator.Locate(WideString(m_mapPath.c_str()), found);
    }
    if (found.empty()) {
        kind = EBuildingFileKind::bfClassic;
        CDataLocator locator;
        locator.SetPatternBdg();
        locator.Locate(WideString(m_mapPath.c_str()), found);
    }
    if (found.empty()) {
        return;
    }
    BuildingDataAccessHelper helper(kind);
    // A building file that cannot be read is left out and logged once, as the manager logs
    // map data files.
    helper.SetFailureReport([this](const WideString& path, int32_t code) {
        // ComputeWidestScaleFactor reads this flag, so the buildings have to be loaded before it
        // runs.
        m_filesLeftOut = true;
        m_manager->ReportUnreadable(path, code);
    });
    const auto count = static_cast<int32_t>(found.size());
    if (helper.CreateMapBdgRenderer(count, found, m_manager->GetFileCache()) <= 0) {
        return;
    }
    bool any = false;
    // Runs over all the files found, not over the number the helper reported, because the index
    // names a file in that list; a null result is passed over.
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<MapBdgRenderer> renderer =
            helper.create(i, m_config.get(), m_labels.get(), m_coord2d.get(), m_pixR.get(),
                          m_pix.get(), m_tileCoord.get(), 1);
        if (renderer) {
            renderer->SetCancelSource(&m_cancel);
            m_maplevel.push_back(std::move(renderer));
            // A building renderer has no data access from the manager. The null entry keeps the
            // three lists in step, and the code that releases or collects accesses skips it.
            m_levelAccess.push_back(nullptr);
            m_levelMasks.push_back(1);
            any = true;
        }
    }
    m_config->SetHasBuildings(any);
    if (any) {
        // The level renderers were built before it was known whether buildings would be drawn, so
        // they are told afterwards.
        for (auto& renderer : m_maplevel) {
            if (auto* level = dynamic_cast<CMapLevelRenderer*>(renderer.get())) {
                level->SetHasBuildingRenderers(true);
            }
        }
    }
}

// Sorts in place in three stages: special kinds to the front, the rest by order value, then each
// order group by data set. The result goes to the configuration as its sorted flag.
bool CMapRendererImpl::OrderRenderers() {
    const auto n = static_cast<int32_t>(m_maplevel.size());
    if (n < 2) {
        return false;
    }
    // The three lists move together; otherwise a renderer would be paired with another one's
    // access and mask.
    auto swap = [this](int32_t a, int32_t b) {
        std::swap(m_maplevel[static_cast<size_t>(a)], m_maplevel[static_cast<size_t>(b)]);
        std::swap(m_levelAccess[static_cast<size_t>(a)], m_levelAccess[static_cast<size_t>(b)]);
        std::swap(m_levelMasks[static_cast<size_t>(a)], m_levelMasks[static_cast<size_t>(b)]);
    };
    // Everything before this index is already placed. With plain A, sea S and height H, the height
    // round swaps H with A, giving H, S, A; the sea round keeps S at index 1, and front ends at 2,
    // leaving A as the plain part.
    int32_t front = 0;
    const std::array<uint8_t (CMapBaseRenderer::*)() const, 3> kinds{
        &CMapBaseRenderer::IsHeightLevel, &CMapBaseRenderer::IsSeaLevel,
        &CMapBaseRenderer::IsFerryLevel};
    for (auto kind : kinds) {
        for (int32_t i = front; i < n; ++i) {
            if ((m_maplevel[static_cast<size_t>(i)].get()->*kind)() != 0 &&
                (kind == &CMapBaseRenderer::IsHeightLevel ||
                 m_maplevel[static_cast<size_t>(i)]->IsHeightLevel() == 0)) {
                swap(i, front++);
            }
        }
    }
    if (front >= n) {
        return false;
    }
    std::set<uint16_t> orders;
    for (int32_t a = front; a < n; ++a) {
        // Exchange sort: when the inner loop ends, position a holds the smallest order value left,
        // so the value put into the set below is final for that position.
        for (int32_t b = a + 1; b < n; ++b) {
            if (OrderOf(*m_maplevel[static_cast<size_t>(a)]) >
                OrderOf(*m_maplevel[static_cast<size_t>(b)])) {
                swap(a, b);
            }
        }
        orders.insert(OrderOf(*m_maplevel[static_cast<size_t>(a)]));
    }
    // With a single order value the data set sort is skipped, and the renderers stay as the
    // exchanges above left them.
    if (orders.size() <= 1) {
        return false;
    }
    for (const uint16_t order : orders) {
        for (int32_t a = front; a < n; ++a) {
            if (OrderOf(*m_maplevel[static_cast<size_t>(a)]) != order) {
                continue;
            }
            // Equal orders lie next to each other by now, so the loop can stop at the first
            // different one. The pairs (2,7), (1,9), (2,3) of order and data set become (1,9),
            // (2,7), (2,3) in the first sort and (1,9), (2,3), (2,7) here.
            for (int32_t b = a + 1; b < n && OrderOf(*m_maplevel[static_cast<size_t>(b)]) == order;
                 ++b) {
                if (DataSetOf(*m_maplevel[static_cast<size_t>(a)]) >
                    DataSetOf(*m_maplevel[static_cast<size_t>(b)])) {
                    swap(a, b);
                }
            }
        }
    }
    return true;
}

// Works out how many map units one pixel must cover for the whole extent to fit. For a section of
// 800 by 600 pixels and an extent of 400000 by 240000 units, the width needs 500 and the height
// 400, so the larger value, 500, is taken.
void CMapRendererImpl::ComputeWidestScaleFactor() {
    // Widened to 64 bits because the section's empty start value has its extreme limits swapped: a
    // 32-bit difference would overflow, while this one is negative and leads to the return below.
    const int64_t width = int64_t{m_section.right} - m_section.left;
    const int64_t height = int64_t{m_section.bottom} - m_section.top;
    if (width <= 0 || height <= 0 || m_maplevel.empty()) {
        return;
    }
    // Starts inside out, so the first extent replaces all four sides. Map rectangles have top
    // above bottom, the opposite of the pixel section.
    RECT all{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (const auto& renderer : m_maplevel) {
        // The ferry files hold only the ferries' courses, in whole tiles of their coarse
        // levels: the map's own data gives the extent.
        if (renderer->IsFerryLevel() != 0) {
            continue;
        }
        const RECT& e = renderer->m_extent;
        all.left = std::min(all.left, std::min(e.left, e.right));
        all.right = std::max(all.right, std::max(e.left, e.right));
        all.top = std::max(all.top, std::max(e.top, e.bottom));
        all.bottom = std::min(all.bottom, std::min(e.top, e.bottom));
    }
    // Without the files left out the data's extent may be a corner of the map; the map's total
    // rectangle keeps the whole map within reach, so that the view still reaches what is drawn.
    if (m_filesLeftOut) {
        const RECT& total = m_config->GetTotalRect();
        all.left = std::min(all.left, std::min(total.left, total.right));
        all.right = std::max(all.right, std::max(total.left, total.right));
        all.top = std::max(all.top, std::max(total.top, total.bottom));
        all.bottom = std::min(all.bottom, std::min(total.top, total.bottom));
    }
    // Still inside out when no extent was taken in, for instance when ferry files are the sole
    // renderers; the scale is then left unchanged.
    if (all.left > all.right || all.bottom > all.top) {
        return;
    }
    const double extentWidth = static_cast<double>(all.right) - all.left;
    const double extentHeight = static_cast<double>(all.top) - all.bottom;
    m_widestFactor = std::max(extentHeight / static_cast<double>(height),
                              extentWidth / static_cast<double>(width));
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    // A larger scale shows more map per pixel, so a view zoomed out beyond the new limit is pulled
    // back to it.
    if (ge->GetMapScale() > m_widestFactor) {
        m_config->SetChanged(true);
        ge->SetMapScale(m_widestFactor);
    }
}

// Replaces the label collector and its grid when the mode changes or none exists yet. Mode 1
// places labels with a grid in map units, and any other value uses the pixel grid.
void CMapRendererImpl::SetUpLabelCollector(int32_t mode) {
    if (mode == m_labelMode && m_labels) {
        return;
    }
    if (m_labels) {
        m_labels->Flush();
    }
    m_labels.reset();
    m_labelGrid.reset();
    m_labelMode = mode;
    if (mode == 1) {
        m_labelGrid = std::make_shared<CCoverGridInMap>();
        m_labels = std::make_unique<CMapLabelCollector>(*m_config, m_labelGrid);
    } else {
        m_labelGrid = std::make_shared<CCoverGridInPixel>();
        m_labels = std::make_unique<CPixelLabelCollector>(*m_config, m_labelGrid);
    }
    m_labels->SetSection(m_section);
    m_labels->SetCancelSource(&m_cancel);
    // Renderers and the town layer hold plain pointers to the collector, so they must get the new
    // one before anything draws. During start-up both are still missing and this does nothing.
    for (auto& renderer : m_maplevel) {
        renderer->SetLabelCollector(m_labels.get());
    }
    if (m_townLayer) {
        m_townLayer->SetLabelCollector(m_labels.get());
    }
}

int32_t CMapRendererImpl::InitializeLayerAdministration() {
    m_layerAdmin = std::make_unique<CLayerAdmin>();
    m_arrayDA.clear();
    // The search takes a plain array with a count, so the null entries of the building renderers
    // are left out.
    for (CDataAccess* access : m_levelAccess) {
        if (access != nullptr) {
            m_arrayDA.push_back(access);
        }
    }
    m_geoSearch =
        std::make_unique<CGeoSearch>(m_arrayDA.data(), static_cast<uint32_t>(m_arrayDA.size()));
    m_townLayer = std::make_unique<CTownLayer>(m_config.get(), m_geoSearch.get());
    m_streetLayer = std::make_unique<CStreetLayer>(m_config.get(), m_geoSearch.get());
    m_backgroundLayer = std::make_unique<CBackgroundLayer>(m_config.get(), m_geoSearch.get());
    m_traceLayer = std::make_unique<CTraceLayer>(m_config.get());
    m_heightLayer = std::make_unique<CHeightLayer>(m_config.get());
    m_seaLayer = std::make_unique<CSeaLayer>(m_config.get());
    CRenderConfiguration& config = *m_config;
    for (CLayer* layer : std::initializer_list<CLayer*>{m_townLayer.get(), m_streetLayer.get(),
                                                        m_backgroundLayer.get(), m_traceLayer.get(),
                                                        m_heightLayer.get(), m_seaLayer.get()}) {
        m_layerAdmin->AddLayer(layer, config);
    }
    m_townLayer->SetOption(1, 0);
    // The town layer did not exist when StageTwo built the collector, so it receives it here.
    m_townLayer->SetLabelCollector(m_labels.get());
    return 0;
}

// ---- Tear-down ----

int32_t CMapRendererImpl::Uninitialize() {
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    if (!m_initialized) {
        return kNotInitialized;
    }
    ReleaseAll();
    Reset();
    return 0;
}

// Can run at any stage of a start, since it tests what it dereferences and resetting an empty
// pointer does nothing. It leaves the status flags to Reset.
void CMapRendererImpl::ReleaseAll() {
    m_overviewEngine.reset();
    // Segment requests survive the tear-down while at least one hook is set, and are wiped when
    // none is. The hooks themselves are kept in both cases.
    if (m_hooks.hook0 == nullptr && m_hooks.hook1 == nullptr && m_hooks.hook2 == nullptr) {
        for (SegmentRequest& request : m_hooks.requests) {
            request = SegmentRequest{};
        }
        m_hooks.requestCount = 0;
    }
    // The layers are taken out of the administration while they still exist, because it was given
    // plain pointers to them.
    if (m_layerAdmin) {
        for (const int32_t id : {4, 1, 2, 3, 5, 6}) {
            m_config->SetChanged(true);
            m_layerAdmin->RemoveLayer(id, *m_config);
        }
    }
    m_traceLayer.reset();
    m_townLayer.reset();
    m_streetLayer.reset();
    m_backgroundLayer.reset();
    m_heightLayer.reset();
    m_seaLayer.reset();
    m_layerAdmin.reset();
    m_geoSearch.reset();
    m_arrayDA.clear();
    m_levels.Reset(kEmptyTileRect, 1);
    // The readers are let go before the access goes back to the manager, because the renderer was
    // initialised with that access.
    for (size_t i = 0; i < m_maplevel.size(); ++i) {
        if (auto* level = dynamic_cast<CMapLevelRenderer*>(m_maplevel[i].get())) {
            level->ReleaseReaders();
        } else if (auto* building = dynamic_cast<MapBdgRenderer*>(m_maplevel[i].get())) {
            building->Release();
        }
        if (m_levelAccess[i] != nullptr && m_manager != nullptr) {
            m_manager->ReleaseDataAccess(m_levelAccess[i]);
        }
    }
    m_maplevel.clear();
    m_levelAccess.clear();
    m_levelMasks.clear();
    // The configuration outlives the renderers: with them goes its word that buildings are drawn,
    // or a later map without building files would draw its borders as if it had some.
    m_config->SetHasBuildings(false);
    m_labels.reset();
    m_labelGrid.reset();
    m_labelMode = -1;
    m_viewSegCache = {};
    m_viewPointCache = {};
    m_areaPolygon.reset();
    m_cacheSuCoord.reset();
    m_cachePixCoord.reset();
    m_coord2d.reset();
    m_pixR.reset();
    m_pix.reset();
    m_tileCoord.reset();
    m_dataSetOrder.clear();
    // The manager goes last, after the accesses have been returned to it. For a borrowed manager
    // the reset does nothing and the pointer is merely forgotten.
    m_ownManager.reset();
    m_manager = nullptr;
}
