#include "testing/writers/EmissionArchiveWriter.h"

#include <cstdlib>
#include <fstream>

#include <minizip/zip.h>
#include <zlib.h>

#include "platform/base/Environment.h"
#include "routing/emissions/Blowfish.h"

namespace fixtures {

emissions::EmissionArchiveKeys TestEmissionKeys() {
    emissions::EmissionArchiveKeys keys;
    emissions::KeyFromGuid(kTestEmissionGuid, keys.key);
    for (size_t k = 0; k < keys.table.size(); ++k) {
        keys.table[k] = static_cast<uint8_t>(
            std::stoi(std::string(kTestScrambleTable + 2 * k, 2), nullptr, 16));
    }
    return keys;
}

std::string TestEmissionSettingsText() {
    return std::string("[") + emissions::kEmissionKeysSection + "]\n" +
           emissions::kEmissionKeyName + "=" + kTestEmissionGuid + "\n" +
           emissions::kEmissionTableName + "=" + kTestScrambleTable + "\n";
}

std::vector<uint8_t> EncodeEmissionData(const std::string& text, uint8_t format, bool flag,
                                        const emissions::EmissionArchiveKeys& keys) {
    std::vector<uint8_t> entry(std::begin(emissions::kEmissionSignature),
                               std::end(emissions::kEmissionSignature));
    entry.push_back(static_cast<uint8_t>(format | (flag ? emissions::kEmissionFlagBit : 0)));
    const std::vector<uint8_t> plain(text.begin(), text.end());
    std::vector<uint8_t> payload;
    if (format == emissions::kEmissionFormatBlowfish) {
        // At least one zero byte, then zeros up to whole blocks.
        payload = plain;
        payload.push_back(0);
        while (payload.size() % emissions::Blowfish::kBlockSize != 0) {
            payload.push_back(0);
        }
        const emissions::Blowfish cipher(keys.key.data(), keys.key.size());
        cipher.EncryptLittleEndian(payload.data(), payload.size());
    } else {
        // The inverse of the descrambling: stored byte k mixes text byte k with the table
        // entry and the text byte after it.
        const size_t n = plain.size();
        payload.resize(n);
        for (size_t k = 0; k < n; ++k) {
            uint8_t v = plain[k] ^ keys.table[k % keys.table.size()];
            if (k + 1 < n) {
                v ^= plain[k + 1];
            }
            payload[k] = v;
        }
    }
    entry.insert(entry.end(), payload.begin(), payload.end());
    return entry;
}

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return false;
    }
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // Stored raw, so the declared size and checksum are the ones given here.
        ok = ok && zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, 0, 0, 1) == ZIP_OK;
        if (!ok) {
            break;
        }
        if (!entry.data.empty()) {
            ok = zipWriteInFileInZip(zip, entry.data.data(),
                                     static_cast<unsigned>(entry.data.size())) == ZIP_OK;
        }
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), entry.data.data(), static_cast<uInt>(entry.data.size()));
        const uint64_t size =
            entry.declaredSize < 0 ? entry.data.size() : static_cast<uint64_t>(entry.declaredSize);
        ok = zipCloseFileInZipRaw64(zip, size, crc) == ZIP_OK && ok;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool WriteEmissionArchive(const std::string& path, const std::string& text, uint8_t format,
                          const emissions::EmissionArchiveKeys& keys, bool flag) {
    return WriteZip(
        path, {{emissions::kEmissionDataEntry, EncodeEmissionData(text, format, flag, keys)}});
}

ScopedEmissionKeys::ScopedEmissionKeys(const std::string& folder, const std::string& text) {
    if (std::optional<std::string> old =
            platform::base::ReadEnvironment(emissions::kEmissionKeysVariable)) {
        m_had = true;
        m_old = std::move(*old);
    }
    const std::string path = folder + "/emission-keys.ini";
    std::ofstream(path, std::ios::binary) << text;
    platform::base::SetEnvironment(emissions::kEmissionKeysVariable, path);
}

ScopedEmissionKeys::~ScopedEmissionKeys() {
    if (m_had) {
        platform::base::SetEnvironment(emissions::kEmissionKeysVariable, m_old);
    } else {
        platform::base::ClearEnvironment(emissions::kEmissionKeysVariable);
    }
}

ScopedNoEmissionKeys::ScopedNoEmissionKeys() {
    if (std::optional<std::string> old =
            platform::base::ReadEnvironment(emissions::kEmissionKeysVariable)) {
        m_had = true;
        m_old = std::move(*old);
    }
    platform::base::ClearEnvironment(emissions::kEmissionKeysVariable);
}

ScopedNoEmissionKeys::~ScopedNoEmissionKeys() {
    if (m_had) {
        platform::base::SetEnvironment(emissions::kEmissionKeysVariable, m_old);
    }
}

} // namespace fixtures
