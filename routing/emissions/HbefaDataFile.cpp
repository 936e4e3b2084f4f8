/*
 * Answers emission lookups from binary files, reading blocks on demand through a file cache.
 * Opening a file checks its meta block and keeps the scales, country codes and vehicle index in
 * memory. A lookup then follows offsets from vehicle to traffic situation to speed row, in at most
 * four reads, and scales the sixteen fields of the row into the caller's values. The manager opens
 * the files found under a path, registers them by country, and asks one matching file before the
 * default one, so initialize has to come before its lookups.
 */
#include "routing/emissions/HbefaDataFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/log/LogClient.h"
#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "routing/emissions/CenCalculator.h"

namespace emissions {

namespace {
constexpr int32_t kLookupLogLevel = 200;
constexpr uint64_t kIndexCountOffset = kMetaSize;
constexpr uint64_t kIndexOffset = kMetaSize + 4;
constexpr uint64_t kPairSize = 8;

// Builds the value from single bytes, so neither host byte order nor alignment matters. Speed row
// fields start at odd offsets, where a pointer cast would be misaligned.
uint32_t Le32(const uint8_t* p) noexcept {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void LogLine(const char* text) {
    LogText(kEmissionsLogChannel, kLookupLogLevel, text);
}

// Value index of EmissionValues3_1 for each stored field of a speed row, in row order.
constexpr int32_t kRowTargets[16] = {
    EmissionValues3_1::HC,      EmissionValues3_1::CO,   EmissionValues3_1::NOx,
    EmissionValues3_1::FC,      EmissionValues3_1::PM,   EmissionValues3_1::CO2rep,
    EmissionValues3_1::CH4,     EmissionValues3_1::NMHC, EmissionValues3_1::Pb,
    EmissionValues3_1::SO2,     EmissionValues3_1::N2O,  EmissionValues3_1::NH3,
    EmissionValues3_1::Benzene, EmissionValues3_1::NO2,  EmissionValues3_1::PN,
    EmissionValues3_1::CO2};

// Copies the text into value because the Utf8String dies with this call. On failure value keeps
// its old content.
bool FindString(const KeyValueData& meta, const char* key, std::string& value) {
    KeyValuePair pair;
    Utf8String text;
    if (meta.Find(key, pair) != 0 || pair.GetString(text) != 0) {
        return false;
    }
    value = text.CStr();
    return true;
}

bool FindInt(const KeyValueData& meta, const char* key, int32_t& value) {
    KeyValuePair pair;
    return meta.Find(key, pair) == 0 && pair.GetInt(value) == 0;
}
} // namespace

// Position k here, in kRowTargets and in m_scales means the same field, so the three orders can
// only change together. Open fails with -3804 if one of these keys is absent.
const std::array<const char*, 16> kHbefaScaleKeys = {
    "HC_FACTOR",      "CO_FACTOR",   "NOX_FACTOR", "FC_FACTOR",  "PM_FACTOR",  "CO2REP_FACTOR",
    "CH4_FACTOR",     "NHMC_FACTOR", "PB_FACTOR",  "SO2_FACTOR", "N2O_FACTOR", "NH3_FACTOR",
    "BENZENE_FACTOR", "NO2_FACTOR",  "PN_FACTOR",  "CO2_FACTOR"};

// The texts are literals, so the caller must not free them. Success (0) also falls to the empty
// default text.
const char* HbefaErrorText(int32_t code) {
    switch (code) {
    case -3800:
        return "Base error in emission calculation";
    case -3801:
        return "Initialize function has already been called";
    case -3802:
        return "Could not open emission data file";
    case -3803:
        return "Error reading emission data from file";
    case -3804:
        return "Error reading the meta information";
    case -3805:
        return "getEmissions has been called with the wrong instance of EmissionValuesBase";
    case -3806:
        return "Error accessing the emissions data";
    case -3807:
        return "Invalid inclination value";
    case -3808:
        return "Vehicle data not found";
    case -3809:
        return "Segment data not found";
    case -3810:
        return "Unsupported HBEFA version";
    case -3811:
        return "No emission data found in map directory";
    default:
        return "";
    }
}

// The codes equal 60 + incline except for level ground, which is 30, so the table can't become a
// formula. Found codes are positive, which leaves -1 free as the failure mark.
int32_t GradientCode(int32_t incline) noexcept {
    switch (incline) {
    case -6:
        return 54;
    case -4:
        return 56;
    case -2:
        return 58;
    case 0:
        return 30;
    case 2:
        return 62;
    case 4:
        return 64;
    case 6:
        return 66;
    default:
        return -1;
    }
}

// Testing both ends first answers empty and one-entry lists without a loop and sets up the
// bisection, which never looks at the end entries again.
uint32_t FindKeyOffset(const KeyOffsetList& list, uint32_t key) noexcept {
    if (list.empty() || key < list.front().first || key > list.back().first) {
        return 0;
    }
    if (key == list.front().first) {
        return list.front().second;
    }
    if (key == list.back().first) {
        return list.back().second;
    }
    size_t lo = 0;
    size_t hi = list.size() - 1;
    // The key lies strictly between list[lo] and list[hi] on every pass. Once they are neighbours
    // nothing is left between them and the key is absent. An unsorted list would make present keys
    // look missing.
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (list[mid].first == key) {
            return list[mid].second;
        }
        if (key < list[mid].first) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return 0;
}

HbefaDataFile::HbefaDataFile(FileCache* cache) : m_cache(cache) {}

HbefaDataFile::~HbefaDataFile() {
    Close();
}

// Resetting the id makes a second call harmless and turns IsOpen false, so a failed Open can be
// repeated.
void HbefaDataFile::Close() {
    if (m_fileId >= 0 && m_cache != nullptr) {
        m_cache->CloseFile(m_fileId);
    }
    m_fileId = -1;
}

// Rejects a range outside the file or beyond what the cache's 32-bit offsets can express. The
// length is compared with the remaining bytes, since adding first could wrap; once that test
// passes, the sum is at most the file size. A zero length succeeds without touching the cache but
// still counts as a read.
bool HbefaDataFile::ReadAt(uint64_t offset, void* target, uint64_t length) {
    if (offset > m_fileSize || length > m_fileSize - offset ||
        offset + length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    ++m_reads;
    return length == 0 || m_cache->ReadBytes(m_fileId, target, static_cast<int32_t>(offset),
                                             static_cast<int32_t>(length)) == 0;
}

// Opening the same path again is a no-op that returns 0, while another path gives -3801 and leaves
// the open file in use.
int32_t HbefaDataFile::Open(const std::string& path) {
    if (IsOpen()) {
        return path == m_path ? hbefa_codes::kOk : hbefa_codes::kAlreadyInitialized;
    }
    if (m_cache == nullptr) {
        return hbefa_codes::kCannotOpen;
    }
    m_fileId = m_cache->OpenFile(WideString::FromUtf8(path.c_str()), true);
    if (m_fileId < 0) {
        m_fileId = -1;
        return hbefa_codes::kCannotOpen;
    }
    const int32_t size = m_cache->GetFileSize(m_fileId);
    // A failed size query counts as an empty file, so the meta read that follows is refused with
    // -3803.
    m_fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
    m_reads = 0;
    const int32_t code = ReadMetaAndIndex();
    // The file id was needed for reading, so IsOpen is already true here. A rejected file has to
    // be closed again, or later lookups would run on half-loaded data.
    if (code != hbefa_codes::kOk) {
        Close();
        m_index.clear();
        return code;
    }
    m_path = path;
    return hbefa_codes::kOk;
}

// Fills the members step by step, so after an error some already hold values of the rejected file.
// Open closes the file then, and a later successful Open overwrites them.
int32_t HbefaDataFile::ReadMetaAndIndex() {
    std::vector<uint8_t> block(kMetaSize);
    if (!ReadAt(0, block.data(), block.size())) {
        return hbefa_codes::kReadError;
    }
    KeyValueData meta;
    if (meta.Read(block.data(), block.data() + block.size()) != 0) {
        return hbefa_codes::kMetaError;
    }
    std::string text;
    if (!FindString(meta, "usecase", text) || text != kHbefaUseCase ||
        !FindString(meta, "version", text) || text != kHbefaVersion) {
        return hbefa_codes::kMetaError;
    }
    int32_t country = 0;
    int32_t dataOffset = 0;
    KeyValuePair listPair;
    std::vector<int32_t> list;
    if (!FindInt(meta, "countryCode", country) || !FindInt(meta, "dataOffset", dataOffset) ||
        meta.Find("countryList", listPair) != 0 || listPair.Value().GetIntArray(list) != 0) {
        return hbefa_codes::kMetaError;
    }
    for (size_t k = 0; k < kHbefaScaleKeys.size(); ++k) {
        int32_t exponent = 0;
        if (!FindInt(meta, kHbefaScaleKeys[k], exponent)) {
            return hbefa_codes::kMetaError;
        }
        m_scales[k] = 1.0;
        // The scale is 1 / 10^m, a place at a time. The exponent comes from the file, so it
        // stops at 64 places: no stored value means anything scaled further, and a hostile
        // exponent costs no billions of steps. The magnitude in 64 bits: the most negative
        // 32-bit exponent has no 32-bit one.
        const int64_t places = std::min<int64_t>(std::abs(int64_t{exponent}), 64);
        for (int64_t e = 0; e < places; ++e) {
            // An exponent of 3 gives a scale of about 0.001, -2 gives 100, and 0 leaves 1.
            m_scales[k] = exponent > 0 ? m_scales[k] / 10.0 : m_scales[k] * 10.0;
        }
    }
    m_ownCountry = static_cast<uint16_t>(country);
    m_countryList.clear();
    for (int32_t c : list) {
        m_countryList.push_back(static_cast<uint16_t>(c));
    }
    // A negative offset becomes a huge unsigned one, which ReadAt later refuses as lying outside
    // the file.
    m_dataOffset = static_cast<uint32_t>(dataOffset);

    uint8_t countBytes[4];
    if (!ReadAt(kIndexCountOffset, countBytes, sizeof countBytes)) {
        return hbefa_codes::kReadError;
    }
    // Kept in 64 bits so that count * kPairSize can't wrap. The std::min below stops the
    // subtraction from going below zero: a file of 4124 bytes has 24 after offset 4100, room for 3
    // pairs.
    const uint64_t count = Le32(countBytes);
    // The index must lie inside the file before anything is allocated for it.
    if (count > (m_fileSize - std::min(m_fileSize, kIndexOffset)) / kPairSize) {
        return hbefa_codes::kReadError;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(count * kPairSize));
    if (!ReadAt(kIndexOffset, raw.data(), raw.size())) {
        return hbefa_codes::kReadError;
    }
    m_index.resize(static_cast<size_t>(count));
    for (size_t k = 0; k < m_index.size(); ++k) {
        m_index[k] = {Le32(&raw[k * kPairSize]), Le32(&raw[k * kPairSize + 4])};
    }
    return hbefa_codes::kOk;
}

// Walks vehicle block, situation block and speed row, each found through the one before. out is
// written only after the last read has succeeded, so a failed lookup leaves it untouched and the
// manager can pass the same object to another file.
int32_t HbefaDataFile::getEmissions(uint32_t subsegmentId, uint32_t trafficSituation, uint8_t speed,
                                    uint32_t load, int32_t incline, EmissionValues& out) {
    if (out.Type() != kResultHbefa31) {
        return hbefa_codes::kWrongValues;
    }
    if (!IsOpen()) {
        return hbefa_codes::kNotAccessible;
    }
    AnsiString line;
    line.Format("getting emissionData speed %ld, idts %ld, subsegmentId %ld, load %ld, incline %ld",
                static_cast<int32_t>(speed), static_cast<int32_t>(trafficSituation),
                static_cast<int32_t>(subsegmentId), static_cast<int32_t>(load), incline);
    LogLine(line.CStr());
    const int32_t gradient = GradientCode(incline);
    if (gradient < 0) {
        return hbefa_codes::kInvalidIncline;
    }
    // Subsegment 1203 at load 50 is looked up as 1203050.
    const uint32_t vehicleOffset = FindKeyOffset(m_index, subsegmentId * 1000u + load);
    if (vehicleOffset == 0) {
        LogLine("Vehicle data not found");
        return hbefa_codes::kVehicleNotFound;
    }
    auto readError = [] {
        LogLine("Error reading emission data from file");
        return hbefa_codes::kReadError;
    };
    const uint64_t vehicleBlock = uint64_t{m_dataOffset} + vehicleOffset;
    uint8_t countBytes[4];
    if (!ReadAt(vehicleBlock, countBytes, sizeof countBytes)) {
        return readError();
    }
    const uint64_t pairs = Le32(countBytes);
    if (pairs > (m_fileSize - std::min(m_fileSize, vehicleBlock + 4)) / kPairSize) {
        return readError();
    }
    std::vector<uint8_t> raw(static_cast<size_t>(pairs * kPairSize));
    if (!ReadAt(vehicleBlock + 4, raw.data(), raw.size())) {
        return readError();
    }
    KeyOffsetList situations(static_cast<size_t>(pairs));
    for (size_t k = 0; k < situations.size(); ++k) {
        situations[k] = {Le32(&raw[k * kPairSize]), Le32(&raw[k * kPairSize + 4])};
    }
    // Situation 11 at incline 2 has gradient code 62 and so the key 1162. An empty block yields an
    // empty list, hence offset 0 and -3809.
    const uint32_t situationOffset =
        FindKeyOffset(situations, trafficSituation * 100u + static_cast<uint32_t>(gradient));
    if (situationOffset == 0) {
        LogLine("Segment data not found");
        return hbefa_codes::kSegmentNotFound;
    }
    const uint64_t situationBlock = uint64_t{m_dataOffset} + situationOffset;
    uint8_t rowCount = 0;
    if (!ReadAt(situationBlock, &rowCount, 1) || rowCount == 0) {
        return readError();
    }
    std::vector<uint8_t> rows(size_t{rowCount} * kSpeedRowSize);
    if (!ReadAt(situationBlock + 1, rows.data(), rows.size())) {
        return readError();
    }
    // Takes the first row whose speed is not below the requested one, else the last row. With rows
    // for 10, 20 and 50, a speed of 30 uses the 50 row and 130 uses it too. This relies on rows
    // ascending by speed and on rowCount not being 0.
    size_t chosen = rowCount - 1u;
    bool matched = false;
    for (size_t r = 0; r < rowCount; ++r) {
        if (rows[r * kSpeedRowSize] >= speed) {
            chosen = r;
            matched = true;
            break;
        }
    }
    const uint8_t* row = &rows[chosen * kSpeedRowSize];
    line.Format(matched ? "selected speed is %ld"
                        : "no matching speed found, taking the greatest value: %ld",
                static_cast<int32_t>(row[0]));
    LogLine(line.CStr());
    // Skips the speed byte. Fifteen 4-byte fields and the 8-byte PN then fill the 69 bytes of
    // kSpeedRowSize, so a change of a field's width must change that constant as well.
    size_t at = 1;
    for (size_t k = 0; k < 16; ++k) {
        double stored = 0;
        if (kRowTargets[k] == EmissionValues3_1::PN) {
            const uint64_t low = Le32(row + at);
            const uint64_t high = Le32(row + at + 4);
            stored = static_cast<double>(low | (high << 32));
            at += 8;
        } else {
            stored = Le32(row + at);
            at += 4;
        }
        out[kRowTargets[k]] = stored * m_scales[k];
    }
    return hbefa_codes::kOk;
}

HBEFAAccessManager::HBEFAAccessManager(FileCache* cache) : m_cache(cache) {}
HBEFAAccessManager::~HBEFAAccessManager() = default;

uint64_t HBEFAAccessManager::ReadCount() const noexcept {
    uint64_t reads = 0;
    for (const auto& file : m_files) {
        reads += file->ReadCount();
    }
    return reads;
}

// The first file that fails to open ends the loop, so the files after it are not registered.
int32_t HBEFAAccessManager::initialize(const std::string& dataPath, const std::string& version) {
    if (version != kHbefaVersion) {
        return hbefa_codes::kUnsupportedVersion;
    }
    CDataLocator locator;
    locator.SetSearchPattern(WideString::FromUtf8((std::string("*") + kHbefaExtension).c_str()));
    std::vector<WideString> found;
    if (!locator.Locate(WideString::FromUtf8(dataPath.c_str()), found) || found.empty()) {
        return hbefa_codes::kNoData;
    }
    for (const WideString& path : found) {
        auto file = std::make_unique<HbefaDataFile>(m_cache);
        const int32_t code = file->Open(Utf8String(path).CStr());
        if (code != hbefa_codes::kOk) {
            return code;
        }
        // The maps keep plain pointers. They stay valid when m_files grows, because only the
        // unique_ptrs move and not the files they own.
        HbefaDataFile* raw = file.get();
        m_files.push_back(std::move(file));
        if (raw->OwnCountry() != kDefaultCountry) {
            // emplace keeps an existing entry, so when two files claim a country, the one located
            // first wins. The default pointers follow the same rule through their null tests.
            m_own.emplace(raw->OwnCountry(), raw);
        } else if (m_default == nullptr) {
            m_default = raw;
        }
        for (uint16_t country : raw->CountryList()) {
            if (country != kDefaultCountry) {
                m_listed.emplace(country, raw);
            } else if (m_defaultList == nullptr) {
                m_defaultList = raw;
            }
        }
    }
    return hbefa_codes::kOk;
}

// Only one of the three country choices is asked, even if it fails and another would have matched.
// Country 99 is never stored in either map, so it goes straight to the list default.
int32_t HBEFAAccessManager::getEmissions(uint32_t subsegmentId, uint32_t trafficSituation,
                                         uint8_t speed, uint32_t load, int32_t incline,
                                         uint16_t country, EmissionValues& out) {
    HbefaDataFile* file = nullptr;
    if (const auto own = m_own.find(country); own != m_own.end()) {
        file = own->second;
    } else if (const auto listed = m_listed.find(country); listed != m_listed.end()) {
        file = listed->second;
    } else {
        file = m_defaultList;
    }
    if (file != nullptr &&
        file->getEmissions(subsegmentId, trafficSituation, speed, load, incline, out) == 0) {
        return hbefa_codes::kOk;
    }
    // The default file's code replaces that of the first file. Without a default file the result
    // is -3808, whatever the first one reported.
    if (m_default != nullptr) {
        return m_default->getEmissions(subsegmentId, trafficSituation, speed, load, incline, out);
    }
    return hbefa_codes::kVehicleNotFound;
}

} // namespace emissions
