#pragma once
// The pictures of the address monitor view's point-of-interest symbols, kept for one paint.
//
// Get(path) turns a symbol path into a loaded bitmap. A path that names no existing file and
// has no extension gets ".bmp" appended (the caller's text changes with it). Its key is the
// path with "/" as "\", blanks trimmed, one trailing "\" removed and upper-cased, so that
// names differing only in letter case or slash form share one entry. A new entry is loaded
// from the file (in the view's transparent colour) and, when that fails, from the module's
// built-in bitmap named by the file name without folder and extension (magenta transparent;
// the printer variant "<name>300" first on a printer canvas). A name without a folder is
// looked up as a file in the process's current folder, so a QM.bmp there replaces the
// built-in question mark. Nothing is remembered for a symbol that fails to load. Clear empties the
// cache; the paint pass calls it after each paint, so a file replaced between two paints shows its
// new form.
//
// Threads: the paint thread of the view.

#include "common/draw/GdiBitmap.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace addressmonitor {

struct SymbolEntry {
    std::u16string key;
    GdiBitmap bitmap;
    COLORREF transparent = 0xFF00FF;
    int32_t width = 0;
    int32_t height = 0;
};

class SymbolCache {
public:
    // Loads a picture file into the bitmap (false when it cannot); transparent may be changed
    // by the file (a GIF supplies its own).
    using FileLoader = std::function<bool(GdiBitmap& bitmap, const std::u16string& path,
                                          const GdiCanvas* canvas, COLORREF& transparent)>;
    // Loads the built-in bitmap of the name (false when the module has none).
    using ResourceLoader =
        std::function<bool(GdiBitmap& bitmap, const std::u16string& name, const GdiCanvas* canvas)>;

    // A picture file loaded by its extension through the bitmap's file loading (see
    // GdiBitmap::LoadFile); the view's file loader.
    static bool LoadPictureFile(GdiBitmap& bitmap, const std::u16string& path,
                                const GdiCanvas* canvas, COLORREF& transparent);

    // Without a file loader pictures come only from the built-in bitmaps.
    explicit SymbolCache(FileLoader fileLoader = {}, ResourceLoader resourceLoader = {});

    // The entry of the path (owned by the cache), or null when neither load succeeds.
    SymbolEntry* Get(std::u16string& path, const GdiCanvas* canvas, COLORREF transparent);
    void Clear() noexcept { m_entries.clear(); }
    size_t Size() const noexcept { return m_entries.size(); }

    // The key of a path (see above).
    static std::u16string Key(const std::u16string& path);
    // The file name of a path without folder and extension.
    static std::u16string ResourceName(const std::u16string& path);

private:
    FileLoader m_fileLoader;
    ResourceLoader m_resourceLoader;
    std::vector<std::unique_ptr<SymbolEntry>> m_entries;
};

} // namespace addressmonitor
