#include "kernel/locating/reverse/ReverseLocatingData.h"

#include "common/log/LogClient.h"
#include "common/os/PathHelpers.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/locating/reverse/ReverseTypes.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/CaseFold.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The country record is the first global region record.
constexpr uint32_t kGlobalRegions = 0;
constexpr int32_t kCountryRecord = 1;

// The process-wide manager of reverse locating: a lent one, or the library's own. Data opened
// through the own manager hold it too, so replacing it never pulls it from under them.
struct ManagerSlot {
    CDataAccessManager_Impl* lent = nullptr;
    std::shared_ptr<CDataAccessManager_Impl> own;
};

ManagerSlot& Slot() {
    static ManagerSlot slot;
    return slot;
}

// The file name of a path: after the last "\" or "/"; empty without either.
std::u16string FileNameAfterSeparator(const WideString& path) {
    const std::u16string text(path.CStr());
    const size_t at = text.find_last_of(u"\\/");
    return at == std::u16string::npos ? std::u16string() : text.substr(at + 1);
}

WideString AbsolutePath(const Utf8String& path) {
    WideString wide = WideString::FromUtf8(path);
    ToForwardSlashes(wide);
    if (IsAbsolutePath(wide)) {
        return wide;
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    WideString absolute;
    if (!error &&
        MakeAbsolutePath(wide, WideString::FromUtf8(current.string().c_str()), absolute, false)) {
        return absolute;
    }
    return wide;
}

} // namespace

int32_t SetReverseLocatingDataAccess(CDataAccessManager_Impl* manager) {
    ManagerSlot& slot = Slot();
    slot.lent = manager;
    // Data still open through the own manager keep their share of it.
    slot.own.reset();
    return reverse::kOk;
}

void ReverseLocatingData::LinkerDeleter::operator()(CLinkerImpl* linker) const {
    DestroyLinker(&linker);
}

ReverseLocatingData::ReverseLocatingData()
    : m_pMapData(std::make_unique<RtgMapData>(RtgMapData::modeWithMapData)) {
    ManagerSlot& slot = Slot();
    if (slot.lent != nullptr) {
        m_pManager = slot.lent;
    } else {
        if (!slot.own) {
            slot.own = std::make_shared<CDataAccessManager_Impl>();
        }
        m_ownManager = slot.own;
        m_pManager = m_ownManager.get();
    }
}

ReverseLocatingData::~ReverseLocatingData() {
    Close();
}

void ReverseLocatingData::NoteFailure(const std::string& text) {
    if (m_failure.empty()) {
        m_failure = text;
        LogText(reverse::kChannel, loglevel::Error, m_failure.c_str());
    }
}

int32_t ReverseLocatingData::Open(const Utf8String& path) {
    const WideString folder = AbsolutePath(path);
    m_dataSetOpens = 0;
    m_linkerReady = false;
    m_failure.clear();
    if (m_pMapData) {
        // Routing data that are there and cannot be read are no map without routing data.
        const int32_t opened = m_pMapData->Open(m_pManager, folder);
        if (opened != 0 && opened != neterr::NoRoutingData && !m_pMapData->OpenFailure().empty()) {
            NoteFailure(m_pMapData->OpenFailure());
        }
        m_pLinker.reset(CreateLinker());
        if (m_pLinker && m_pLinker->Init(m_pMapData.get()) >= 0) {
            LinkerParameter parameters;
            parameters.StreetNameMaximumMainNodeDistance = 0;
            m_linkerReady = m_pLinker->SetParams(parameters) == 0;
        }
    }
    auto sets = std::make_unique<CountryDataSets>();
    CDataLocator locator;
    locator.SetSearchPattern(u"*.gcd");
    std::vector<WideString> hits;
    const bool located = locator.Locate(folder, hits);
    if (!located && !locator.Failure().empty()) {
        NoteFailure(locator.Failure());
    }
    if (!located || hits.empty()) {
        return reverse::kNoDataSet;
    }
    for (const WideString& hit : hits) {
        const std::u16string text(hit.CStr());
        const size_t slash = text.find_last_of(u"\\/");
        const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
        const size_t dot = text.rfind(u'.');
        const size_t nameEnd = dot == std::u16string::npos || dot < nameStart ? text.size() : dot;
        const std::u16string name = text.substr(nameStart, nameEnd - nameStart);
        sets->dataSetPaths[platform::base::FoldCase(name)] =
            WideString(text.substr(0, nameEnd).c_str());
    }
    if (!m_pMapData) {
        return reverse::kNoDataSet;
    }
    for (uint16_t i = 0; i < m_pMapData->CountryCount(); ++i) {
        std::u16string name = FileNameAfterSeparator(m_pMapData->GetBaseName(i));
        if (!name.empty()) {
            WideString lower(name.c_str());
            lower.MakeLower();
            sets->countryNames[m_pMapData->GetCountryCode(i)] = std::u16string(lower.CStr());
        }
    }
    // A data set with map data and without routing data of its own: a search in its area links
    // to the roads of another data set.
    m_unrouted.clear();
    std::vector<std::u16string> routed;
    for (uint16_t i = 0; i < m_pMapData->CountryCount(); ++i) {
        routed.push_back(
            platform::base::FoldCase(FileNameAfterSeparator(m_pMapData->GetBaseName(i))));
    }
    for (const auto& dataSet : sets->dataSetPaths) {
        if (std::find(routed.begin(), routed.end(), dataSet.first) == routed.end()) {
            NoteUnrouted(dataSet.second);
        }
    }
    m_pSets = std::move(sets);
    return reverse::kOk;
}

