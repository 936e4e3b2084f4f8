/*
 * A raster list becomes a database in two passes over the text: the first gathers the bounding
 * rectangle, which the table needs when it is created, and the second inserts one record per line.
 * The filled table is then copied to a ".tmp" file that takes the place of the destination, and
 * the settings file is written last, so a conversion that fails writes none. Both passes share one
 * line parser but ask different field counts of it: five for the bounds, six for a record.
 */
#include "rasterviewer/model/RasterListConversion.h"

#include "common/bstr/ExtPath.h"
#include "platform/base/StdioFile.h"
#include "platform/fs/NativePath.h"
#include "rasterviewer/storage/GeoTable.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace rasterviewer {

namespace {

constexpr char kExtension[] = ".rvDB";

// Skips blanks and reads a decimal int32.
bool ReadNumber(std::string_view text, size_t& pos, int32_t& value) {
    // Line breaks count as blanks here. On failure pos may already stand past them, while value is
    // unchanged.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' ||
                                 text[pos] == '\r' || text[pos] == '\v' || text[pos] == '\f')) {
        ++pos;
    }
    size_t end = pos;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    const size_t digits = end;
    int64_t number = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        number = number * 10 + (text[end] - '0');
        // Checking after each digit keeps the 64-bit sum from overflowing on long digit runs.
        // 2147483648 itself must pass, as it is the magnitude of INT32_MIN; without a minus sign
        // the range test below refuses it.
        if (number > 2147483648LL) {
            return false;
        }
        ++end;
    }
    // A sign alone, or nothing but blanks, is not a number.
    if (end == digits) {
        return false;
    }
    if (text[pos] == '-') {
        number = -number;
    }
    if (number > INT32_MAX || number < INT32_MIN) {
        return false;
    }
    value = static_cast<int32_t>(number);
    pos = end;
    return true;
}

struct ListReader {
    platform::base::StdioFile file;
    // fgets keeps one place for the terminating zero, hence the extra character. A longer line
    // arrives as several pieces, each parsed and counted as a line of its own.
    std::array<char, kListLinePiece + 1> buffer{};
    // The next piece of at most 998 characters, up to and with its line feed.
    bool Next(std::string& line) {
        if (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file.get()) == nullptr) {
            return false;
        }
        line.assign(buffer.data());
        return true;
    }
};

bool OpenList(const std::string& path, ListReader& reader) {
    reader.file = platform::base::OpenStdioFile(platform::fs::NativePath(path).c_str(), "r");
    return static_cast<bool>(reader.file);
}

// The points are converted in place. Mercator input and a null transform both leave them as they
// are.
void ToMercator(ECoordFormat cf, ITransform* transform, std::array<POINT, 2>& points) {
    if (cf != cfMERCATOR && transform != nullptr) {
        transform->Trans(cf, cfMERCATOR, points.data(), 2);
    }
}

// The bounding rectangle of every corner; the fixed rectangle when a line has fewer than five
// fields or the file cannot be read.
GeoRect BoundingPass(const std::string& src, ECoordFormat cf, ITransform* transform) {
    const GeoRect fixed{10, 10000000, 10000000, 10};
    ListReader reader;
    if (!OpenList(src, reader)) {
        return fixed;
    }
    GeoRect total;
    std::string text;
    while (reader.Next(text)) {
        RasterListLine line;
        // One short line discards the bounds gathered so far. Five fields are enough because the
        // category plays no part in the rectangle.
        if (ParseRasterListLine(text, line) < 5) {
            return fixed;
        }
        // Without a transform the remaining lines are still checked for their fields, but no
        // corner is added, even for Mercator input.
        if (transform == nullptr) {
            continue;
        }
        std::array<POINT, 2> points{{{line.x1, line.y1}, {line.x2, line.y2}}};
        ToMercator(cf, transform, points);
        // Adding the corners one by one makes their order within a line irrelevant: 0,0,10,10 and
        // 0,10,10,0 give the same bounds.
        for (const POINT& p : points) {
            total.ExtendByPoint(p.x, p.y);
        }
    }
    return total;
}

// A file that is already absent counts as removed, since callers only need the name to be free.
bool RemoveFile(const std::string& path) {
    const std::string native = platform::fs::NativePath(path);
    return ::unlink(native.c_str()) == 0 || errno == ENOENT;
}

// The section and the visible name are both the database's file name without its extension, so
// "Tiles.rvDB" gives [Tiles]. The keys are written in array order.
void WriteSettings(const std::string& databasePath, const ExtBSTR& imagePath) {
    const ExtPath settings(ExtBSTR(SettingsPathOf(databasePath).c_str()));
    const ExtBSTR section = ExtPath(ExtBSTR(databasePath.c_str())).GetFileName(false);
    const ExtBSTR image = imagePath.Length() > 0 ? imagePath : ExtBSTR(ExtPath::GetRootDirectory());
    const std::array<std::pair<const char*, ExtBSTR>, 11> keys{{
        {"VisibleName", section},
        {"RasterImagePath", image},
        {"MaxScale", ExtBSTR("100")},
        {"MinScale", ExtBSTR("0")},
        {"DrawPriority", ExtBSTR("1623753728")},
        {"ColorTransparency", ExtBSTR("16777215")},
        {"RasterImageRanges.NumRanges", ExtBSTR("14")},
        {"RasterImageRanges.Ranges",
         ExtBSTR("300,150,75,37.5,18.75,9.6,4.8,2.4,1.2,0.6,0.3,0.15,0.075")},
        {"RasterImageRanges.NumZoomProperties", ExtBSTR("2")},
        {"RasterImageRanges.ZoomProperty0", ExtBSTR("1,2,3,4,5,6,7,8,9,10,11,12,13,14")},
        {"RasterImageRanges.ZoomProperty1", ExtBSTR("1,1,1,1,1,1,1,1,1,1,1,1,1,1")},
    }};
    for (const auto& [key, value] : keys) {
        settings.WriteProfileString(section, ExtBSTR(key), value);
    }
}

