// The result rows: the two-dimensional result array of the geocoding methods, the column texts
// of table geocoding and the suggestion array.

#include "geocoder/GeoText.h"
#include "geocoder/GeocodeError.h"
#include "geocoder/ResultList.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/com/Variant.h"

#include <algorithm>

namespace geocoder {
namespace {

// The column extents of the two layouts. WriteResultArray and WriteRow must choose by the same
// flag, or the column indexes would not fit the array.
constexpr LONG kColumnsColId = colMAXCOUNT;
constexpr LONG kColumnsProperty = erpMaxCount;
constexpr INT kNoTownCentreValue = -1;

// A VT_I4 cell holds 32 bits, so the 64-bit id travels in two halves: 0x0000000500000007 gives 5
// here and 7 from Low.
int32_t High(int64_t id) {
    return static_cast<int32_t>(static_cast<uint64_t>(id) >> 32U);
}

// Keeps the bits, not the sign: a lower half of 0xFFFFFFFF comes out as -1, so whoever joins the
// halves must treat this one as unsigned.
int32_t Low(int64_t id) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id)));
}

// Writes one cell; the array copies the value.
class RowWriter {
public:
    RowWriter(SAFEARRAY* array, LONG row) : m_array(array), m_row(row) {}

    void Long(LONG column, int32_t value) const {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        Put(column, v);
    }
    void Int(LONG column, INT value) const {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_INT;
        v.intVal = value;
        Put(column, v);
    }
    void Text(LONG column, const ExtBSTR& value) const {
        // v only borrows the BSTR, so copy must live until Put returns. There is no VariantClear,
        // as it would free a string v does not own.
        const ExtBSTR copy = value.Length() == 0 ? ToExt(u"") : value;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = copy.Get();
        Put(column, v);
    }

private:
    void Put(LONG column, VARIANT& value) const {
        // Column first, row second, the order of the bounds in WriteResultArray.
        LONG indices[2] = {column, m_row};
        SafeArrayPutElement(m_array, indices, &value);
    }

    SAFEARRAY* m_array;
    LONG m_row;
};

} // namespace

