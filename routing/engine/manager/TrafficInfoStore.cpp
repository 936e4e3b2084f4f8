#include "routing/engine/manager/TrafficInfoStore.h"

#include "platform/base/Environment.h"
#include "platform/base/StdioFile.h"
#include "platform/base/WinError.h"
#include "platform/com/ComError.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace rtg {
namespace {

constexpr LONG kErrorHandleEof = 38;
constexpr size_t kRecordHead = 30;
constexpr size_t kSegmentSize = 9;

// The HRESULT of a Win32 error, as the system builds it (0 and below unchanged).
HRESULT FromWin32(LONG code) {
    return code <= 0 ? static_cast<HRESULT>(code)
                     : static_cast<HRESULT>(0x80070000U | (static_cast<uint32_t>(code) & 0xFFFFU));
}

LONG Win32OfErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
        return 112; // disk full
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_CANTWRITE;
    }
}

[[noreturn]] void Fail(LONG code) {
    throw _com_error(FromWin32(code));
}

template <typename T> void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Reads exactly the bytes asked for; the end of the file is a failure.
class Reader {
public:
    explicit Reader(std::FILE* file) : m_file(file) {}
    void Bytes(void* out, size_t size) {
        if (size != 0 && std::fread(out, 1, size, m_file) != size) {
            Fail(kErrorHandleEof);
        }
    }
    template <typename T> T Value() {
        T value{};
        Bytes(&value, sizeof(T));
        return value;
    }
    // The bytes left after the current position.
    uint64_t Remaining() {
        const long here = std::ftell(m_file);
        if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) {
            return 0;
        }
        const long end = std::ftell(m_file);
        std::fseek(m_file, here, SEEK_SET);
        return end > here ? static_cast<uint64_t>(end - here) : 0;
    }

private:
    std::FILE* m_file;
};

} // namespace

TrafficInfoStore::~TrafficInfoStore() {
    if (HasFile()) {
        try {
            Close();
        } catch (...) {
            // The last save is best effort when the store goes away.
        }
    }
}

void TrafficInfoStore::SetFile(const std::u16string& path) {
    if (HasFile()) {
        Close();
    } else {
        // Without a file the records are what a failed load read, or what was set after it
        // and could not be saved: both belong to the map whose file failed, not to the next
        // one. They are not routed with the next file's contents, nor written into that file,
        // whatever it turns out to be (none, or a version that loads nothing).
        m_records.clear();
        m_bModified = false;
    }
    m_path = platform::fs::NativePath(path);
    try {
        Load();
    } catch (...) {
        m_path.clear();
        throw;
    }
}

void TrafficInfoStore::Load() {
    if (m_path.empty()) {
        return;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(m_path, ec)) {
        return;
    }
    errno = 0;
    platform::base::StdioFile file = platform::base::OpenStdioFile(m_path.c_str(), "rb");
    if (!file) {
        const int error = errno;
        const LONG code = Win32OfErrno(error);
        if (code == ERROR_FILE_NOT_FOUND) {
            return;
        }
        // The file is there and does not open: its name and why.
        throw _com_error(FromWin32(code),
                         platform::fs::Utf8ToUtf16(m_path + ": cannot be opened: " +
                                                   platform::base::SystemErrorText(error)));
    }
    m_versionRead = 0;
    int32_t version = 0;
    if (std::fread(&version, 1, sizeof version, file.get()) != sizeof version) {
        return;
    }
    m_versionRead = version;
    if (version <= 301) {
        return;
    }
    Reader in(file.get());
    in.Value<int16_t>();
    const auto count = in.Value<int32_t>();
    if (version != kVersion) {
        return;
    }
    if (count < 0 || static_cast<uint64_t>(count) * kRecordHead > in.Remaining()) {
        Fail(kErrorHandleEof);
    }
    // The list becomes the file's records (SetFile emptied it). A record the file ends inside
    // is not kept.
    m_records.clear();
    m_records.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TrafficInfoRecord record;
        record.validFrom = in.Value<double>();
        record.validTo = in.Value<double>();
        record.type = in.Value<uint8_t>();
        record.direction = in.Value<uint8_t>();
        record.x = in.Value<int32_t>();
        record.y = in.Value<int32_t>();
        const auto segments = in.Value<int32_t>();
        if (segments < 0 || static_cast<uint64_t>(segments) * kSegmentSize > in.Remaining()) {
            Fail(kErrorHandleEof);
        }
        record.segments.resize(static_cast<size_t>(segments));
        in.Bytes(record.segments.data(), record.segments.size() * kSegmentSize);
        m_records.push_back(std::move(record));
    }
}

void TrafficInfoStore::Add(const TrafficInfoRecord& record) {
    m_records.push_back(record);
    m_bModified = true;
}

void TrafficInfoStore::Clear() {
    if (m_records.empty()) {
        return;
    }
    m_records.clear();
    m_bModified = true;
}

void TrafficInfoStore::SaveIfModified() {
    if (m_bModified) {
        Save();
    }
}

std::string TrafficInfoStore::Serialize(const std::vector<TrafficInfoRecord>& records) {
    std::string out;
    Put<int32_t>(out, kVersion);
    Put<int16_t>(out, 42);
    Put<int32_t>(out, static_cast<int32_t>(records.size()));
    for (const auto& r : records) {
        Put(out, r.validFrom);
        Put(out, r.validTo);
        Put(out, r.type);
        Put(out, r.direction);
        Put(out, r.x);
        Put(out, r.y);
        Put<int32_t>(out, static_cast<int32_t>(r.segments.size()));
        out.append(reinterpret_cast<const char*>(r.segments.data()),
                   r.segments.size() * kSegmentSize);
    }
    return out;
}

void TrafficInfoStore::Save() {
    const std::string image = Serialize(m_records);
    errno = 0;
    platform::base::StdioFile file = platform::base::OpenStdioFile(m_path.c_str(), "wb");
    if (!file) {
        Fail(Win32OfErrno(errno));
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file.get()) == image.size();
    const int writeError = errno;
    const bool closed = platform::base::CloseStdioFile(file);
    if (!written || !closed) {
        Fail(Win32OfErrno(writeError != 0 ? writeError : errno));
    }
    m_bModified = false;
}

void TrafficInfoStore::Close() {
    if (HasFile() && m_bModified) {
        Save();
    }
    m_path.clear();
    m_records.clear();
}

} // namespace rtg
