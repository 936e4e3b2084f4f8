#pragma once
// Everything a reverse search reads, opened once per locator from the map's folder: the
// routing map data of the map's countries (routing and map data) with the waypoint linker on
// top, and the map data sets (one per country, the ".lv1", ".gcd" and ".gcx" of one base
// path) from which names, postal codes and house numbers are read. Map data sets open on
// first use and stay open until Close; ReleaseSearchCaches gives up what a search kept
// accessed.
//
// The data access manager of reverse locating is one per process: SetReverseLocatingDataAccess
// lends one (never destroyed by this library); without one the first open creates a manager
// of the library's own. An own manager replaced by a lent one lives on until the last
// reverse locating data opened through it are destroyed; later opens use the lent one.
//
// Open: 0, or reverse::kNoDataSet when no map data set lies under the path or no routing map
// data object exists. Routing map data or a linker that cannot be set up do not stop the open
// (HasLinker is then false), but for data that are there and cannot be read. GetCountrySource
// answers null for a country without a data set or one that cannot be opened.
//
// Failure: a file or folder of the map that is there but could not be read (a routing data or
// map data file that did not open, a folder that could not be listed, a data set refused as
// damaged), first at Open or later when a country's data set opens, named with its reason; empty
// while none was (a missing file is none). The searches over such data answer no partial result.
// UnroutedAt: a map data set found under the path without routing data of its own ("deu.gcd"
// and "deu.lv1" without "deu.rtg"), whose area holds the position (grid units): a search there
// would link to the roads of a neighbouring data set and answer their addresses. Its text names
// the missing routing data file; empty for a position in no such data set.
//
// One thread at a time; the process-wide manager pointer is set before the first open and is
// not guarded.

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDataAccessManager_Impl;
class CLinkerImpl;
class GeoAccessSource;
class RtgMapData;

// Lends the manager that every later open of reverse locating data uses (null: the library
// creates its own on the next open). 0.
int32_t SetReverseLocatingDataAccess(CDataAccessManager_Impl* manager);

class ReverseLocatingData {
public:
    ReverseLocatingData();
    ~ReverseLocatingData();
    ReverseLocatingData(const ReverseLocatingData&) = delete;
    ReverseLocatingData& operator=(const ReverseLocatingData&) = delete;

    int32_t Open(const Utf8String& path);
    // The open map data set of the country, or null; owned by this object.
    GeoAccessSource* GetCountrySource(int32_t countryCode);
    // The country by the country code type: 7 the decimal code, 0 the country's name, else
    // its name of that type; empty when the country has no data set or the read fails.
    Utf8String GetCountryText(int32_t countryCode, int32_t countryCodeType, int32_t languageId);
    void ReleaseSearchCaches();
    void Close();

    // Null until opened, or when it could not be set up.
    CLinkerImpl* Linker() const { return m_linkerReady ? m_pLinker.get() : nullptr; }
    RtgMapData* MapData() const { return m_pMapData.get(); }
    bool HasCountryTables() const { return m_pSets != nullptr; }
    CDataAccessManager_Impl* Manager() const { return m_pManager; }
    // How many times a map data set was opened since this object's open (for the tests).
    int32_t DataSetOpenCount() const { return m_dataSetOpens; }
    const std::string& Failure() const { return m_failure; }
    std::string UnroutedAt(double x, double y) const;

private:
    struct LinkerDeleter {
        void operator()(CLinkerImpl* linker) const;
    };
    struct CountryDataSets {
        // Country code -> the lower-cased file name of its data (folder removed).
        std::map<int32_t, std::u16string> countryNames;
        // Case-folded file name -> folder plus file name without extension.
        std::map<std::u16string, WideString> dataSetPaths;
        // Case-folded file name -> the open data set.
        std::map<std::u16string, std::unique_ptr<GeoAccessSource>> openDataSets;
    };

    CDataAccessManager_Impl* m_pManager = nullptr;         // lent, or held by m_ownManager
    std::shared_ptr<CDataAccessManager_Impl> m_ownManager; // keeps the library's own alive
    std::unique_ptr<RtgMapData> m_pMapData;
    std::unique_ptr<CLinkerImpl, LinkerDeleter> m_pLinker;
    bool m_linkerReady = false;
    std::unique_ptr<CountryDataSets> m_pSets;
    int32_t m_dataSetOpens = 0;
    std::string m_failure;
    // The data sets without routing data: the routing data file they lack and their area in grid
    // units, bottom left and top right corners.
    struct Unrouted {
        std::string missing;
        double left = 0;
        double bottom = 0;
        double right = 0;
        double top = 0;
    };
    std::vector<Unrouted> m_unrouted;

    // Keeps the first failure.
    void NoteFailure(const std::string& text);
    // Keeps the area of a data set that has map data and no routing data.
    void NoteUnrouted(const WideString& base);
};