// The row holds the members as they stand now, so Deliver must have run first for the coordinates
// and search flags to be final. searchFlags picks the layout and the optional columns.
void ResultItem::WriteRow(SAFEARRAY* array, LONG row, int32_t searchFlags,
                          int32_t houseNoPosition) const {
    const RowWriter cell(array, row);
    if ((searchFlags & kFlagPropertyLayout) != 0) {
        cell.Long(erpXCoord, m_lX);
        cell.Long(erpYCoord, m_lY);
        cell.Long(erpCountryCode, m_lCountry);
        cell.Text(erpPostCode, m_strPostCode);
        cell.Text(erpLocation, m_strLocation);
        cell.Text(erpDistrict, m_strDistrict);
        cell.Text(erpStreet, m_strStreet);
        cell.Text(erpHouseNo, m_strHouseNo);
        cell.Long(erpHouseNoPosition, houseNoPosition);
        cell.Long(erpPopulation, m_lPopulation);
        cell.Long(erpPostCodeClassification, m_lExtPostCodeClassification);
        cell.Long(erpLocationClassification, m_lExtLocationClassification);
        cell.Long(erpStreetClassification, m_lExtStreetClassification);
        cell.Long(erpHouseNoClassification, m_lExtHouseNoClassification);
        // This column takes the Ext value; m_lAddressClassification goes out only in the other
        // layout.
        cell.Long(erpAddressClassification, m_lExtAddressClassification);
        cell.Long(erpPostCodeCharacteristics, m_lPostCodeCharacteristics);
        cell.Long(erpLocationCharacteristics, m_lLocationCharacteristics);
        cell.Long(erpStreetCharacteristics, m_lStreetCharacteristics);
        cell.Long(erpHouseNoCharacteristics, m_lHouseNoCharacteristics);
        return;
    }
    if ((searchFlags & kFlagRefTableColumn) != 0) {
        cell.Text(colREFTABLE, m_strRefTable);
    }
    if ((searchFlags & kFlagRefPointIdColumns) != 0) {
        // colREFPNTID carries the same upper half as colREFPNTIDHIGH, here and in ColumnText; the
        // full id needs HIGH and LOW together.
        cell.Long(colREFPNTID, High(m_llRefPointId));
        cell.Long(colREFPNTIDHIGH, High(m_llRefPointId));
        cell.Long(colREFPNTIDLOW, Low(m_llRefPointId));
    }
    cell.Long(colXCOORD, m_lX);
    cell.Long(colYCOORD, m_lY);
    cell.Long(colLKZ, m_lCountry);
    cell.Text(colPLZ, m_strPostCode);
    cell.Text(colTOWN, m_strLocation);
    cell.Text(colTOWN2, m_strDistrict);
    cell.Text(colSTREET, m_strStreet);
    cell.Text(colHOUSENR, m_strHouseNo);
    if ((searchFlags & kFlagSearchFlagsColumn) != 0) {
        // The parameter only decides whether the column is filled; its content is the result's own
        // m_lSearchFlags.
        cell.Long(colSearchFlags, m_lSearchFlags);
    }
    if ((searchFlags & kFlagGoodnessColumn) != 0) {
        cell.Long(colGoodness, Goodness());
    }
    cell.Long(colHNrPos, houseNoPosition);
    cell.Long(colPOPULATION, m_lPopulation);
    // Every row gets -1 in the distance and angle columns; no value is computed for them.
    cell.Int(colDISTANCEFROMTOWNCENTER, kNoTownCentreValue);
    cell.Int(colANGLEFROMTOWNCENTER, kNoTownCentreValue);
    cell.Long(colADDRESSCLASSIFICATION, m_lAddressClassification);
    cell.Long(colCARTAVIONCOUNTRYCODE, m_lCartavionCountryCode);
    cell.Long(colExtPOSTCODECLASSIFICATION, m_lExtPostCodeClassification);
    cell.Long(colExtTOWNCLASSIFICATION, m_lExtLocationClassification);
    cell.Long(colExtSTREETCLASSIFICATION, m_lExtStreetClassification);
    cell.Long(colExtHOUSENRCLASSIFICATION, m_lExtHouseNoClassification);
    cell.Long(colExtADDRESSCLASSIFICATION, m_lExtAddressClassification);
    cell.Long(colPOSTCODECHARACTERISTICS, m_lPostCodeCharacteristics);
    cell.Long(colTOWNCHARACTERISTICS, m_lLocationCharacteristics);
    cell.Long(colSTREETCHARACTERISTICS, m_lStreetCharacteristics);
    cell.Long(colHOUSENRCHARACTERISTICS, m_lHouseNoCharacteristics);
}

// Columns without a case, such as colHNrPos and the characteristics columns, leave text as the
// caller passed it, so a caller that reuses one string must clear it first.
void ResultItem::ColumnText(int32_t column, ExtBSTR& text) const {
    switch (column) {
    case colREFTABLE:
        text = m_strRefTable;
        break;
    case colREFPNTID:
    case colREFPNTIDHIGH:
        text = ExtBSTR(High(m_llRefPointId));
        break;
    case colREFPNTIDLOW:
        text = ExtBSTR(Low(m_llRefPointId));
        break;
    case colXCOORD:
        text = ExtBSTR(m_lX);
        break;
    case colYCOORD:
        text = ExtBSTR(m_lY);
        break;
    case colLKZ:
        // Here the country comes as a text from the country tables, whereas WriteRow puts out the
        // numeric code.
        text = ToExt(geoquery::CountryText(m_lCountry, cctCCPlate));
        break;
    case colPLZ:
        text = m_strPostCode;
        break;
    case colTOWN:
        text = m_strLocation;
        break;
    case colTOWN2:
        text = m_strDistrict;
        break;
    case colSTREET:
        text = m_strStreet;
        break;
    case colHOUSENR:
        text = m_strHouseNo;
        break;
    case colSearchFlags:
        text = ExtBSTR(m_lSearchFlags);
        break;
    case colGoodness:
        text = ExtBSTR(Goodness());
        break;
    case colPOPULATION:
        text = ExtBSTR(m_lPopulation);
        break;
    case colADDRESSCLASSIFICATION:
        text = ExtBSTR(m_lAddressClassification);
        break;
    case colCARTAVIONCOUNTRYCODE:
        text = ExtBSTR(m_lCartavionCountryCode);
        break;
    case colExtPOSTCODECLASSIFICATION:
        text = ExtBSTR(m_lExtPostCodeClassification);
        break;
    case colExtTOWNCLASSIFICATION:
        text = ExtBSTR(m_lExtLocationClassification);
        break;
    case colExtSTREETCLASSIFICATION:
        text = ExtBSTR(m_lExtStreetClassification);
        break;
    case colExtHOUSENRCLASSIFICATION:
        text = ExtBSTR(m_lExtHouseNoClassification);
        break;
    case colExtADDRESSCLASSIFICATION:
        text = ExtBSTR(m_lExtAddressClassification);
        break;
    default:
        break;
    }
}

