/*
 * Opens the three files of a map data set together, brackets reading on them and can fill the
 * cache with geocoding tiles ahead of use. Two of the file objects come from the data access
 * manager and go back to it in Close, while the third is created and destroyed here. m_bAccessed
 * holds the state of the bracket, so Close can end it before the objects go. Preload describes the
 * grid with a PreloadArea, copies it into a request and lets a cache job read what the tile set
 * marked.
 */
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/gcd/LineRecordMarks.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include <algorithm>
#include <new>

namespace {
// With this centre and radius the circle spans 32768 - 32767 = 1 to 32768 + 32767 = 65535 on both
// axes; a radius of 32768 would wrap the upper edge to 0 in 16 bits.
constexpr uint16_t kGridCentre = 32768;
constexpr uint16_t kGridRadius = 32767;
// The tile list and the data of the requested tiles.
constexpr uint32_t kPreloadTiles = TileSetBase::kPreloadTileList | TileSetBase::kPreloadTileData;
} // namespace

void PreloadArea::Reset() {
    for (Circle& circle : circles) {
        circle = Circle();
    }
    count = 0;
    // The box starts inverted, so the edges of the first circle replace all four values.
    minX = minY = INT_MAX;
    maxX = maxY = INT_MIN;
    nonEmpty = false;
}

bool PreloadArea::Add(uint8_t level, uint16_t x, uint16_t y, uint16_t radius) {
    if (count >= kMaxCircles) {
        return false;
    }
    Circle& circle = circles[count++];
    circle.reserved = 0;
    circle.x = x;
    circle.y = y;
    circle.radius = radius;
    circle.level = level;
    nonEmpty = true;
    // The box is kept in unsigned 16-bit coordinates, as the circles are.
    minX = std::min<int32_t>(minX, static_cast<uint16_t>(x - radius));
    maxX = std::max<int32_t>(maxX, static_cast<uint16_t>(x + radius));
    minY = std::min<int32_t>(minY, static_cast<uint16_t>(y - radius));
    maxY = std::max<int32_t>(maxY, static_cast<uint16_t>(y + radius));
    return true;
}

GeoAccessSource::GeoAccessSource(CDataAccessManager_Impl* manager) : m_pManager(manager) {}

GeoAccessSource::~GeoAccessSource() {
    Close();
}

void GeoAccessSource::Refuse(const WideString& path, int32_t code) {
    m_refusedFile = path;
    m_refusedCode = code;
    // The file cache's note is the one of this file: its open was the thread's last one.
    m_refusedReason = code == geoerr::CannotOpenFile ? FileCache::LastOpenFailure() : std::string();
}

// A missing file does not stop the next ones from being opened; its code is held back to the end,
// where ".lv1" outranks ".gcd" and that one ".gcx". Another failure of the first two files ends
// the call at once, with no later file tried.
int32_t GeoAccessSource::Open(const WideString& basePath) {
    Close();
    m_refusedFile = WideString();
    m_refusedCode = 0;
    m_refusedReason.clear();
    if (m_pManager == nullptr) {
        return geoerr::NotOpen;
    }
    const int32_t lv1 = m_pManager->GetDataAccess(basePath + u".lv1", m_pLv1, true, true);
    if (lv1 != 0 && lv1 != geoerr::FileNotFound) {
        Refuse(basePath + u".lv1", lv1);
        return lv1;
    }
    const int32_t gcd = m_pManager->GetGcdDataAccess(basePath + u".gcd", m_pGcd, true, true);
    if (gcd != 0 && gcd != geoerr::FileNotFound) {
        Refuse(basePath + u".gcd", gcd);
        m_pManager->ReleaseDataAccess(m_pLv1);
        m_pLv1 = nullptr;
        return gcd;
    }
    // This value stays when there is no file cache or the allocation fails. As it differs from
    // FileNotFound, the last line then answers 0 and the source opens without its crossings
    // object.
    int32_t gcx = geoerr::OutOfMemory;
    if (m_pManager->GetFileCache() != nullptr) {
        // nothrow: a failed allocation is reported as the out-of-memory code.
        m_pGcx.reset(new (std::nothrow) // NOLINT(*-owning-memory): owned by m_pGcx
                     CGcxDataAccess(m_pManager->GetFileCache(), 0));
        if (m_pGcx) {
            gcx = m_pGcx->Open(basePath + u".gcx");
            if (gcx != 0) {
                m_pGcx.reset();
            }
            if (gcx != 0 && gcx != geoerr::FileNotFound) {
                Refuse(basePath + u".gcx", gcx);
            }
        }
    }
    if (lv1 == geoerr::FileNotFound) {
        return kLv1Missing;
    }
    if (gcd == geoerr::FileNotFound) {
        return kGcdMissing;
    }
    return gcx == geoerr::FileNotFound ? kGcxMissing : 0;
}

