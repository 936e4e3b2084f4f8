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

// The first entry of the folder whose name equals `element` case-insensitively.
std::optional<std::string> FindNoCase(const std::string& folder, std::string_view element) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) {
        return std::nullopt;
    }
    const std::u16string wanted = FoldCase(Utf8ToUtf16(element));
    std::optional<std::string> best;
    // readdir is safe on a stream that only this call uses.
    while (const dirent* entry = readdir(dir.get())) { // NOLINT(concurrency-mt-unsafe)
        const std::string_view name(entry->d_name);
        if (name.size() < element.size() / 3 || name.size() > element.size() * 3) {
            continue; // cannot match: folding keeps the UTF-16 length
        }
        if (FoldCase(Utf8ToUtf16(name)) == wanted && (!best || name < *best)) {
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

std::string NativePath(std::u16string_view path) {
    return NativePath(Utf16ToUtf8(path));
}

} // namespace platform::fs
