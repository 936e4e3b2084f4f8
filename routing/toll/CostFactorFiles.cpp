#include "routing/toll/CostFactorFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace toll {

namespace {

constexpr const char* kSaveLocation = "At CModifiedCostFactorFileAccess::SaveModifiedCostFactors. ";

void PutLE(uint8_t* out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetLE(const uint8_t* in, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

// Whether something is at the path, even what cannot be opened; a path through a missing
// folder or through a file has nothing.
bool PathPresent(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status found = std::filesystem::status(path, error);
    return found.type() != std::filesystem::file_type::not_found &&
           error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
}

} // namespace

void EncodeCostFactor(const ModifiedCostFactor& record,
                      uint8_t (&bytes)[ModifiedCostFactor::kRecordSize]) {
    uint32_t factorBits = 0;
    std::memcpy(&factorBits, &record.factor, sizeof factorBits);
    PutLE(bytes + 0, static_cast<uint16_t>(record.country), 2);
    PutLE(bytes + 2, static_cast<uint32_t>(record.classId), 4);
    PutLE(bytes + 6, static_cast<uint16_t>(record.specialFactorId), 2);
    PutLE(bytes + 8, factorBits, 4);
}

ModifiedCostFactor DecodeCostFactor(const uint8_t* bytes) {
    ModifiedCostFactor record;
    record.country = static_cast<int16_t>(GetLE(bytes + 0, 2));
    record.classId = static_cast<int32_t>(GetLE(bytes + 2, 4));
    record.specialFactorId = static_cast<int16_t>(GetLE(bytes + 6, 2));
    const uint32_t factorBits = GetLE(bytes + 8, 4);
    std::memcpy(&record.factor, &factorBits, sizeof factorBits);
    return record;
}

CModifiedCostFactorFileAccess::CModifiedCostFactorFileAccess(const std::string& folder,
                                                             const std::string& fileName,
                                                             TollError& status)
    : CTxtFileAccess(folder, fileName) {
    Initialize(status);
}

bool CModifiedCostFactorFileAccess::Initialize(TollError& status) {
    constexpr const char* kLocation = "At CModifiedCostFactorFileAccess::Initialize. ";
    m_records.clear();
    m_modified = false;
    if (!OpenFile(status, kModeRead, true)) {
        // Only a file that is not there (nor its temporary file) means nothing was changed yet.
        // A file that is there but cannot be opened must fail: read as an empty list, the next
        // save would replace every factor the user stored.
        if (status.code == codes::kOpenFailed && !PathPresent(m_fullPath) &&
            !PathPresent(m_tmpPath)) {
            status.Reset();
            return true;
        }
        status.AppendLocation(kLocation);
        return false;
    }
    uint8_t bytes[ModifiedCostFactor::kRecordSize];
    while (std::fread(bytes, 1, sizeof bytes, m_file.get()) == sizeof bytes) {
        m_records.push_back(DecodeCostFactor(bytes));
    }
    if (!CloseFile()) {
        status.Set(codes::kCloseFailed, kLocation,
                   "Error while closing file: \"" + m_fullPath + "\". ");
        return false;
    }
    return true;
}

void CModifiedCostFactorFileAccess::GetCostFactor(int16_t country, int32_t classId,
                                                  int16_t specialFactorId, float& factor) const {
    for (const ModifiedCostFactor& record : m_records) {
        if (record.country == country && record.classId == classId &&
            record.specialFactorId == specialFactorId) {
            factor = record.factor;
            return;
        }
    }
}

void CModifiedCostFactorFileAccess::SetCostFactor(int16_t country, int32_t classId,
                                                  int16_t specialFactorId, float factor) {
    if (specialFactorId == -1) {
        m_records.clear();
        m_modified = true;
        return;
    }
    if (classId == -1) {
        m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                       [&](const ModifiedCostFactor& record) {
                                           return record.country == country &&
                                                  record.specialFactorId == specialFactorId;
                                       }),
                        m_records.end());
        m_modified = true;
        return;
    }
    for (ModifiedCostFactor& record : m_records) {
        if (record.country == country && record.classId == classId &&
            record.specialFactorId == specialFactorId) {
            record.factor = factor;
            m_modified = true;
            return;
        }
    }
    m_records.push_back({country, classId, specialFactorId, factor});
    m_modified = true;
}

