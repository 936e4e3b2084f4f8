/*
 * Describes a map position by the nearest town and the nearest street, with distance and compass
 * direction to each. DescribeLocation writes a query text with NearestQuery, has FirstRow execute
 * it and unpack the first record, and derives the outputs from that record's position and names.
 * It does this first on the town connection and then on the street model's, and a missing street
 * does not undo the town. The found flags in the result tell the caller which half was filled,
 * since S_OK alone does not.
 */
#include "kernel/layers/builtin/TownLocation.h"

#include "kernel/layers/KernelError.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace builtinlayers {

namespace {

std::u16string Decimal(int64_t value) {
    std::u16string text;
    for (const char c : std::to_string(value)) {
        text += static_cast<char16_t>(c);
    }
    return text;
}

// What a "SELECT *" query's first row gave.
enum class FirstRowResult {
    kNone,  // the query failed, its recordset was at its end, or the rows could not be read
    kEmpty, // a block of rows that holds none
    kRead,  // the first packed record, read into the record
};

// Runs the query and unpacks at most one record. The caller must pass a record of the type the
// queried layer packs, because the bytes carry no check of it here.
FirstRowResult FirstRow(IGeoConnection* connection, const std::u16string& query,
                        layers::GeoRecordBase& record) {
    if (connection == nullptr) {
        return FirstRowResult::kNone;
    }
    const OwnedBstr command = OwnedBstr::Adopt(SysAllocString(query.c_str()));
    if (command.Get() == nullptr) {
        throw std::bad_alloc();
    }
    ComPtr<IGeoRecordset> recordset;
    const HRESULT hr =
        connection->Execute(command.Get(), nullptr, -1, recordset.ReleaseAndGetAddressOf());
    VARIANT_BOOL eof = VARIANT_TRUE;
    if (FAILED(hr) || !recordset || FAILED(recordset->get_EOF(&eof)) || eof != VARIANT_FALSE) {
        return FirstRowResult::kNone;
    }
    // Two empty variants stand for the optional arguments of GetRows, which leaves them at their
    // defaults.
    VARIANT none;
    VariantInit(&none);
    OwnedVariant rows;
    if (FAILED(recordset->GetRows(1, none, none, &rows.Get()))) {
        return FirstRowResult::kNone;
    }
    FirstRowResult result = FirstRowResult::kNone;
    if (rows.Get().vt == (VT_ARRAY | VT_UI1) && rows.Get().parray != nullptr) {
        // These starting bounds give a size of 0 if the bound calls fail, so the array is then not
        // touched. Bounds 0 to 27 give 28 bytes: 4 for the row count and 24 for the record.
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(rows.Get().parray, 1, &lower);
        SafeArrayGetUBound(rows.Get().parray, 1, &upper);
        void* data = nullptr;
        const LONG size = upper - lower + 1;
        if (size >= 4 && SUCCEEDED(SafeArrayAccessData(rows.Get().parray, &data))) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // The count is little-endian: bytes 01 02 00 00 give 1 + 512 = 513. The top byte is
            // shifted unsigned to keep it out of an int's sign bit; a count that comes out
            // negative matches neither branch below and stays kNone.
            const int32_t count = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                       static_cast<uint32_t>(bytes[3]) << 24);
            if (count == 0) {
                result = FirstRowResult::kEmpty;
            } else if (count > 0 && record.Deserialize(bytes + 4, size - 4, 0) > 0) {
                result = FirstRowResult::kRead;
            }
            SafeArrayUnaccessData(rows.Get().parray);
        }
    }
    return result;
}

int32_t Distance(StraightDistanceFn distance, const POINT& a, const POINT& b) {
    if (distance == nullptr) {
        return 0;
    }
    // A position far off the map can lie farther than an int32 counts: it is reported at the
    // largest distance (so is a distance that is no number), not at a wrapped one.
    const double metres = distance(a.x, a.y, b.x, b.y);
    // Written as a negated "less than" so that NaN, for which every comparison is false, also ends
    // here. 2147483648.0 is the first value whose truncation no longer fits.
    if (!(metres < 2147483648.0)) {
        return std::numeric_limits<int32_t>::max();
    }
    // The bound is one lower than the smallest int32 because the cast truncates towards zero:
    // -2147483648.5 still becomes -2147483648.
    if (metres <= -2147483649.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(metres);
}

} // namespace

