/*
 * Asks a newly created geocoder for an address and turns the first row of its answer into a map
 * point. The map folder has to be set before the search. The answer is read as a two-dimensional
 * array of variants, and a point comes back only when both coordinates convert to numbers.
 */
#include "apptests/support/Geocoding.h"

#include "apptests/support/AppHost.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

namespace apphost {

namespace {

// A cell of a result array as a number; none when it holds none.
std::optional<double> CellNumber(SAFEARRAY* rows, LONG column, LONG row) {
    LONG at[2] = {column, row};
    VARIANT value;
    VariantInit(&value);
    std::optional<double> number;
    // The element is converted in place to a double, so a coordinate delivered as an integer is
    // read as well.
    if (SUCCEEDED(SafeArrayGetElement(rows, at, &value)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_R8))) {
        number = value.dblVal;
    }
    VariantClear(&value);
    return number;
}

} // namespace

std::optional<POINT> GeocodedAddress(const std::string& mapFolder, const std::string& town,
                                     const std::string& street) {
    const auto geocoder = Create<IGeocoder>(CLSID_Geocoder);
    if (!geocoder) {
        return std::nullopt;
    }
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(OwnedBstr(mapFolder).Get());
    EXPECT_EQ(geocoder->SetMap(map), S_OK);
    VariantClear(&map);
    const OwnedBstr none("");
    const OwnedBstr townText(town);
    const OwnedBstr streetText(street);
    VARIANT found;
    VariantInit(&found);
    std::optional<POINT> position;
    // Only S_OK counts as found; another success code such as S_FALSE leaves the position empty.
    if (geocoder->FindCoordinates(none.Get(), none.Get(), townText.Get(), none.Get(),
                                  streetText.Get(), none.Get(), cfMERCATOR, &found) == S_OK &&
        found.vt == (VT_ARRAY | VT_VARIANT)) {
        // Offsets are added to the array's own lower bounds: with bounds of 1, x is read at column
        // 1 + erpXCoord of row 1.
        LONG lower[2] = {0, 0};
        SafeArrayGetLBound(found.parray, 1, &lower[0]);
        SafeArrayGetLBound(found.parray, 2, &lower[1]);
        const auto x = CellNumber(found.parray, lower[0] + erpXCoord, lower[1]);
        const auto y = CellNumber(found.parray, lower[0] + erpYCoord, lower[1]);
        if (x && y) {
            position = POINT{static_cast<LONG>(*x), static_cast<LONG>(*y)};
        }
    }
    VariantClear(&found);
    return position;
}

} // namespace apphost
