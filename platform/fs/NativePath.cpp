#include "platform/fs/NativePath.h"

#include "platform/fs/TextCodec.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace platform::fs {
namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// Whether two names of ASCII bytes are equal case-insensitively. Case folding maps ASCII
// letters onto ASCII letters and nothing else onto ASCII, so for such names this answers as
// the comparison of folded UTF-16 texts does.
bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The first entry of the folder whose name equals `element` case-insensitively.
std::optional<std::string> FindNoCase(const std::string& folder, std::string_view element) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) {
        return std::nullopt;
    }
    // Names of ASCII bytes on both sides (nearly every name of a map folder) are compared
    // byte by byte; the folded UTF-16 form is made only when a name has other bytes.
    const bool asciiElement = IsAscii(element);
    std::optional<std::u16string> wanted;
    std::optional<std::string> best;
    // readdir is safe on a stream that only this call uses.
    while (const dirent* entry = readdir(dir.get())) { // NOLINT(concurrency-mt-unsafe)
        const std::string_view name(entry->d_name);
        if (name.size() < element.size() / 3 || name.size() > element.size() * 3) {
            continue; // cannot match: folding keeps the UTF-16 length
        }
        bool equal = false;
        if (asciiElement && IsAscii(name)) {
            equal = EqualAsciiNoCase(name, element);
        } else {
            if (!wanted) {
                wanted = FoldCase(Utf8ToUtf16(element));
            }
            equal = FoldCase(Utf8ToUtf16(name)) == *wanted;
        }
        if (equal && (!best || name < *best)) {
            best = std::string(name);
        }
    }
    return best;
}

} // namespace

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

bool IsAbsolutePath(std::u16string_view path) {
    return !path.empty() && (path[0] == u'/' || path[0] == u'\\');
}

std::string NativePath(std::string_view path) {
    std::string slashed(path);
    for (char& c : slashed) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (slashed.empty() || Exists(slashed)) {
        return slashed;
    }
    // Mostly the folder exists as spelled and only the last element is missing or spelled in
    // another case: every element before it exists then, so the walk below would keep them.
    const size_t last = slashed.rfind('/');
    if (last != std::string::npos && last > 0) {
        const std::string_view element = std::string_view(slashed).substr(last + 1);
        std::string folder = slashed.substr(0, last + 1);
        if (!element.empty() && element != "." && element != ".." && Exists(folder)) {
            if (auto match = FindNoCase(folder, element)) {
                return folder + *match;
            }
            return slashed;
        }
    }
    // Walk the elements, keeping the resolved prefix.
    std::string result;
    size_t pos = 0;
    if (slashed[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos <= slashed.size()) {
        size_t end = slashed.find('/', pos);
        if (end == std::string::npos) {
            end = slashed.size();
        }
        const std::string_view element(slashed.data() + pos, end - pos);
        std::string candidate = result + std::string(element);
        if (resolving && !element.empty() && element != "." && element != ".." &&
            !Exists(candidate)) {
            const std::string folder = result.empty() ? std::string() : result;
            if (auto match = FindNoCase(folder, element)) {
                candidate = result + *match;
            } else {
                resolving = false; // nothing below a missing element can exist
            }
        }
        result = std::move(candidate);
        if (end == slashed.size()) {
            break;
        }
        result += '/';
        pos = end + 1;
    }
    return result;
}

bool EntryExists(const std::string& nativePath) {
    return Exists(nativePath);
}

std::string NativePath(std::u16string_view path) {
    return NativePath(Utf16ToUtf8(path));
}

} // namespace platform::fs