int32_t GeoAccessSource::Close() {
    // The bracket ends first, because Unaccess still calls the objects that are given back or
    // destroyed below.
    Unaccess();
    // A closed source calls nothing of the manager: it may have gone since the source closed.
    if (m_pManager != nullptr && m_pLv1 != nullptr) {
        m_pManager->ReleaseDataAccess(m_pLv1);
    }
    if (m_pManager != nullptr && m_pGcd != nullptr) {
        m_pManager->ReleaseGcdDataAccess(m_pGcd);
    }
    m_pLv1 = nullptr;
    m_pGcd = nullptr;
    m_pGcx.reset();
    if (m_pLineMarks) {
        // Clearing keeps the LineRecordMarks object itself, so a reference handed out by LineMarks
        // stays valid until the source is destroyed.
        m_pLineMarks->Clear();
    }
    return 0;
}

LineRecordMarks& GeoAccessSource::LineMarks() {
    if (!m_pLineMarks) {
        m_pLineMarks = std::make_unique<LineRecordMarks>();
    }
    return *m_pLineMarks;
}

bool GeoAccessSource::IsOpen() const {
    return m_pLv1 != nullptr && m_pGcd != nullptr && m_pLv1->Frame().IsOpen() && m_pGcd->IsOpen();
}

int32_t GeoAccessSource::Access() {
    if (m_bAccessed) {
        return 0;
    }
    m_bAccessed = true;
    if (m_pLv1 != nullptr) {
        const int32_t result = m_pLv1->Access();
        if (result != 0) {
            // Without this reset the next Access would answer 0 without accessing anything, and
            // Unaccess would end a use that never began.
            m_bAccessed = false;
            return result;
        }
    }
    if (m_pGcd != nullptr) {
        m_pGcd->Access(); // a geocoding file without some of its parts still serves the rest
    }
    if (m_pGcx) {
        const int32_t result = m_pGcx->Access();
        if (result != 0) {
            // The uses begun above are ended here, since Unaccess does nothing once the flag is
            // false.
            if (m_pLv1 != nullptr) {
                m_pLv1->Unaccess();
            }
            if (m_pGcd != nullptr) {
                m_pGcd->Unaccess();
            }
            m_bAccessed = false;
            return result;
        }
    }
    return 0;
}

int32_t GeoAccessSource::Preload() {
    Access();
    if (m_pGcd == nullptr || !m_pGcd->GetTileSet().HasImpl() || m_pManager == nullptr ||
        m_pManager->GetFileCache() == nullptr) {
        return 0;
    }
    PreloadArea area;
    area.Reset();
    area.Add(0, kGridCentre, kGridCentre, kGridRadius);
    // The tile set marks the tile list and the data of the tiles the area touches; the job
    // then reads the marked blocks (a version-0 tile set marks nothing).
    SPreloadRequest request;
    for (int32_t i = 0; i < area.count; ++i) {
        const PreloadArea::Circle& circle = area.circles[i];
        SPreloadEntry& entry = request.entries[i];
        entry.kind = 0;
        entry.x = circle.x;
        entry.y = circle.y;
        entry.radius = circle.radius;
        entry.level = circle.level;
    }
    request.used = area.count;
    // The larger y goes in before the smaller one: for the grid circle the four values are 1,
    // 65535, 65535 and 1.
    request.rect[0] = area.minX;
    request.rect[1] = area.maxY;
    request.rect[2] = area.maxX;
    request.rect[3] = area.minY;
    request.area = area.nonEmpty ? 1 : 0;
    CPreloadJob job(m_pManager->GetFileCache());
    m_pGcd->GetTileSet().Impl()->Preload(job, request, kPreloadTiles);
    job.Execute(0);
    return 0;
}

int32_t GeoAccessSource::Unaccess() {
    // This test turns a second Unaccess into a no-op and lets Close call it without knowing
    // whether a bracket is open.
    if (!m_bAccessed) {
        return 0;
    }
    m_bAccessed = false;
    if (m_pLv1 != nullptr) {
        m_pLv1->Unaccess();
    }
    if (m_pGcd != nullptr) {
        m_pGcd->Unaccess();
    }
    if (m_pGcx) {
        m_pGcx->Unaccess();
    }
    return 0;
}
