#include "platform/profile/ProfileStrings.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFaults.h"
#include "platform/base/WholeFile.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::profile {
namespace {

using platform::fs::EqualsNoCase;

enum class Encoding { Utf8, Utf8Bom, Cp1252, Utf16 };

struct Document {
    std::vector<std::u16string> lines;
    Encoding encoding = Encoding::Utf8;
};

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::u16string_view View(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The name of a section header line, or nullopt for other lines.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
    const std::u16string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != u'[') {
        return std::nullopt;
    }
    std::u16string_view name = trimmed.substr(1);
    const size_t close = name.find(u']');
    if (close != std::u16string_view::npos) {
        name = name.substr(0, close);
    }
    return Trim(name);
}

struct KeyLine {
    std::u16string_view key;
    std::u16string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::u16string_view line) {
    const size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// The Win32 error for a file that exists but cannot be read or locked.
DWORD ErrorOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EINVAL: // not a regular file
        return ERROR_ACCESS_DENIED;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_READ_FAULT;
    }
}

using platform::base::FileDescriptor;
using platform::base::WholeFile;

// Opens a file for reading. Without O_NONBLOCK a FIFO in place of the file would wait for a
// writer forever; it is refused below like every other file that is not a regular one.
int OpenForReading(const std::string& path, int extraFlags = 0) {
    if (platform::base::openfaults::OpenRefused(path.c_str(),
                                                platform::base::openfaults::OpenKind::File)) {
        return -1;
    }
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

Document Parse(std::string_view bytes) {
    Document doc;
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE) {
        doc.encoding = Encoding::Utf16;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          (static_cast<uint8_t>(bytes[i + 1]) << 8));
        }
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding = Encoding::Utf8Bom;
        text = platform::fs::Utf8ToUtf16(bytes.substr(3));
    } else if (platform::fs::IsValidUtf8(bytes)) {
        text = platform::fs::Utf8ToUtf16(bytes);
    } else {
        doc.encoding = Encoding::Cp1252;
        text = platform::fs::Cp1252ToUtf16(bytes);
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string::npos;
        if (last) {
            end = text.size();
        }
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') {
            line.pop_back();
        }
        doc.lines.push_back(std::move(line));
        start = end + 1;
    }
    return doc;
}