ECompassDirection CompassDirection(const POINT& reference, const POINT& point) noexcept {
    if (reference.x == point.x && reference.y == point.y) {
        return ecdExact;
    }
    // Two slopes for each quadrant, the line that lies higher in that quadrant first. West of the
    // reference the flatter of two rising lines is the higher one, hence 0.5 before 2.0 in the
    // first pair but 2.0 before 0.5 in the last.
    static constexpr std::array<std::array<double, 2>, 4> kSlopes = {
        {{0.5, 2.0}, {-0.5, -2.0}, {-2.0, -0.5}, {2.0, 0.5}}};
    // Indexed by sector: entries 0 to 3 are for points above both lines, 4 to 7 for points between
    // them and 8 to 11 for the rest, each group in quadrant order. Reordering the slopes or
    // quadrants means reordering this table.
    static constexpr std::array<ECompassDirection, 12> kDirections = {
        ecdWest,      ecdEast,      ecdNorth, ecdNorth, ecdSouthWest, ecdSouthEast,
        ecdNorthWest, ecdNorthEast, ecdSouth, ecdSouth, ecdWest,      ecdEast};
    // Bit 0 is set for a point east of the reference, bit 1 for one north of it. With the
    // reference at (0,0), point (10,3) gives 3; it lies above neither 20 nor 5, so sector 11 says
    // east. Point (10,10) lies above 5 but not 20, so sector 7 says north-east.
    const int q = (reference.x < point.x ? 1 : 0) + (reference.y < point.y ? 2 : 0);
    const auto line = [&](double slope) {
        // The line through the reference with this slope, taken at the point's x. It is computed
        // in double, so large coordinates do not overflow an integer product.
        return slope * point.x + (reference.y - slope * reference.x);
    };
    const auto& slopes = kSlopes[static_cast<size_t>(q)];
    int sector = q + 8;
    if (point.y > line(slopes[0])) {
        sector = q;
    } else if (point.y > line(slopes[1])) {
        sector = q + 4;
    }
    return kDirections[static_cast<size_t>(sector)];
}

bool TownQueryAttributesValid(int32_t attributes) noexcept {
    // 0x2F covers bits 0 to 3 and bit 5. So 0x21 is accepted, while 0x10 is refused, as is any
    // negative value because of its sign bit.
    return (attributes & ~0x2F) == 0;
}

// Level 5 at (100,200) gives "SELECT * WHERE CATEGORY IN (0,5) AND POINT IS (100,200) RADIUS IS 1
// NUMELEMENTS IN (1, 1)". Asking for exactly one element suits FirstRow, which reads no further
// than the first.
std::u16string NearestQuery(int32_t detailLevel, const POINT& point) {
    return u"SELECT * WHERE CATEGORY IN (0," + Decimal(detailLevel) + u") AND POINT IS (" +
           Decimal(point.x) + u"," + Decimal(point.y) + u") RADIUS IS 1 NUMELEMENTS IN (1, 1)";
}

HRESULT DescribeLocation(IGeoConnection* towns, IUnknown* streetModel, const POINT& point,
                         int32_t detailLevelTown, int32_t detailLevelStreet,
                         StraightDistanceFn distance, LocationDescription& out) noexcept {
    return kernel::KernelQuietGuarded([&] {
        // Tested before the town query, so without a street model not even the town is looked up.
        if (streetModel == nullptr) {
            return S_FALSE;
        }
        TownRecord town;
        const FirstRowResult found = FirstRow(towns, NearestQuery(detailLevelTown, point), town);
        if (found == FirstRowResult::kNone) {
            return S_FALSE;
        }
        // A block without rows leaves the town as it was; the street still describes the point.
        if (found == FirstRowResult::kRead) {
            const POINT townPoint{town.m_x, town.m_y};
            out.referenceTown = townPoint;
            out.distanceTown = Distance(distance, point, townPoint);
            // The town is the reference, so the result says where the position lies as seen from
            // the town, not the other way round.
            out.directionTown = CompassDirection(townPoint, point);
            out.postcode = town.m_postcode.View();
            out.mainLocation = town.m_town.View();
            out.subLocation = town.m_district.View();
            out.countryTown = Decimal(town.m_countryCode);
            // Set after the other town fields, so the flag stands for a complete set.
            out.townFound = true;
        }

        ComPtr<IGeoConnection> streets;
        // From here on failures answer S_OK, which keeps the town half that may already be filled.
        if (FAILED(streetModel->QueryInterface(IID_IGeoConnection, streets.PutVoid()))) {
            return S_OK;
        }
        StreetRecord street;
        if (FirstRow(streets.Get(), NearestQuery(detailLevelStreet, point), street) !=
            FirstRowResult::kRead) {
            return S_OK;
        }
        POINT streetPoint{0, 0};
        street.GetReferencePoint(streetPoint);
        out.referenceStreet = streetPoint;
        out.distanceStreet = Distance(distance, point, streetPoint);
        out.directionStreet = CompassDirection(streetPoint, point);
        std::string_view name = street.m_name;
        // One separator is taken off: "\Main" and "Main\" both become "Main", "A\B" stays whole,
        // and a lone "\" becomes empty through the first branch. The view points into the street
        // record, so it is converted while that record lives.
        if (!name.empty() && name.front() == '\\') {
            name.remove_prefix(1);
        } else if (!name.empty() && name.back() == '\\') {
            // A street without a second name: the separator alone is no part of its name.
            name.remove_suffix(1);
        }
        out.street = platform::base::Utf8ToUtf16(name);
        out.countryStreet = Decimal(street.m_countryCode);
        out.streetFound = true;
        return S_OK;
    });
}

} // namespace builtinlayers