void ReverseLocatingData::NoteUnrouted(const WideString& base) {
    GeoAccessSource source(m_pManager);
    const int32_t opened = source.Open(base);
    CDataAccess* lv1 = source.GetDataAccess();
    if ((opened != 0 && opened != GeoAccessSource::kGcxMissing) || lv1 == nullptr) {
        // Neither routed nor readable: no search can tell whether it lies there.
        NoteFailure(std::string(Utf8String(base).CStr()) +
                    ".rtg: missing, and its map data cannot be read");
        return;
    }
    int32_t extent[4] = {};
    lv1->GetMetaInfo().GetExtent(extent);
    // The extent names the origins of the outer tiles: the last column and the top row reach
    // one tile further.
    const double tile = static_cast<double>(std::max(lv1->GetMetaInfo().GetTileFactor(), 1)) *
                        MetaInfo::kGridUnitsPerTile;
    Unrouted area;
    area.missing = std::string(Utf8String(base).CStr()) + ".rtg";
    area.left = extent[0];
    area.top = extent[1] + tile;
    area.right = extent[2] + tile;
    area.bottom = extent[3];
    m_unrouted.push_back(std::move(area));
}

std::string ReverseLocatingData::UnroutedAt(double x, double y) const {
    for (const Unrouted& area : m_unrouted) {
        if (x >= area.left && x <= area.right && y >= area.bottom && y <= area.top) {
            return area.missing + ": missing: the data set holding the position has no routing "
                                  "data to search its roads";
        }
    }
    return {};
}

GeoAccessSource* ReverseLocatingData::GetCountrySource(int32_t countryCode) {
    if (!m_pSets) {
        return nullptr;
    }
    const auto name = m_pSets->countryNames.find(countryCode);
    // A code the routing data do not know has no data set; its empty name would otherwise
    // find a data set whose file name is only its extension.
    if (name == m_pSets->countryNames.end()) {
        return nullptr;
    }
    // The routing data's name is lower-cased; a data set's file name may not be, and the
    // two name one data set whatever their case.
    const std::u16string key = platform::base::FoldCase(name->second);
    const auto path = m_pSets->dataSetPaths.find(key);
    if (path == m_pSets->dataSetPaths.end()) {
        return nullptr;
    }
    auto& open = m_pSets->openDataSets;
    if (const auto known = open.find(key); known != open.end()) {
        if (known->second->IsOpen()) {
            return known->second.get();
        }
        ++m_dataSetOpens;
        if (known->second->Open(path->second) == 0) {
            return known->second.get();
        }
    }
    auto source = std::make_unique<GeoAccessSource>(m_pManager);
    ++m_dataSetOpens;
    const int32_t result = source->Open(path->second);
    // A file of the data set that is there and was refused (it did not open, or is damaged) is
    // no data set without that file.
    if (!source->RefusedFile().IsEmpty()) {
        NoteFailure(
            !source->RefusedReason().empty()
                ? source->RefusedReason()
                : std::string(Utf8String(source->RefusedFile()).CStr()) +
                      ": map data file refused: " + GeoAccessErrorText(source->RefusedCode()));
    }
    if (result != 0 && result != GeoAccessSource::kGcxMissing) {
        return nullptr;
    }
    GeoAccessSource* kept = source.get();
    open[key] = std::move(source);
    return kept;
}

Utf8String ReverseLocatingData::GetCountryText(int32_t countryCode, int32_t countryCodeType,
                                               int32_t languageId) {
    if (countryCodeType == reverse::kCountryAsCode) {
        return Utf8String::FormatNew("%d", countryCode);
    }
    GeoAccessSource* source = GetCountrySource(countryCode);
    if (source == nullptr) {
        return {};
    }
    RegionRecordCursor cursor(source);
    if (cursor.MoveToRecord(kGlobalRegions, kCountryRecord) != 0) {
        return {};
    }
    Utf8String text;
    int32_t found = 0;
    const int32_t result = countryCodeType == 0
                               ? cursor.GetName(languageId, text, found)
                               : cursor.GetNameByType(countryCodeType, languageId, text, found);
    return result == 0 ? text : Utf8String();
}

void ReverseLocatingData::ReleaseSearchCaches() {
    if (!m_pSets) {
        return;
    }
    for (auto& entry : m_pSets->openDataSets) {
        entry.second->Unaccess();
    }
}

void ReverseLocatingData::Close() {
    if (m_pSets) {
        for (auto& entry : m_pSets->openDataSets) {
            entry.second->Close();
        }
    }
    m_pSets.reset();
    m_linkerReady = false;
    m_pLinker.reset();
    if (m_pMapData) {
        m_pMapData->Close();
    }
}