std::string Serialise(const Document& doc) {
    std::u16string text;
    for (const std::u16string& line : doc.lines) {
        text += line;
        text += u"\r\n";
    }
    switch (doc.encoding) {
    case Encoding::Utf16: {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + platform::fs::Utf16ToUtf8(text);
    case Encoding::Cp1252: {
        bool lossless = true;
        std::string bytes = platform::fs::Utf16ToCp1252(text, &lossless);
        return lossless ? bytes : platform::fs::Utf16ToUtf8(text);
    }
    case Encoding::Utf8:
        break;
    }
    return platform::fs::Utf16ToUtf8(text);
}

// A section's header index and the end of its lines (the next header or the end).
struct SectionSpan {
    size_t header;
    size_t end;
};

std::optional<SectionSpan> FindSection(const Document& doc, std::u16string_view section) {
    const std::u16string_view wanted = Trim(section);
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const auto name = SectionName(doc.lines[i]);
        if (name && EqualsNoCase(*name, wanted)) {
            size_t end = i + 1;
            while (end < doc.lines.size() && !SectionName(doc.lines[end])) {
                ++end;
            }
            return SectionSpan{i, end};
        }
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const Document& doc, const SectionSpan& span,
                              std::u16string_view key) {
    const std::u16string_view wanted = Trim(key);
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const auto line = ParseKeyLine(doc.lines[i]);
        if (line && EqualsNoCase(line->key, wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

std::u16string ValueOf(std::u16string_view raw) {
    if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"') {
        raw = raw.substr(1, raw.size() - 2);
    }
    return std::u16string(raw);
}

std::string AbsoluteNative(std::u16string_view fileName) {
    std::string native = platform::fs::NativePath(fileName);
    if (!native.empty() && native[0] != '/') {
        std::string current(4096, '\0');
        if (getcwd(current.data(), current.size())) {
            native = std::string(current.c_str()) + "/" + native;
        }
    }
    // Write through a symbolic link to the file it names rather than replacing the link.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(native.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : native;
}

std::mutex& FileLock(const std::string& path) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard lock(tableMutex);
    auto& entry = locks[path];
    if (!entry) {
        entry = std::make_unique<std::mutex>();
    }
    return *entry;
}

bool FolderExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat folderInfo;
    return stat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The cross-process lock of one profile file: an exclusive flock on the file itself, held
// until the object goes. Writers replace the file by renaming a new one over it, so a writer
// that waited for the lock may hold it on a file that is no longer at the path; it then
// starts over on the file that is.
class LockedFile {
public:
    // Opens and locks the file at path. A missing file is created empty when create is set
    // (so that there is something to lock), else Missing() tells.
    LockedFile(const std::string& path, bool create) {
        while (true) {
            m_created = false;
            int fd = OpenForReading(path);
            if (fd < 0 && errno == ENOENT && create) {
                fd = OpenForReading(path, O_CREAT | O_EXCL);
                if (fd < 0 && errno == EEXIST) {
                    continue; // another writer made it first
                }
                m_created = fd >= 0;
            }
            if (fd < 0) {
                if (errno == ENOENT && !create) {
                    m_missing = true;
                } else {
                    m_error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno);
                }
                return;
            }
            m_fd = std::make_unique<FileDescriptor>(fd);
            int rc;
            do {
                rc = flock(fd, LOCK_EX);
            } while (rc != 0 && errno == EINTR);
            struct stat locked;
            struct stat current;
            if (rc != 0 || fstat(fd, &locked) != 0) {
                m_error = ErrorOf(errno);
                return;
            }
            if (stat(path.c_str(), &current) == 0) {
                if (SameFile(locked, current)) {
                    return;
                }
            } else if (errno != ENOENT) {
                m_error = ErrorOf(errno);
                return;
            }
            m_fd.reset(); // replaced or removed while this writer waited
        }
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool Missing() const noexcept { return m_missing; }
    // ERROR_SUCCESS, or the Win32 error that kept the file from being opened or locked.
    DWORD Error() const noexcept { return m_error; }
    // True when this writer made the file, which is then empty until the write completes.
    bool Created() const noexcept { return m_created; }
    int Get() const noexcept { return m_fd ? m_fd->Get() : -1; }

private:
    std::unique_ptr<FileDescriptor> m_fd; // closing it gives up the lock
    bool m_missing = false;
    bool m_created = false;
    DWORD m_error = ERROR_SUCCESS;
};

bool BreaksLines(std::u16string_view text) {
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// Copies a list of names, each ended by a zero, the list by a second zero.
DWORD CopyList(const std::vector<std::u16string>& names, char16_t* out, DWORD size) {
    if (size < 2) {
        if (size == 1) {
            out[0] = u'\0';
        }
        return 0;
    }
    DWORD pos = 0;
    for (const std::u16string& name : names) {
        if (pos + name.size() + 1 > size - 1) {
            // Cut: the list ends here with its two zeros.
            if (pos < size - 2) {
                std::copy_n(name.begin(), std::min<size_t>(name.size(), size - 2 - pos), out + pos);
            }
            out[size - 2] = u'\0';
            out[size - 1] = u'\0';
            return size - 2;
        }
        std::copy(name.begin(), name.end(), out + pos);
        pos += static_cast<DWORD>(name.size());
        out[pos++] = u'\0';
    }
    out[pos] = u'\0';
    return pos;
}

// Reads the text of a key, or the listing for a null section or key; nullopt when missing.
std::optional<std::u16string> Lookup(const Document& doc, const char16_t* section,
                                     const char16_t* key, std::vector<std::u16string>* list) {
    if (!section) {
        for (const std::u16string& line : doc.lines) {
            if (auto name = SectionName(line)) {
                list->emplace_back(*name);
            }
        }
        return std::nullopt;
    }
    const auto span = FindSection(doc, section);
    if (!span) {
        return std::nullopt;
    }
    if (!key) {
        for (size_t i = span->header + 1; i < span->end; ++i) {
            if (auto line = ParseKeyLine(doc.lines[i])) {
                list->emplace_back(line->key);
            }
        }
        return std::nullopt;
    }
    const auto index = FindKey(doc, *span, key);
    if (!index) {
        return std::nullopt;
    }
    return ValueOf(ParseKeyLine(doc.lines[*index])->value);
}

DWORD GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                char16_t* returned, DWORD size, const char16_t* fileName) {
    if (!returned || size == 0) {
        return 0;
    }
    Document doc;
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (fileName && *fileName) {
        // A file that is missing or cannot be read gives the defaults; the last error tells the
        // two apart.
        const WholeFile file =
            platform::base::ReadWholeFile(platform::fs::NativePath(View(fileName)));
        if (file.status == WholeFile::Status::Read) {
            doc = Parse(file.bytes);
            error = ERROR_SUCCESS;
        } else if (file.status == WholeFile::Status::Failed) {
            error = ErrorOf(file.error);
        }
    }
    SetLastError(error);
    std::vector<std::u16string> list;
    std::optional<std::u16string> value = Lookup(doc, section, key, &list);
    if (!section || !key) {
        return CopyList(list, returned, size);
    }
    if (!value) {
        std::u16string_view fallback = View(defaultValue);
        while (!fallback.empty() && IsBlank(fallback.back())) {
            fallback.remove_suffix(1);
        }
        value = std::u16string(fallback);
    }
    const DWORD count = static_cast<DWORD>(std::min<size_t>(value->size(), size - 1));
    std::copy_n(value->begin(), count, returned);
    returned[count] = u'\0';
    return count;
}

BOOL WriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                 const char16_t* fileName) {
    if (!section) {
        if (!key && !value) {
            return TRUE; // nothing is cached, so there is nothing to flush
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string_view sectionText(section);
    const std::u16string_view keyText = View(key);
    const std::u16string_view valueText = View(value);
    if (!fileName || !*fileName || BreaksLines(sectionText) || BreaksLines(keyText) ||
        BreaksLines(valueText) || sectionText.find(u']') != std::u16string_view::npos ||
        keyText.find(u'=') != std::u16string_view::npos ||
        (!Trim(keyText).empty() && Trim(keyText).front() == u'[')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = AbsoluteNative(View(fileName));
    if (!FolderExists(path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard fileLock(FileLock(path));
    // Deleting from a missing file changes nothing, so only a write of a value creates it.
    const LockedFile file(path, key && value);
    if (file.Missing()) {
        return TRUE;
    }
    if (file.Error() != ERROR_SUCCESS) {
        SetLastError(file.Error());
        return FALSE;
    }
    // The edit needs the whole current text: a file that cannot be read is left as it is
    // rather than replaced by one that holds only this key.
    const WholeFile current = platform::base::ReadWholeFile(file.Get());
    if (current.status != WholeFile::Status::Read) {
        SetLastError(ErrorOf(current.error));
        return FALSE;
    }
    Document doc = Parse(current.bytes);
    const auto span = FindSection(doc, sectionText);
    if (!key) {
        if (!span) {
            return TRUE;
        }
        doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(span->header),
                        doc.lines.begin() + static_cast<ptrdiff_t>(span->end));
    } else if (!value) {
        const auto index = span ? FindKey(doc, *span, keyText) : std::nullopt;
        if (!index) {
            return TRUE;
        }
        doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(*index));
    } else if (const auto index = span ? FindKey(doc, *span, keyText) : std::nullopt) {
        std::u16string line(ParseKeyLine(doc.lines[*index])->key);
        doc.lines[*index] = line + u"=" + std::u16string(valueText);
    } else {
        const std::u16string line = std::u16string(keyText) + u"=" + std::u16string(valueText);
        if (span) {
            size_t insert = span->end;
            while (insert > span->header + 1 && Trim(doc.lines[insert - 1]).empty()) {
                --insert;
            }
            doc.lines.insert(doc.lines.begin() + static_cast<ptrdiff_t>(insert), line);
        } else {
            doc.lines.push_back(u"[" + std::u16string(sectionText) + u"]");
            doc.lines.push_back(line);
        }
    }
    if (platform::base::ReplaceFileAtomically(path, Serialise(doc)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        if (file.Created()) {
            unlink(path.c_str()); // the empty file made for the lock
        }
        return FALSE;
    }
    return TRUE;
}

UINT ParseUnsigned(std::u16string_view text, int defaultValue) {
    if (text.empty()) {
        return static_cast<UINT>(defaultValue);
    }
    bool negative = false;
    if (text.front() == u'-' || text.front() == u'+') {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < u'0' || text.front() > u'9') {
        return static_cast<UINT>(defaultValue);
    }
    uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        value = std::min<uint64_t>(value * 10 + (c - u'0'), UINT_MAX);
    }
    return negative ? 0 : static_cast<UINT>(value);
}

} // namespace
} // namespace platform::profile

using namespace platform::profile;

namespace {

std::u16string Wide(const char* text) {
    return text ? platform::fs::Utf8ToUtf16(text) : std::u16string();
}

const char16_t* OrNull(const char* text, const std::u16string& wide) {
    return text ? wide.c_str() : nullptr;
}

} // namespace

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                               const char16_t* defaultValue, char16_t* returned, DWORD size,
                               const char16_t* fileName) {
    return GetString(section, key, defaultValue, returned, size, fileName);
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* returned, DWORD size, const char* fileName) {
    if (!returned || size == 0) {
        return 0;
    }
    const std::u16string s = Wide(section), k = Wide(key), d = Wide(defaultValue),
                         f = Wide(fileName);
    // Enough room for any text that fits `size` bytes of UTF-8.
    std::u16string wide(size + 1, u'\0');
    const DWORD count = GetString(OrNull(section, s), OrNull(key, k), OrNull(defaultValue, d),
                                  wide.data(), size + 1, OrNull(fileName, f));
    if (!section || !key) {
        // A list of names: convert each and cut the list as the wide form does.
        std::string bytes = platform::fs::Utf16ToUtf8(std::u16string_view(wide.data(), count));
        if (bytes.size() + 1 > size - 1 && size >= 2) {
            bytes.resize(size - 2);
            std::copy(bytes.begin(), bytes.end(), returned);
            returned[size - 2] = '\0';
            returned[size - 1] = '\0';
            return size - 2;
        }
        std::copy(bytes.begin(), bytes.end(), returned);
        returned[bytes.size()] = '\0';
        if (bytes.size() + 1 < size) {
            returned[bytes.size() + 1] = '\0';
        }
        return static_cast<DWORD>(bytes.size());
    }
    std::string bytes = platform::fs::Utf16ToUtf8(std::u16string_view(wide.data(), count));
    if (bytes.size() > size - 1) {
        // Cut to size - 1 bytes, never inside a character.
        size_t cut = size - 1;
        while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        bytes.resize(cut);
    }
    std::copy(bytes.begin(), bytes.end(), returned);
    returned[bytes.size()] = '\0';
    return static_cast<DWORD>(bytes.size());
}

UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                           const char16_t* fileName) {
    char16_t buffer[64];
    const DWORD count = GetString(section ? section : u"", key ? key : u"", u"", buffer,
                                  sizeof buffer / sizeof buffer[0], fileName);
    return ParseUnsigned(std::u16string_view(buffer, count), defaultValue);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                           const char* fileName) {
    const std::u16string s = Wide(section), k = Wide(key), f = Wide(fileName);
    return GetPrivateProfileIntW(s.c_str(), k.c_str(), defaultValue, OrNull(fileName, f));
}

BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* fileName) {
    return WriteString(section, key, value, fileName);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
    const std::u16string s = Wide(section), k = Wide(key), v = Wide(value), f = Wide(fileName);
    return WriteString(OrNull(section, s), OrNull(key, k), OrNull(value, v), OrNull(fileName, f));
}