void AppendLog(ExtBSTR& log, const std::string& text) {
    log.Append(ExtBSTR(text.c_str()));
}

} // namespace

int ParseRasterListLine(std::string_view text, RasterListLine& line) {
    size_t comma = text.find(',');
    // The comma's index equals the length of the name, so names of 1 to 51 characters pass. Blanks
    // in the name are kept.
    if (comma == std::string_view::npos || comma == 0 ||
        comma > static_cast<size_t>(kMaxImageNameLength)) {
        return 0;
    }
    line.image.assign(text.substr(0, comma));
    size_t pos = comma + 1;
    int32_t* fields[] = {&line.x1, &line.y1, &line.x2, &line.y2, &line.category};
    // The comma in front of a number belongs to that number: a line that ends after its fifth
    // field holds five fields, which the bounding pass takes.
    for (int i = 0; i < 5; ++i) {
        // The result counts the name plus the numbers read so far. In "a.bmp,1 ,9" the first
        // number is read, but a blank stands where the second comma must be, so the result is 2.
        // Numbers already read stay in line.
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',') {
                return 1 + i;
            }
            ++pos;
        }
        if (!ReadNumber(text, pos, *fields[i])) {
            return 1 + i;
        }
    }
    // Text after the category is not looked at, so extra fields and the line ending do no harm.
    return 6;
}

std::string SettingsPathOf(const std::string& databasePath) {
    const size_t separator = databasePath.find_last_of("\\/");
    const size_t dot = databasePath.find_last_of('.');
    // A dot before the last separator belongs to a folder: "C:\maps.d\Tiles" gets ".ini" appended
    // instead of being cut at "maps".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return databasePath + ".ini";
    }
    return databasePath.substr(0, dot) + ".ini";
}

HRESULT ConvertRasterList(const std::string& srcList, const std::string& destination,
                          ECoordFormat cf, ITransform* transform, const ExtBSTR& imagePath,
                          ExtBSTR& log, std::string* written) {
    if (cf == cfPIXEL || destination.empty() || srcList.empty()) {
        return E_INVALIDARG;
    }
    ListReader reader;
    // The list is opened before the destination is touched, so an unreadable list leaves an
    // existing database alone.
    if (!OpenList(srcList, reader)) {
        AppendLog(log, "Wrong file: " + srcList);
        return E_INVALIDARG;
    }
    std::string dest = destination;
    // The length test keeps dest.size() - 5 from wrapping below zero. The match is case-sensitive,
    // so "Upper.RVDB" becomes "Upper.RVDB.rvDB".
    if (dest.size() < 5 || dest.compare(dest.size() - 5, 5, kExtension) != 0) {
        dest += kExtension;
    }
    if (written != nullptr) {
        *written = dest;
    }
    // The bounding pass opens the list through a reader of its own, so this one still stands at
    // the first line.
    const GeoRect total = BoundingPass(srcList, cf, transform);
    GeoTable table;
    if (!table.Create(dest, total, kConversionBlockSize, {})) {
        AppendLog(log, "Create failed: " + dest);
        return E_FAIL;
    }
    std::string text;
    for (int32_t number = 1; reader.Next(text); ++number) {
        RasterListLine line;
        if (ParseRasterListLine(text, line) < 6) {
            std::array<char, 32> head{};
            std::snprintf(head.data(), head.size(), "wrong line %d\n", number);
            // The text still carries its own line feed, so the log shows the line exactly as it
            // was read.
            AppendLog(log, head.data() + text);
            if (text.find(';') != std::string::npos) {
                AppendLog(log, "\nWrong separator: ;");
            }
            // Records inserted before the wrong line stay in the destination file, which is closed
            // but not deleted.
            table.Close();
            return E_FAIL;
        }
        std::array<POINT, 2> points{{{line.x1, line.y1}, {line.x2, line.y2}}};
        ToMercator(cf, transform, points);
        RasterRecord record;
        record.SetCategory(line.category);
        record.SetRect({points[0].x, points[0].y, points[1].x, points[1].y});
        record.SetName(line.image);
        table.Insert(record);
    }
    reader.file.reset();
    // The compacted copy replaces the working file; each step that fails leaves the
    // destination as it was and says so, since the database would otherwise lack records.
    const std::string working = dest + ".tmp";
    // The working file lies beside the destination, so the later rename stays within one folder.
    if (table.CopyTo(working) != 1) {
        table.Close();
        RemoveFile(working);
        AppendLog(log, "Copy failed: " + working);
        return E_FAIL;
    }
    if (table.Close() != 1) {
        RemoveFile(working);
        AppendLog(log, "Close failed: " + dest);
        return E_FAIL;
    }
    // The old file goes only after the copy and the close have both succeeded.
    if (!RemoveFile(dest)) {
        AppendLog(log, "Delete failed: " + dest);
        return E_FAIL;
    }
    if (std::rename(platform::fs::NativePath(working).c_str(),
                    platform::fs::NativePath(dest).c_str()) != 0) {
        AppendLog(log, "Rename failed: " + working);
        return E_FAIL;
    }
    WriteSettings(dest, imagePath);
    return S_OK;
}

} // namespace rasterviewer