size_t CModifiedCostFactorFileAccess::WriteBytes(const uint8_t* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, m_file.get());
}

bool CModifiedCostFactorFileAccess::SaveModifiedCostFactors(TollError& status) {
    if (!m_modified) {
        return true;
    }
    if (m_records.empty()) {
        // A temporary file left by an earlier save would be taken for the file on the next
        // read once the file is gone, bringing back the factors just reset.
        if ((std::remove(m_tmpPath.c_str()) != 0 && errno != ENOENT) ||
            (std::remove(m_fullPath.c_str()) != 0 && errno != ENOENT)) {
            status.Set(codes::kCloseFailed, kSaveLocation, "Cannot delete save file. ");
            return false;
        }
        m_modified = false;
        return true;
    }
    if (!OpenFile(status, kModeWrite, true)) {
        status.Set(codes::kOpenFailed, kSaveLocation, "Cannot open save file. ");
        return false;
    }
    bool complete = true;
    for (const ModifiedCostFactor& record : m_records) {
        uint8_t bytes[ModifiedCostFactor::kRecordSize];
        EncodeCostFactor(record, bytes);
        if (WriteBytes(bytes, sizeof bytes) != sizeof bytes) {
            complete = false;
            break;
        }
    }
    const bool closed = CloseFile();
    if (!complete || !closed) {
        // An incomplete temporary file must not be adopted as the file by a later read.
        std::remove(m_tmpPath.c_str());
    }
    if (!complete) {
        // The temporary file is incomplete: the file keeps its last good copy.
        status.Set(codes::kWriteFailed, kSaveLocation, "Cannot write data to save file. ");
        return false;
    }
    if (!closed) {
        status.Set(codes::kCloseFailed, kSaveLocation, "Cannot close save file. ");
        return false;
    }
    if (!Tmp2Original(status)) {
        status.AppendLocation(kSaveLocation);
        return false;
    }
    m_modified = false;
    return true;
}

CTypesFileAccess::CTypesFileAccess(const std::string& folder, const std::string& fileName,
                                   TollError& status)
    : CTxtFileAccess(folder, fileName) {
    Initialize(status);
}

bool CTypesFileAccess::Initialize(TollError& status) {
    constexpr const char* kLocation = "At CTypesFileAccess::Initialize. ";
    for (auto& list : m_lists) {
        list.clear();
    }
    if (!OpenFile(status, kModeRead, false)) {
        status.AppendLocation(kLocation);
        return false;
    }
    std::string line;
    while (ReadTextLine(m_file.get(), line)) {
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() < 2) {
            break;
        }
        TypeName item;
        item.id = ParseInt(fields[1]);
        for (size_t i = 2; i + 1 < fields.size(); i += 2) {
            item.name.Add(LanguageIdOf(fields[i]), fields[i + 1]);
        }
        for (size_t k = 0; k < kKeywords.size(); ++k) {
            if (fields[0] == kKeywords[k]) {
                m_lists[k].push_back(std::move(item));
                break;
            }
        }
    }
    if (!CloseFile()) {
        status.Set(codes::kCloseFailed, kLocation, "Cannot close file. ");
        return false;
    }
    return true;
}

const std::vector<TypeName>& CTypesFileAccess::List(const std::string& keyword) const {
    for (size_t k = 0; k < kKeywords.size(); ++k) {
        if (keyword == kKeywords[k]) {
            return m_lists[k];
        }
    }
    return m_none;
}

const std::vector<TypeName>& CTypesFileAccess::ListByNameType(int32_t nameType) const {
    if (nameType < 2 || nameType > 5) {
        return m_none;
    }
    return m_lists[static_cast<size_t>(nameType - 2)];
}

} // namespace toll