// Delivers into an array sized for every result and cuts it to the delivered rows at the end. out
// is written last, after the steps that can throw.
int32_t CResultList::WriteResultArray(VARIANT* out) {
    const int32_t flags = m_pSettings->m_nSearchFlags;
    const LONG columns = (flags & kFlagPropertyLayout) != 0 ? kColumnsProperty : kColumnsColId;
    // Rows are the last dimension because SafeArrayRedim can change only that one.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(columns), 0},
                                {static_cast<ULONG>(m_items.size()), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (array == nullptr) {
        throw CGeocodeError(E_OUTOFMEMORY,
                            ExtBSTR(u"There is not enough memory for the result array"));
    }
    // One position for the whole array, taken from the query and not from the results.
    const int32_t houseNoPosition = m_pQuery != nullptr ? m_pQuery->m_lHouseNoPosition : 0;
    bool deliverAll = m_pSettings->m_bListAllResults;
    if (!deliverAll) {
        const bool filterOff = (flags & afIgnorePostcodeFilter) != 0 || (flags & afBestmatch) == 0;
        // When the filter is off and the post code of every result differs, all of them go out,
        // also those Select excluded. One result whose post code does not differ brings the
        // IsDeliverable test back.
        deliverAll = filterOff && std::all_of(m_items.begin(), m_items.end(), [](const auto& item) {
                         return item->PostCodeDiffers();
                     });
    }
    LONG rows = 0;
    try {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!deliverAll && !m_items[i]->IsDeliverable()) {
                continue;
            }
            Deliver(i);
            m_items[i]->WriteRow(array, rows, flags, houseNoPosition);
            ++rows;
            if (m_bUniqueMode) {
                break;
            }
        }
    } catch (...) {
        // Deliver throws when a conversion fails. The array is still owned here and must be freed;
        // results delivered before keep their converted coordinates.
        SafeArrayDestroy(array);
        throw;
    }
    SAFEARRAYBOUND cut{static_cast<ULONG>(rows), 0};
    // With 3 results and 1 passed over, the row bound shrinks from 3 to 2; without the cut the
    // caller would see an empty last row.
    SafeArrayRedim(array, &cut);
    // VariantInit does not free what out held, so the caller must pass an empty VARIANT. From here
    // on the caller owns the array.
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return rows;
}

// Reads only the locations: no settings and no exclusion marks, so it also works on a
// default-constructed list. Element i belongs to result i, with duplicates kept.
void CResultList::SuggestionArray(VARIANT* out) const {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(m_items.size()));
    if (array == nullptr) {
        throw CGeocodeError(E_OUTOFMEMORY,
                            ExtBSTR(u"There is not enough memory for the result array"));
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const ExtBSTR location =
            m_items[i]->m_strLocation.Length() == 0 ? ToExt(u"") : m_items[i]->m_strLocation;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = location.Get();
        LONG index = static_cast<LONG>(i);
        SafeArrayPutElement(array, &index, &v);
    }
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
}

} // namespace geocoder
