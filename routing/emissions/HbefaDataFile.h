#pragma once
// HBEFA 3.1 emission data files (".hb31") and the manager that answers emission lookups for a
// country from them.
//
// File layout (little-endian): a 4096-byte key-value meta block; at 4096 the vehicle index
// count N and N pairs (key = subsegment id × 1000 + load percent, offset from the data
// offset); a vehicle block: M and M pairs (key = traffic situation × 100 + gradient code,
// offset); a situation block: R and R speed rows of kSpeedRowSize bytes, ascending by speed.
// Offset 0 stands for "not found", so no block starts at the data offset itself.
//
// Every count and offset is checked against the file's size before anything is allocated or
// read: an index outside the file fails Open with -3803; a block outside the file, or a
// situation block without rows, gives -3803 from getEmissions. An empty index finds no
// vehicle (-3808), an empty vehicle block no situation (-3809).
//
// Files are read through the borrowed FileCache, which must outlive them. The manager owns its
// files. No locks: one thread at a time (the cache serialises itself).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "routing/emissions/EmissionRecords.h"

class FileCache;

namespace emissions {

namespace hbefa_codes {
constexpr int32_t kOk = 0;
constexpr int32_t kBase = -3800;
constexpr int32_t kAlreadyInitialized = -3801;
constexpr int32_t kCannotOpen = -3802;
constexpr int32_t kReadError = -3803;
constexpr int32_t kMetaError = -3804;
constexpr int32_t kWrongValues = -3805;
constexpr int32_t kNotAccessible = -3806;
constexpr int32_t kInvalidIncline = -3807;
constexpr int32_t kVehicleNotFound = -3808;
constexpr int32_t kSegmentNotFound = -3809;
constexpr int32_t kUnsupportedVersion = -3810;
constexpr int32_t kNoData = -3811;
} // namespace hbefa_codes

// The engine's text of an emission error code; empty for another code.
const char* HbefaErrorText(int32_t code);

inline constexpr char kHbefaExtension[] = ".hb31";
inline constexpr char kHbefaVersion[] = "3.1";
inline constexpr char kHbefaUseCase[] = "HBEFA";
inline constexpr uint16_t kDefaultCountry = 99;
inline constexpr uint32_t kMetaSize = 4096;
inline constexpr uint32_t kSpeedRowSize = 69;

// Scale keys of the meta block in the order of the speed row's values.
extern const std::array<const char*, 16> kHbefaScaleKeys;

// The gradient code of an incline in percent (-6 to 6, even); -1 for any other.
int32_t GradientCode(int32_t incline) noexcept;

using KeyOffsetList = std::vector<std::pair<uint32_t, uint32_t>>;
// The offset of key in a list ascending by key, 0 when absent.
uint32_t FindKeyOffset(const KeyOffsetList& list, uint32_t key) noexcept;

class HbefaDataFile {
public:
    explicit HbefaDataFile(FileCache* cache);
    virtual ~HbefaDataFile();
    HbefaDataFile(const HbefaDataFile&) = delete;
    HbefaDataFile& operator=(const HbefaDataFile&) = delete;

    virtual int32_t Open(const std::string& path);
    // The values per kilometre of a vehicle (subsegment and load percent) in a traffic
    // situation at a speed and an incline into out (an EmissionValues3_1).
    virtual int32_t getEmissions(uint32_t subsegmentId, uint32_t trafficSituation, uint8_t speed,
                                 uint32_t load, int32_t incline, EmissionValues& out);

    bool IsOpen() const noexcept { return m_fileId >= 0; }
    uint16_t OwnCountry() const noexcept { return m_ownCountry; }
    const std::vector<uint16_t>& CountryList() const noexcept { return m_countryList; }
    const std::string& Path() const noexcept { return m_path; }
    // Reads made through the cache since Open (the index counts as one).
    uint64_t ReadCount() const noexcept { return m_reads; }

private:
    int32_t ReadMetaAndIndex();
    bool ReadAt(uint64_t offset, void* target, uint64_t length);
    void Close();

    FileCache* m_cache;
    int32_t m_fileId = -1;
    uint64_t m_fileSize = 0;
    uint16_t m_ownCountry = 0xFFFF;
    std::vector<uint16_t> m_countryList;
    uint32_t m_dataOffset = 0;
    KeyOffsetList m_index;
    std::string m_path;
    std::array<double, 16> m_scales{};
    uint64_t m_reads = 0;
};

class HBEFAAccessManager {
public:
    explicit HBEFAAccessManager(FileCache* cache);
    ~HBEFAAccessManager();
    HBEFAAccessManager(const HBEFAAccessManager&) = delete;
    HBEFAAccessManager& operator=(const HBEFAAccessManager&) = delete;

    // Opens every ".hb31" file below dataPath: -3810 for a version other than "3.1", -3811
    // without files, or the first Open error (files opened before stay registered).
    int32_t initialize(const std::string& dataPath, const std::string& version);
    // The country's own file, else a file that lists it, else the list default; when that
    // fails or is absent, the default file (own country 99); else -3808.
    int32_t getEmissions(uint32_t subsegmentId, uint32_t trafficSituation, uint8_t speed,
                         uint32_t load, int32_t incline, uint16_t country, EmissionValues& out);

    size_t FileCount() const noexcept { return m_files.size(); }
    uint64_t ReadCount() const noexcept;

private:
    FileCache* m_cache;
    std::vector<std::unique_ptr<HbefaDataFile>> m_files;
    std::map<uint16_t, HbefaDataFile*> m_own;
    std::map<uint16_t, HbefaDataFile*> m_listed;
    HbefaDataFile* m_defaultList = nullptr;
    HbefaDataFile* m_default = nullptr;
};

} // namespace emissions
