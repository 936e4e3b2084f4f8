#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// One map data set as the address search and reverse locating see it: the three files of
// one base path, base + ".lv1" (map objects), base + ".gcd" (regions and cities) and
// base + ".gcx" (crossings). The ".lv1" and ".gcd" objects are borrowed from the data
// access manager, the ".gcx" object is owned.
//
// Open: 0; geoerr::CannotOpenLv1 when the ".lv1" file is missing or unreadable as a container, else
// geoerr::CannotOpenGcd for the ".gcd", else geoerr::CannotOpenGcx for the ".gcx"; other codes of
// the manager as they come (an
// ".lv1" already taken is given back). Every file that exists stays open in every case; a
// ".gcx" that fails for another reason only stays closed. IsOpen: the ".lv1" and ".gcd"
// files are open. RefusedFile and RefusedCode: after Open, the file that is there but could
// not be opened (a damaged file) and its code: the ".lv1" or ".gcd" that failed the Open, or
// the ".gcx" that stays closed; else empty and 0. RefusedReason: for a refused file that is
// there but could not be opened at all (geoerr::CannotOpenFile), the file cache's text that
// names it and says why ("<path>: cannot be opened: too many open files"); else empty.
//
// Access brackets reading; it does not nest (a second Access answers 0, one Unaccess ends the
// bracket). Close and the destructor end the bracket and give the objects back.
//
// One thread at a time per source.

#include "common/text/WideString.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

class CDataAccess;
class CDataAccessManager_Impl;
class CGcdDataAccess;
class CGcxDataAccess;
class LineRecordMarks;

// Up to 20 circles of a preload and their bounding box.
struct PreloadArea {
    static constexpr int32_t kMaxCircles = 20;
    struct Circle {
        int32_t reserved = 0;
        uint16_t x = 0;
        uint16_t y = 0;
        uint16_t radius = 0;
        uint8_t level = 0;
    };
    Circle circles[kMaxCircles];
    int32_t count = 0;
    int32_t minX = INT_MAX;
    int32_t maxX = INT_MIN;
    int32_t minY = INT_MAX;
    int32_t maxY = INT_MIN;
    bool nonEmpty = false;

    void Reset();
    // A 21st circle is not added (false).
    bool Add(uint8_t level, uint16_t x, uint16_t y, uint16_t radius);
};

class GeoAccessSource {
public:
    static constexpr int32_t kLv1Missing = geoerr::CannotOpenLv1;
    static constexpr int32_t kGcdMissing = geoerr::CannotOpenGcd;
    static constexpr int32_t kGcxMissing = geoerr::CannotOpenGcx;

    explicit GeoAccessSource(CDataAccessManager_Impl* manager);
    virtual ~GeoAccessSource();
    GeoAccessSource(const GeoAccessSource&) = delete;
    GeoAccessSource& operator=(const GeoAccessSource&) = delete;

    int32_t Open(const WideString& basePath);
    int32_t Close();
    bool IsOpen() const;
    int32_t Access();
    int32_t Unaccess();
    bool IsAccessed() const { return m_bAccessed; }
    // Accesses the source and preloads the geocoding data of the whole grid: the tile set marks
    // its tile list and the data of its tiles in a preload job, which then reads the marked
    // blocks into the cache. The source stays accessed. 0.
    int32_t Preload();

    CDataAccess* GetDataAccess() const { return m_pLv1; }
    CGcdDataAccess* GetGcdDataAccess() const { return m_pGcd; }
    CGcxDataAccess* GetGcxDataAccess() const { return m_pGcx.get(); }
    // The marks the line record cursors leave on the tiles (LineRecordMarks.h), made on the first
    // call; emptied when the source closes.
    LineRecordMarks& LineMarks();
    const WideString& RefusedFile() const { return m_refusedFile; }
    int32_t RefusedCode() const { return m_refusedCode; }
    const std::string& RefusedReason() const { return m_refusedReason; }

private:
    CDataAccess* m_pLv1 = nullptr;       // borrowed from the manager
    CGcdDataAccess* m_pGcd = nullptr;    // borrowed from the manager
    CDataAccessManager_Impl* m_pManager; // borrowed
    std::unique_ptr<CGcxDataAccess> m_pGcx;
    std::unique_ptr<LineRecordMarks> m_pLineMarks;
    bool m_bAccessed = false;
    WideString m_refusedFile;
    int32_t m_refusedCode = 0;
    std::string m_refusedReason;

    void Refuse(const WideString& path, int32_t code);
};
