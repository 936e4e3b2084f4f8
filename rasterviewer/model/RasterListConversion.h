#pragma once
// The conversion of a raster list (one image a line: file name, x1, y1, x2, y2, category,
// separated by commas) into a raster database, and the layer settings file written beside it.
//
// A list is outside input: a line is read in pieces of at most 998 characters, the image name
// may have at most 51 characters, numbers must fit 32 bits, and every other line is a wrong
// line that stops the conversion. The conversion reports by HRESULT and appends its messages
// to the caller's error log; it throws only std::bad_alloc. One thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/map/MapInterfaces.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rasterviewer {

inline constexpr int32_t kMaxImageNameLength = 51;
inline constexpr int32_t kConversionBlockSize = 131072;
inline constexpr int32_t kListLinePiece = 998;

struct RasterListLine {
    std::string image;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t category = 0;
};

// The number of leading fields the line holds (0 to 6), filling line field by field.
int ParseRasterListLine(std::string_view text, RasterListLine& line);

// The settings file of a database path: its extension replaced by ".ini".
std::string SettingsPathOf(const std::string& databasePath);

// Converts srcList into destination (".rvDB" appended unless it ends so) with points in cf,
// converted to Mercator through transform unless cf is cfMERCATOR; a null transform means the
// kernel's could not be created. imagePath goes into the settings file (empty: the root
// folder). Appends to log. *written receives the database path used.
HRESULT ConvertRasterList(const std::string& srcList, const std::string& destination,
                          ECoordFormat cf, ITransform* transform, const ExtBSTR& imagePath,
                          ExtBSTR& log, std::string* written = nullptr);

} // namespace rasterviewer
