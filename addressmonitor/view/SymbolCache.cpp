/*
 * Finds or loads symbol bitmaps by path. Get first settles the file name, then derives the key
 * from it, searches the entries in order and only on a miss calls the file loader and, after that,
 * the resource loader. Both loaders are replaceable functions set at construction. Entries stay
 * until Clear, which invalidates every pointer Get has handed out.
 */
#include "addressmonitor/view/SymbolCache.h"

#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/TextConvert.h"

#include <filesystem>
#include <system_error>

namespace addressmonitor {

namespace {

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// The position of the extension's dot in the path's file name, or npos.
size_t ExtensionDot(const std::u16string& path) {
    // The dot must lie after the last separator: "icons.v2/house" has a dot in its folder but no
    // extension.
    const size_t slash = path.find_last_of(u"/\\");
    const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(u'.');
    return dot != std::u16string::npos && dot >= start ? dot : std::u16string::npos;
}

// True when the path names an entry that is not a folder.
bool IsFile(const std::u16string& path) {
    // The error_code overload reports failures without throwing; a path that cannot be queried
    // counts as no file.
    std::error_code error;
    const auto status = std::filesystem::status(com::ToUtf8(path), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DefaultResourceLoader(GdiBitmap& bitmap, const std::u16string& name, const GdiCanvas* canvas) {
    return bitmap.Load(ExtBSTR(name.c_str()), canvas, 0xFF00FF);
}

} // namespace

SymbolCache::SymbolCache(FileLoader fileLoader, ResourceLoader resourceLoader)
    : m_fileLoader(std::move(fileLoader)),
      m_resourceLoader(resourceLoader ? std::move(resourceLoader)
                                      : ResourceLoader(&DefaultResourceLoader)) {}

bool SymbolCache::LoadPictureFile(GdiBitmap& bitmap, const std::u16string& path,
                                  const GdiCanvas* canvas, COLORREF& transparent) {
    return bitmap.LoadFile(ExtBSTR(path.c_str()), canvas, transparent);
}

std::u16string SymbolCache::Key(const std::u16string& path) {
    std::u16string key = path;
    for (char16_t& c : key) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    const size_t first = key.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        return {};
    }
    // Blanks go before the trailing backslash, so " img/house/ " becomes "IMG\HOUSE". A path of
    // blanks alone has already returned an empty key.
    key = key.substr(first, key.find_last_not_of(u' ') - first + 1);
    if (!key.empty() && key.back() == u'\\') {
        key.pop_back();
    }
    return UpperCased(key);
}

// Drops all trailing separators, then the folder and the last extension: "symbols/QM.bmp" gives
// "QM".
std::u16string SymbolCache::ResourceName(const std::u16string& path) {
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) {
        --end;
    }
    const std::u16string trimmed = path.substr(0, end);
    const size_t slash = trimmed.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) {
        name.resize(dot);
    }
    return name;
}

SymbolEntry* SymbolCache::Get(std::u16string& path, const GdiCanvas* canvas, COLORREF transparent) {
    // A name without a folder (the fallback "QM") is looked for in the process's current
    // folder like any relative path, so a QM.bmp there takes the built-in's place.
    if (!IsFile(path) && ExtensionDot(path) == std::u16string::npos) {
        path += u".bmp";
    }
    // Taken after the extension is added, so "QM" and "QM.bmp" share an entry when no file "QM"
    // exists. Canvas and colour are not part of the key; the first request's values hold until
    // Clear.
    const std::u16string key = Key(path);
    for (const auto& entry : m_entries) {
        if (entry->key == key) {
            return entry.get();
        }
    }
    auto entry = std::make_unique<SymbolEntry>();
    COLORREF colour = transparent;
    bool loaded = m_fileLoader && m_fileLoader(entry->bitmap, path, canvas, colour);
    if (!loaded) {
        // The file loader may have changed the colour before failing, so it is set again, to the
        // same value DefaultResourceLoader passes to Load.
        colour = 0xFF00FF;
        loaded = m_resourceLoader(entry->bitmap, ResourceName(path), canvas);
    }
    if (!loaded) {
        return nullptr;
    }
    entry->key = key;
    entry->transparent = colour;
    entry->width = entry->bitmap.GetBitmapWidth();
    entry->height = entry->bitmap.GetBitmapHeight();
    m_entries.push_back(std::move(entry));
    // The vector holds unique_ptrs, so the returned address stays valid when later entries make
    // the vector grow.
    return m_entries.back().get();
}

} // namespace addressmonitor
