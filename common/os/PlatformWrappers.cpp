#include "common/os/PlatformWrappers.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"
#include "platform/sync/Clock.h"
#include "platform/sync/Interlocked.h"

#include <string>

namespace {

std::u16string_view View(const WideString& text) {
    return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

} // namespace

int32_t AtomicIncrement(volatile int32_t* value) {
    return InterlockedIncrement(value);
}

int32_t AtomicDecrement(volatile int32_t* value) {
    return InterlockedDecrement(value);
}

int32_t AtomicCompareExchange(volatile int32_t* destination, int32_t exchange, int32_t comparand) {
    return InterlockedCompareExchange(destination, exchange, comparand);
}

void SplitPath(const WideString& path, WideString& drive, WideString& directory,
               WideString& fileName, WideString& extension) {
    const std::u16string_view text = View(path);
    size_t start = 0;
    if (text.size() >= 2 && text[1] == u':') {
        start = 2;
    }
    // The directory runs to the last separator; the extension from the last "." after it.
    size_t nameStart = start;
    for (size_t i = start; i < text.size(); ++i) {
        if (IsSeparator(text[i])) {
            nameStart = i + 1;
        }
    }
    size_t dot = text.size();
    for (size_t i = text.size(); i > nameStart; --i) {
        if (text[i - 1] == u'.') {
            dot = i - 1;
            break;
        }
    }
    const char16_t* units = path.CStr();
    drive.Assign(units, units + start);
    directory.Assign(units + start, units + nameStart);
    fileName.Assign(units + nameStart, units + dot);
    extension.Assign(units + dot, units + text.size());
}

bool MakeDirectory(const WideString& path) {
    return CreateDirectoryW(path.CStr(), nullptr) != FALSE;
}

bool DirectoryExists(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

WideString GetCurrentDir() {
    // Asks for the size first and again while the folder changes under it: never cut.
    std::u16string buffer(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            return WideString();
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return WideString(buffer.c_str());
        }
        buffer.assign(length, u'\0');
    }
}

bool WildcardMatch(const WideString& pattern, const WideString& text) {
    const std::u16string_view p = View(pattern);
    const std::u16string_view t = View(text);
    size_t pi = 0;
    size_t ti = 0;
    // Where to resume after a mismatch: the pattern after the last star, and the text unit
    // that star's run ends before.
    size_t starPattern = std::u16string_view::npos;
    size_t starText = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == u'*') {
            starPattern = ++pi;
            starText = ti;
        } else if (pi < p.size() && (p[pi] == u'?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (starPattern != std::u16string_view::npos) {
            // Let the last star take one more unit and try the rest again.
            pi = starPattern;
            ti = ++starText;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

platform::base::StdioFile OpenFile(const WideString& path, const WideString& mode) {
    if (path.IsEmpty() || mode.IsEmpty()) {
        return nullptr;
    }
    const std::string native = platform::fs::NativePath(View(path));
    const std::string narrowMode = platform::fs::Utf16ToUtf8(View(mode));
    return platform::base::OpenStdioFile(native.c_str(), narrowMode.c_str());
}

bool FileFilter::Exclude(const FileEntry&) const {
    return false;
}

bool ListFiles(const WideString& pattern, std::vector<FileEntry>& list) {
    return ListFiles(pattern, list, FileFilter());
}

bool ListFiles(const WideString& pattern, std::vector<FileEntry>& list, const FileFilter& filter) {
    list.clear();
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.CStr(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
               error == ERROR_NO_MORE_FILES;
    }
    do {
        FileEntry entry;
        entry.name = WideString(data.cFileName);
        entry.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
        if (!filter.Exclude(entry)) {
            list.push_back(std::move(entry));
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return true;
}

std::string LastErrorText() {
    switch (GetLastError()) {
    case ERROR_TOO_MANY_OPEN_FILES:
        return "too many open files";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "not enough memory";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "not found";
    default:
        return "error " + std::to_string(GetLastError());
    }
}

std::string ListingFailure(const WideString& pattern) {
    const std::string reason = LastErrorText();
    std::string folder = platform::fs::Utf16ToUtf8(View(pattern));
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + ": cannot be listed: " + reason;
}

namespace os_detail {

uint64_t CounterToMilliseconds(int64_t count, int64_t frequency) {
    constexpr int64_t kNanosecondCounter = 1'000'000'000;
    const auto c = static_cast<uint64_t>(count);
    if (frequency == kNanosecondCounter) {
        // The same floor of count * 1000 / frequency, by a divisor the compiler knows: the
        // address search reads the clock around every timed step.
        return c / 1'000'000;
    }
    const auto f = static_cast<uint64_t>(frequency);
    return c / f * 1000 + c % f * 1000 / f;
}

} // namespace os_detail

uint64_t GetMilliseconds() {
    // The counter's frequency is fixed while the system runs: asked once.
    static const int64_t frequency = [] {
        int64_t value = 0;
        return QueryPerformanceFrequency(&value) ? value : 0;
    }();
    int64_t count = 0;
    if (frequency > 0 && QueryPerformanceCounter(&count) && count >= 0) {
        return os_detail::CounterToMilliseconds(count, frequency);
    }
    return GetTickCount();
}

HMODULE LoadDynamicLibrary(const WideString& path) {
    return LoadLibraryW(path.CStr());
}

bool FreeDynamicLibrary(HMODULE module) {
    return FreeLibrary(module) != FALSE;
}

FARPROC GetLibraryProc(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}
