#include "routing/emissions/EmissionArchive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <minizip/unzip.h>

#include "common/ini/IniDocument.h"
#include "platform/base/Environment.h"
#include "routing/emissions/Blowfish.h"

namespace emissions {

namespace {

int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

struct ZipCloser {
    void operator()(void* file) const noexcept { unzClose(file); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

void Descramble(const uint8_t* payload, size_t size, const std::array<uint8_t, 5>& table,
                std::string& text) {
    std::vector<uint8_t> p(payload, payload + size);
    for (size_t k = size; k-- > 0;) {
        p[k] ^= table[k % table.size()];
        if (k + 1 < size) {
            p[k] ^= p[k + 1];
        }
    }
    const auto end = std::find(p.begin(), p.end(), uint8_t{0});
    text.assign(p.begin(), end);
}

} // namespace

bool KeyFromGuid(const std::string& guid, std::array<uint8_t, 64>& key) {
    std::string digits;
    for (char c : guid) {
        if (c == '{' || c == '}' || c == '-' || c == ' ') {
            continue;
        }
        if (HexValue(c) < 0) {
            return false;
        }
        digits.push_back(static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c));
    }
    if (digits.size() != 32) {
        return false;
    }
    for (size_t k = 0; k < digits.size(); ++k) {
        key[2 * k] = static_cast<uint8_t>(digits[k]);
        key[2 * k + 1] = 0;
    }
    return true;
}

bool ParseEmissionArchiveKeys(const IniDocument& settings, EmissionArchiveKeys& keys,
                              std::string& missing) {
    const std::string keyText(
        settings.GetString(kEmissionKeyName, kEmissionKeysSection, "").CStr());
    if (!KeyFromGuid(keyText, keys.key)) {
        missing = std::string(kEmissionKeysSection) + "/" + kEmissionKeyName;
        return false;
    }
    const std::string tableText(
        settings.GetString(kEmissionTableName, kEmissionKeysSection, "").CStr());
    bool valid = tableText.size() == 2 * keys.table.size();
    for (size_t k = 0; valid && k < keys.table.size(); ++k) {
        const int high = HexValue(tableText[2 * k]);
        const int low = HexValue(tableText[2 * k + 1]);
        valid = high >= 0 && low >= 0;
        if (valid) {
            keys.table[k] = static_cast<uint8_t>(high * 16 + low);
        }
    }
    if (!valid) {
        missing = std::string(kEmissionKeysSection) + "/" + kEmissionTableName;
        return false;
    }
    return true;
}

bool LoadEmissionArchiveKeys(EmissionArchiveKeys& keys, std::string& missing) {
    const std::optional<std::string> path = platform::base::ReadSetting(kEmissionKeysVariable);
    if (!path) {
        missing = kEmissionKeysVariable;
        return false;
    }
    IniDocument settings;
    if (!settings.Load(WideString::FromUtf8(path->c_str()))) {
        missing = std::string(kEmissionKeysVariable) + " (" + *path + ")";
        return false;
    }
    return ParseEmissionArchiveKeys(settings, keys, missing);
}

int32_t ReadArchiveEntry(const std::string& path, std::vector<uint8_t>& buffer) {
    buffer.clear();
    ZipHandle zip(unzOpen64(path.c_str()));
    if (!zip) {
        return archive_codes::kMissing;
    }
    // 2: compare the entry name without regard to letter case.
    if (unzLocateFile(zip.get(), kEmissionDataEntry, 2) != UNZ_OK) {
        return archive_codes::kMissing;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
        return archive_codes::kDamaged;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kMaxEntrySize) {
        unzCloseCurrentFile(zip.get());
        return archive_codes::kDamaged;
    }
    std::vector<uint8_t> data(static_cast<size_t>(info.uncompressed_size));
    size_t done = 0;
    while (done < data.size()) {
        const int got = unzReadCurrentFile(zip.get(), data.data() + done,
                                           static_cast<unsigned>(data.size() - done));
        if (got <= 0) {
            unzCloseCurrentFile(zip.get());
            return archive_codes::kDamaged;
        }
        done += static_cast<size_t>(got);
    }
    uint8_t extra = 0;
    const int more = unzReadCurrentFile(zip.get(), &extra, 1);
    // Closing checks the entry's checksum over what was read: an entry longer than its
    // declared size fails here even where the unpacker stops at that size.
    const int closed = unzCloseCurrentFile(zip.get());
    if (more != 0 || closed != UNZ_OK) {
        return archive_codes::kDamaged;
    }
    buffer = std::move(data);
    return archive_codes::kOk;
}

int32_t DecodeEmissionData(const uint8_t* data, size_t size, const EmissionArchiveKeys& keys,
                           std::string& text, bool* flag) {
    text.clear();
    if (data == nullptr || size < kEmissionHeaderSize ||
        std::memcmp(data, kEmissionSignature, sizeof kEmissionSignature) != 0) {
        return archive_codes::kBadData;
    }
    const uint8_t versionByte = data[3];
    if (flag != nullptr) {
        *flag = (versionByte & kEmissionFlagBit) != 0;
    }
    const uint8_t format = versionByte & static_cast<uint8_t>(~kEmissionFlagBit);
    const uint8_t* payload = data + kEmissionHeaderSize;
    const size_t length = size - kEmissionHeaderSize;
    if (format == kEmissionFormatScrambled) {
        Descramble(payload, length, keys.table, text);
        return archive_codes::kOk;
    }
    if (format != kEmissionFormatBlowfish) {
        return archive_codes::kBadVersion;
    }
    if (length % Blowfish::kBlockSize != 0) {
        return archive_codes::kBadData;
    }
    if (length == 0) {
        return archive_codes::kOk;
    }
    std::vector<uint8_t> plain(payload, payload + length);
    const Blowfish cipher(keys.key.data(), keys.key.size());
    cipher.DecryptLittleEndian(plain.data(), plain.size());
    const auto end = std::find(plain.begin(), plain.end(), uint8_t{0});
    text.assign(plain.begin(), end);
    return archive_codes::kOk;
}

int32_t ReadEmissionArchive(const std::string& path, std::string& text, bool* flag) {
    text.clear();
    EmissionArchiveKeys keys;
    std::string missing;
    if (!LoadEmissionArchiveKeys(keys, missing)) {
        return archive_codes::kNoKey;
    }
    std::vector<uint8_t> entry;
    const int32_t code = ReadArchiveEntry(path, entry);
    if (code != archive_codes::kOk) {
        return code;
    }
    return DecodeEmissionData(entry.data(), entry.size(), keys, text, flag);
}

} // namespace emissions
