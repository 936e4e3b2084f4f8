// The searches of a reference table over its town layer's address search: the address search
// (with its candidate filter and search flags), the search at a position, the location names
// that complete a text, and the split of an address text.

#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "geocoder/GeoText.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderReport.h"
#include "geocoder/RefTable.h"
#include "geocoder/ResultList.h"
#include "geocoder/StreetTokenizer.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"

#include <cwctype>
#include <string>

namespace geocoder {
namespace {

using Text = std::u16string;
using View = std::u16string_view;

constexpr int32_t kTraceLevel = 300;
// The number of records asked for per GetRows call: 600 candidates can arrive as blocks of 256,
// 256 and 88.
constexpr LONG kBlockRows = 256;
// A suggestion block may end at column 26, before the characteristics columns 27 to 30, so ReadRow
// must not be used on one.
constexpr int32_t kSuggestionColumns = 27;
constexpr uint32_t kTopScoreLimit = 32767;
constexpr int32_t kCorrectionCheckBit = 0x8000;
constexpr const char16_t* kWrongStructure =
    u"Recordset has the wrong structure. Please use the right Corvane.dll.";

// Characteristics bits of a candidate's texts.
constexpr int32_t cMatchExact = 1;
constexpr int32_t cMatchExceptSeparators = 16;
constexpr int32_t cInputIsPhoneticPrefixOfResult = 128;
constexpr int32_t cInputIsPrefixOfPhoneticMultiwordResult = 512;
constexpr int32_t cMatchExceptAbbreviations = 1024;
constexpr int32_t cMatchExceptAffixes = 2048;
constexpr int32_t cMatchExactExceptAdditions = 65536;

// Candidate columns.
enum Column : int32_t {
    // These are zero-based positions in the kernel's rows, so a value must not change unless the
    // kernel's layout does. The numbers left out are columns that are not read here. The
    // classifications 22 to 26 and the characteristics 27 to 30 must stay consecutive, because
    // ReadRow reaches them by adding a loop index.
    colIdHigh = 0,
    colIdLow = 1,
    colX = 2,
    colY = 3,
    colCountry = 4,
    colPostcode = 5,
    colTown = 6,
    colTownPart = 7,
    colStreet = 8,
    colHouseNumbers = 9,
    colSearchFlags = 10,
    colAddressClassification = 11,
    colHouseNoExact = 17,
    colPopulation = 18,
    colCartavionCountry = 21,
    colExtPostcodeClassification = 22,
    colExtTownClassification = 23,
    colExtStreetClassification = 24,
    colExtHouseNoClassification = 25,
    colExtAddressClassification = 26,
    colPostcodeCharacteristics = 27,
    colTownCharacteristics = 28,
    colStreetCharacteristics = 29,
    colHouseNoCharacteristics = 30,
};

// The values of one candidate row; a cell of a type the column does not take leaves the
// previous row's value.
struct RowValues {
    int32_t idHigh = 0;
    int32_t idLow = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t country = 0;
    ExtBSTR postCode;
    ExtBSTR location;
    ExtBSTR district;
    ExtBSTR street;
    ExtBSTR houseNo;
    int32_t searchFlags = 0;
    int32_t addressClassification = 0;
    bool houseNoExact = false;
    int32_t population = 0;
    int32_t cartavionCountry = 0;
    int32_t extClassification[5] = {};
    int32_t characteristics[4] = {};

    void ClearTexts() {
        for (ExtBSTR* text : {&postCode, &location, &district, &street, &houseNo}) {
            *text = ExtBSTR();
        }
    }
    // True when a bit above the lowest 15 is set: 32767 gives false, 32768 gives true. The cast
    // makes a negative value large, so -1 counts as a top score too.
    bool TopScore() const noexcept { return static_cast<uint32_t>(searchFlags) > kTopScoreLimit; }
};

// An empty, null or otherwise unlisted cell type leaves value untouched, which is how a row keeps
// the number of the row before it.
void ReadInt(const VARIANT& cell, int32_t& value) {
    switch (cell.vt) {
    case VT_I2:
        value = cell.iVal;
        break;
    case VT_I4:
        value = cell.lVal;
        break;
    case VT_UI1:
        value = cell.bVal;
        break;
    case VT_UI2:
        value = cell.uiVal;
        break;
    case VT_BSTR:
        value = ExtBSTR(cell.bstrVal).ToLong();
        break;
    default:
        break;
    }
}

// The length comes from the BSTR itself, so the text is not cut at an embedded null character. A
// null BSTR is an empty text and clears value, while a cell of another type keeps the old one.
void ReadText(const VARIANT& cell, ExtBSTR& value) {
    if (cell.vt == VT_BSTR) {
        value = ToExt(cell.bstrVal != nullptr ? View(cell.bstrVal, SysStringLen(cell.bstrVal))
                                              : View());
    }
}

// Signed integers count as true only above zero, unsigned ones when they are not zero, and a
// VT_BOOL only as exactly VARIANT_TRUE (-1).
void ReadBool(const VARIANT& cell, bool& value) {
    switch (cell.vt) {
    case VT_I2:
        value = cell.iVal > 0;
        break;
    case VT_I4:
        value = cell.lVal > 0;
        break;
    case VT_BOOL:
        value = cell.boolVal == VARIANT_TRUE;
        break;
    case VT_UI1:
        value = cell.bVal != 0;
        break;
    case VT_UI2:
        value = cell.uiVal != 0;
        break;
    default:
        break;
    }
}

// Reads the columns of one row of a block (first index the column, second the row).
void ReadRow(const VariantArray& block, int32_t row, RowValues& v) {
    // The column number is relative to the block's lower bound, but row is an absolute index and
    // must already include the bound of its dimension, as ReadBlocks passes it.
    auto cell = [&](int32_t column) { return block.GetAt(block.RowLowerBound() + column, row); };
    ReadInt(cell(colIdHigh), v.idHigh);
    ReadInt(cell(colIdLow), v.idLow);
    ReadInt(cell(colX), v.x);
    ReadInt(cell(colY), v.y);
    ReadInt(cell(colCountry), v.country);
    ReadText(cell(colPostcode), v.postCode);
    ReadText(cell(colTown), v.location);
    ReadText(cell(colTownPart), v.district);
    ReadText(cell(colStreet), v.street);
    ReadText(cell(colHouseNumbers), v.houseNo);
    ReadInt(cell(colSearchFlags), v.searchFlags);
    ReadInt(cell(colAddressClassification), v.addressClassification);
    ReadBool(cell(colHouseNoExact), v.houseNoExact);
    ReadInt(cell(colPopulation), v.population);
    ReadInt(cell(colCartavionCountry), v.cartavionCountry);
    // Index 0 is the postcode, 1 the town, 2 the street, 3 the house number and 4 the whole
    // address; the searches copy them to their results by these positions.
    for (int32_t i = 0; i < 5; ++i) {
        ReadInt(cell(colExtPostcodeClassification + i), v.extClassification[i]);
    }
    // Index 0 is the postcode, 1 the town, 2 the street and 3 the house number. FilterRow relies
    // on 1 and 2 when it looks for phonetic matches.
    for (int32_t i = 0; i < 4; ++i) {
        ReadInt(cell(colPostcodeCharacteristics + i), v.characteristics[i]);
    }
}

// Whether the address search left the candidate without a position: an address it cannot
// place is no answer, least of all one a host would store as found.
bool Unplaced(const RowValues& row, const ExtBSTR& table) {
    // Both coordinates must be -1 for the candidate to be dropped; one at (-1, 5) still counts as
    // placed.
    if (row.x != kUnplacedCoordinate || row.y != kUnplacedCoordinate) {
        return false;
    }
    LogGeocoderText(loglevel::Warning,
                    ExtBSTR(u"A candidate of ") + table + ExtBSTR(u" has no position (") +
                        row.location + ExtBSTR(u", ") + row.street +
                        ExtBSTR(u"); its address index may be damaged. It is left out."));
    return true;
}

// The recordset of one search, closed when the search leaves.
class CandidateReader {
public:
    explicit CandidateReader(IGeoRecordset* recordset) : m_recordset(recordset) {}
    ~CandidateReader() {
        // The pointer is borrowed and not released here. A reader must therefore be declared after
        // the ComPtr that holds the recordset, so that it is destroyed first and Close still
        // reaches a live object.
        if (m_recordset != nullptr) {
            m_recordset->Close();
        }
    }
    CandidateReader(const CandidateReader&) = delete;
    CandidateReader& operator=(const CandidateReader&) = delete;

    // Hands every block with at least minColumns columns to onBlock; a block of fewer columns
    // (or a failed fetch, which leaves no block) throws failure.
    template <class OnBlock>
    void ReadBlocks(int32_t minColumns, const CGeocodeError& failure, OnBlock&& onBlock) {
        for (;;) {
            VARIANT_BOOL eof = VARIANT_TRUE;
            if (FAILED(m_recordset->get_EOF(&eof)) || eof != VARIANT_FALSE) {
                return;
            }
            // A new variant for each round, so one block's memory is given back before the next is
            // fetched.
            OwnedVariant rows;
            VARIANT none;
            VariantInit(&none);
            // VT_ERROR with DISP_E_PARAMNOTFOUND is COM's way of passing an optional argument as
            // omitted; it is used for the start position and the field list.
            none.vt = VT_ERROR;
            none.scode = DISP_E_PARAMNOTFOUND;
            m_recordset->GetRows(kBlockRows, none, none, &rows.Get());
            VariantArray block(rows.Get());
            // In this array "Rows" are the kernel's columns and "Columns" are its records, because
            // the first index is the column. The check comes before any cell is read, so onBlock
            // can use every column below minColumns without testing again.
            if (!block.HasData() || block.Columns() < 0 || block.RowLowerBound() != 0 ||
                block.Rows() < minColumns) {
                throw failure;
            }
            // onBlock gets the record index with the lower bound added. The callers compare it
            // with ColumnLowerBound() to recognise the first record of a block.
            for (int32_t r = 0; r < block.Columns(); ++r) {
                onBlock(block, block.ColumnLowerBound() + r);
            }
        }
    }

private:
    IGeoRecordset* m_recordset;
};

// A two-dimensional request array of pairs (key, value); values are taken over.
class RequestArray {
public:
    // First index the pair, second 0 for the key and 1 for the value.
    explicit RequestArray(int32_t pairs) : m_array(m_request.Get(), pairs, 0, 2, 0) {
        if (!m_array.HasData()) {
            throw std::bad_alloc();
        }
    }
    // Takes ownership of value, so the caller must not clear it or use it again. pair counts from
    // 0 and must be below the number given to the constructor.
    void Set(int32_t pair, int32_t key, VARIANT value) {
        const OwnedVariant taken = OwnedVariant::Adopt(value);
        VARIANT k;
        VariantInit(&k);
        k.vt = VT_I4;
        k.lVal = key;
        m_array.SetAt(k, pair, 0);
        m_array.SetAt(taken.Get(), pair, 1);
    }
    // The text is copied into a new BSTR that belongs to the returned variant, so the source may
    // change or go away afterwards. The length is passed along, which keeps embedded null
    // characters. A null text becomes a null BSTR, which COM treats as an empty string.
    static VARIANT TextValue(const ExtBSTR& text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = text.Get() != nullptr ? SysAllocStringLen(text.Get(), text.Length()) : nullptr;
        return v;
    }
    static VARIANT LongValue(int32_t value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    VARIANT& Get() noexcept { return m_request.Get(); }

private:
    // The order of these two members matters: m_array is built on m_request's variant, so
    // m_request has to be constructed first and destroyed last.
    OwnedVariant m_request;
    VariantArray m_array;
};

bool StartsWith(View text, View prefix) {
    // A text shorter than the prefix gives false without reading past its end, and an empty prefix
    // matches every text.
    return text.substr(0, prefix.size()) == prefix;
}

Text WithoutBlanks(Text text) {
    std::erase(text, u' ');
    return text;
}

bool PlatformEqual(const Text& a, const Text& b) {
    const ExtBSTR x = ToExt(a);
    const ExtBSTR y = ToExt(b);
    // The comparison follows the sorting rules of the user's locale and, with no flags, respects
    // case. Callers that want to ignore case pass both sides in upper case.
    return VarBstrCmp(x.Get(), y.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
}

// The blanks of a postcode as the kernel writes postcodes of its top-score answers.
Text NormaliseBlanks(Text p) {
    // A text of seven characters with blanks at positions 2 and 3, such as "M1  1AA", is already
    // in its final form, so its double blank must survive. In any other text each pair of blanks
    // becomes one.
    if (!(p.size() == 7 && p[2] == u' ' && p[3] == u' ')) {
        Text joined;
        for (size_t i = 0; i < p.size(); ++i) {
            joined += p[i];
            if (p[i] == u' ' && i + 1 < p.size() && p[i + 1] == u' ') {
                ++i;
            }
        }
        p = joined;
    }
    // "SW1A 1AA" has eight characters and a blank at position 4, and becomes "SW1A1AA".
    if (p.size() == 8 && p[4] == u' ') {
        p = WithoutBlanks(p);
    }
    // "M1 1AA" has six characters and a blank at position 2; a second blank makes it "M1  1AA",
    // the same form that the first test leaves alone.
    if (p.size() == 6 && p[2] == u' ') {
        p.insert(2, 1, u' ');
    }
    // "1234 AB" becomes "1234AB". This follows the six-character step, so its result is not looked
    // at there again.
    if (p.size() == 7 && p[4] == u' ') {
        p = WithoutBlanks(p);
    }
    return p;
}

// Whether a candidate passes the postcode filter of a query that names only a postcode.
bool PassesPostcode(const CSearchQuery& query, const RowValues& row) {
    const Text queryPostcode = ToU16(query.m_strPostCode);
    const Text resultPostcode = ToU16(row.postCode);
    const Text qp = Upper(queryPostcode);
    const Text rp = Upper(resultPostcode);
    // The second test allows for a leading zero missing in the query: "1067" finds "01067". A
    // query that is only the beginning of a postcode passes as well, "76" for "76131".
    if (StartsWith(rp, qp) || StartsWith(rp, u"0" + qp)) {
        return true;
    }
    Text p = queryPostcode;
    // Only top-score rows get this more lenient comparison, in which blanks are ignored or
    // rewritten: "SW1A1AA" then matches a result "SW1A 1AA". For other rows p stays as the query
    // had it.
    if (row.TopScore()) {
        p = NormaliseBlanks(p);
        if (PlatformEqual(WithoutBlanks(qp), WithoutBlanks(rp)) || StartsWith(rp, Upper(p))) {
            return true;
        }
    }
    bool found = false;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
        if (!p.empty() && std::iswdigit(static_cast<wint_t>(p.front())) == 0) {
            p.erase(0, 1);
        }
        found = StartsWith(resultPostcode, p);
    }
    if (!found && p.size() < queryPostcode.size()) {
        return false;
    }
    const size_t length = resultPostcode.size();
    const size_t compared = length == 0 ? 0 : length - 1;
    // Compares all but the last character of the result's postcode, so a neighbouring one passes:
    // query "76131" and result "76133" both give "7613". A result without a postcode compares two
    // empty texts and passes too.
    return PlatformEqual(queryPostcode.substr(0, compared), resultPostcode.substr(0, compared));
}

bool OnlyPhonetic(int32_t characteristics) {
    constexpr int32_t phonetic =
        cInputIsPhoneticPrefixOfResult | cInputIsPrefixOfPhoneticMultiwordResult;
    constexpr int32_t matched = cMatchExact | cMatchExactExceptAdditions | cMatchExceptAffixes |
                                cMatchExceptAbbreviations | cMatchExceptSeparators;
    // A single real match outweighs the phonetic bits: 128 gives true, but 129 (128 + 1) and 528
    // (512 + 16) give false. With no bits set the answer is false.
    return (characteristics & phonetic) != 0 && (characteristics & matched) == 0;
}

// The search flags of a candidate of the key/value search; false drops it.
bool FilterRow(const CSearchQuery& query, const RowValues& row, const CGeocoderSettings& settings,
               int32_t& flags) {
    // The flags are set before the filter runs, so they mean nothing when the function returns
    // false.
    flags = GCF_GEOCODED;
    if (query.m_bAllEmpty && !PassesPostcode(query, row)) {
        return false;
    }
    const bool townPhonetic = OnlyPhonetic(row.characteristics[1]);
    // The phonetic flag is raised only for a part the query asked for. If the town matched
    // phonetically but the query has neither location nor district, the street still gets its own
    // test.
    if (townPhonetic &&
        (query.m_strNormLocation.Length() > 0 || query.m_strNormDistrict.Length() > 0)) {
        flags |= GCF_PHONETICSEARCHUSED;
    } else if (OnlyPhonetic(row.characteristics[2]) && query.m_strNormStreet.Length() > 0) {
        flags |= GCF_PHONETICSEARCHUSED;
    }
    const CAddressRecord candidate(row.country, row.postCode, row.location, row.district,
                                   row.street, row.houseNo);
    if (CRefTable::IsAddressCorrected(query, candidate, settings)) {
        flags |= GCF_ADDRESSCORRECTED;
    }
    // The query's street counts as ignored when the candidate has none, or has the placeholder
    // kTownLevelStreet in its place.
    if (query.m_strNormStreet.Length() > 0 &&
        (row.street.Length() == 0 || row.street == kTownLevelStreet)) {
        flags |= GCF_STREETIGNORED;
    }
    if (row.houseNoExact) {
        flags |= GCF_HNREXACT;
    }
    if (query.m_strNormDistrict.Length() > 0 && row.district.Length() == 0) {
        flags |= GCF_TOWN2IGNORED;
    }
    if (query.m_strNormLocation.Length() > 0 && row.location.Length() == 0) {
        flags |= GCF_TOWNIGNORED;
    }
    return true;
}

ExtBSTR TextOf(const OwnedBstr& text) {
    return ToExt(text.View());
}

} // namespace

// Compares in the order postcode, town and district, house number, street, and returns at the
// first difference. The query's normalised postcode, location and district are compared as they
// are, while the candidate's are put in upper case, so those fields must already be in upper case.
bool CRefTable::IsAddressCorrected(const CSearchQuery& query, const CAddressRecord& candidate,
                                   const CGeocoderSettings& settings) {
    if (!settings.IsFlagSet(kCorrectionCheckBit)) {
        return false;
    }
    const Text normPostcode = ToU16(query.m_strNormPostCode);
    // The query's postcode may stand anywhere in the candidate's: "7613" in "76131" is no
    // correction. An empty one is found at position 0 and never counts as a difference.
    if (Upper(ToU16(candidate.m_strPostCode)).find(normPostcode) == Text::npos) {
        return true;
    }
    // Town and district must be equal as a whole, so a candidate with a district counts as
    // corrected when the query gave none.
    if (!PlatformEqual(Upper(ToU16(candidate.m_strLocation)), ToU16(query.m_strNormLocation)) ||
        !PlatformEqual(Upper(ToU16(candidate.m_strDistrict)), ToU16(query.m_strNormDistrict))) {
        return true;
    }
    // Without a street in the query, or with a candidate that stands for a whole town, there is no
    // street or house number to compare.
    if (query.m_strNormStreet.Length() == 0 || candidate.m_strStreet == kTownLevelStreet) {
        return false;
    }
    ExtBSTR streetPart;
    ExtBSTR number;
    int32_t position = 0;
    // The number compared below is the one contained in the query's street text.
    SplitStreetHouseNo(query.m_strNormStreet, &streetPart, &number, &position);
    const Text resultNumber = Upper(ToU16(candidate.m_strHouseNo));
    Text n = Upper(ToU16(number));
    Text n2 = n;
    // A number longer than the candidate's may be a range. If "12-14" is parsed to 12 and 14, a
    // candidate with "12" or with "14" matches; a single number makes both texts the same.
    if (n.size() > resultNumber.size()) {
        int32_t first = -1;
        int32_t last = -1;
        ParseHouseNoRange(ToExt(n), &first, &last, nullptr, nullptr);
        n = ToU16(ExtBSTR(first));
        n2 = first == last ? n : ToU16(ExtBSTR(last));
    }
    if (!n.empty() && resultNumber != n && resultNumber != n2) {
        return true;
    }
    // Part of a street name is enough: "HAUPT" is found in "HAUPTSTRASSE" and is no correction.
    return Upper(ToU16(candidate.m_strStreet)).find(Upper(ToU16(streetPart))) == Text::npos;
}

namespace {

// The failure of a search call into the town layer, with the text the layer left as error
// info (a refused data set names its file there); the failure as it is without one.
CGeocodeError EngineFailure(const CGeocodeError& failure) {
    // GetErrorInfo hands over the thread's error object and clears it, so the text can be fetched
    // only once. Call this directly after the failed call, before another COM call can replace the
    // object.
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return failure;
    }
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    // The description belongs to the caller; adopting it frees it on every way out, including the
    // early return for an empty text.
    const OwnedBstr text = OwnedBstr::Adopt(description);
    if (text.View().empty()) {
        return failure;
    }
    return CGeocodeError(failure.Result(), failure.Text() + ExtBSTR(u": ") + ToExt(text.View()));
}

} // namespace

void CRefTable::Search(CSearchQuery& query, CResultList& results) {
    // Built before the try block so that the handler at the end can still throw it.
    const CGeocodeError failure(E_ABORT, ExtBSTR(u" Execute fails in ") + m_strName);
    try {
        const ExtBSTR profilePath = m_pGeocoder != nullptr ? m_pGeocoder->ProfilePath() : ExtBSTR();
        const bool profileSearch = profilePath.Length() > 0;
        // Aliases change the query itself, so this has to come before its texts are read below.
        // The second argument tells the query which of the two ways the search takes.
        query.ApplyAliases(m_pAliasManager.Get(), profileSearch);
        const int32_t codeType = m_pGeocoder != nullptr ? m_pGeocoder->CountryCodeType() : 0;
        auto text = [](const ExtBSTR& t) { return t.Length() > 0 ? t : ToExt(u""); };
        const ExtBSTR postCode =
            text(profileSearch ? query.m_strPostCode : query.m_strNormPostCode);
        const ExtBSTR location =
            text(profileSearch ? query.m_strLocation : query.m_strNormLocation);
        const ExtBSTR district =
            text(profileSearch ? query.m_strDistrict : query.m_strNormDistrict);
        const ExtBSTR street = text(profileSearch ? query.m_strStreet : query.m_strNormStreet);
        const ExtBSTR houseNo = text(profileSearch ? query.m_strHouseNo : query.m_strNormHouseNo);
        // The country is taken in its normalised form for both ways, unlike the other five texts.
        const ExtBSTR country = text(query.m_strNormCountry);
        // An empty engine pointer means that the provider was missing or did not offer the search
        // interface.
        if (!m_pEngine) {
            throw failure;
        }

        ComPtr<IGeoRecordset> recordset;
        // A failed call's description is the one it left on the thread, never one an earlier
        // failure left there.
        SetErrorInfo(0, nullptr);
        if (profileSearch) {
            ComPtr<_ILocatingEngineProfileProvider> profiles;
            if (FAILED(m_pEngine->QueryInterface(IID__ILocatingEngineProfileProvider,
                                                 profiles.PutVoid())) ||
                !profiles ||
                FAILED(profiles->Geocode(country.Get(), postCode.Get(), location.Get(),
                                         district.Get(), street.Get(), houseNo.Get(),
                                         profilePath.Get(), codeType,
                                         recordset.ReleaseAndGetAddressOf()))) {
                throw EngineFailure(failure);
            }
        } else {
            // Without settings no option bit is set, and the search runs with options 0.
            const CGeocoderSettings* settings = results.Settings();
            const bool flag = settings != nullptr;
            auto set = [&](int32_t mask) { return flag && settings->IsFlagSet(mask); };
            uint32_t options = 0;
            options |= set(afPhoneticSearch) ? kLocatingOptionPhonetic : 0U;
            // An exact postcode search is asked for only when there is a postcode to be exact
            // about.
            options |= set(afPCExact) && query.m_strNormPostCode.Length() > 0
                           ? kLocatingOptionExactPostcode
                           : 0U;
            options |= set(afFuzzySearch) ? kLocatingOptionFuzzy : 0U;
            options |= set(afBestmatch) ? kLocatingOptionBestMatch : 0U;
            options |=
                set(afChoiceWithoutHNoListing) ? kLocatingOptionChoiceWithoutHouseNumbers : 0U;
            options |= set(afCitySearch) ? kLocatingOptionCitySearch : 0U;

            // The array holds exactly the eight pairs set below, numbered 0 to 7; a further key
            // needs a larger count here.
            RequestArray request(8);
            request.Set(0, lskCountry, RequestArray::TextValue(query.m_strNormCountry));
            request.Set(1, lskPostcode, RequestArray::TextValue(query.m_strNormPostCode));
            request.Set(2, lskLocation, RequestArray::TextValue(query.m_strNormLocation));
            request.Set(3, lskDistrict, RequestArray::TextValue(query.m_strNormDistrict));
            request.Set(4, lskStreet, RequestArray::TextValue(query.m_strNormStreet));
            request.Set(5, lskHouseNumber, RequestArray::TextValue(query.m_strNormHouseNo));
            VARIANT optionValue;
            VariantInit(&optionValue);
            optionValue.vt = VT_UI4;
            optionValue.ulVal = options;
            request.Set(6, lskOptions, optionValue);
            request.Set(7, lskCountryCodeType, RequestArray::LongValue(codeType));
            LogGeocoderText(kTraceLevel,
                            ExtBSTR(u"CountryCode vor executeSearch: ") + query.m_strNormCountry);
            if (FAILED(m_pEngine->executeSearch(kLocatingProfileAddress, request.Get(),
                                                recordset.ReleaseAndGetAddressOf()))) {
                throw EngineFailure(failure);
            }
        }
        // A call can report success and still deliver no recordset; that counts as a failure, not
        // as an empty result.
        if (!recordset) {
            throw failure;
        }

        ExtBSTR houseNoOfStreet;
        // The house number may have been typed into the street field. The query counts as having
        // none only when both its own field and the street text lack one.
        SplitStreetHouseNo(street, nullptr, &houseNoOfStreet, nullptr);
        const bool withoutHouseNo = houseNo.Length() == 0 && houseNoOfStreet.Length() == 0;
        const bool streetWithoutLocation = location.Length() == 0 && street.Length() > 0;
        // FilterRow needs a settings object, so default settings stand in when the result list has
        // none. They must outlive the reading below, as settings may refer to them.
        const CGeocoderSettings defaults;
        const CGeocoderSettings& settings =
            results.Settings() != nullptr ? *results.Settings() : defaults;

        // One row object serves all records, because cells of an unexpected type fall back on the
        // record before.
        RowValues row;
        CandidateReader reader(recordset.Get());
        reader.ReadBlocks(kLocatingCandidateFields, failure,
                          [&](const VariantArray& block, int32_t r) {
                              // Texts do not carry over from one block to the next; the numbers
                              // do, as ClearTexts leaves them alone.
                              if (r == block.ColumnLowerBound()) {
                                  row.ClearTexts();
                              }
                              ReadRow(block, r, row);
                              // This comes before the filter, so an unplaced candidate is logged
                              // even if its postcode would have excluded it.
                              if (Unplaced(row, m_strName)) {
                                  return;
                              }
                              int32_t flags = 0;
                              // The profile search skips FilterRow altogether, and flags then
                              // stays 0.
                              if (!profileSearch && !FilterRow(query, row, settings, flags)) {
                                  return;
                              }
                              ResultItemValues v;
                              v.refTable = m_strName;
                              v.idHigh = row.idHigh;
                              v.idLow = row.idLow;
                              v.x = row.x;
                              v.y = row.y;
                              v.country = row.country;
                              v.postCode = row.postCode;
                              v.location = row.location;
                              v.district = row.district;
                              v.street = row.street;
                              v.houseNo = row.houseNo;
                              v.searchFlags = flags;
                              v.addressClassification = row.addressClassification;
                              v.extPostCodeClassification = row.extClassification[0];
                              v.extLocationClassification = row.extClassification[1];
                              v.extStreetClassification = row.extClassification[2];
                              v.extHouseNoClassification = row.extClassification[3];
                              v.extAddressClassification = row.extClassification[4];
                              v.population = row.population;
                              v.topScore = row.TopScore();
                              v.queryWithoutHouseNo = withoutHouseNo;
                              v.streetWithoutLocation = streetWithoutLocation;
                              v.postCodeCharacteristics = row.characteristics[0];
                              v.locationCharacteristics = row.characteristics[1];
                              v.streetCharacteristics = row.characteristics[2];
                              v.houseNoCharacteristics = row.characteristics[3];
                              // The address search reports -1 here whatever the row holds;
                              // ReverseSearch passes the row's value on.
                              v.cartavionCountryCode = -1;
                              results.Add(std::make_unique<ResultItem>(v), true);
                          });
    } catch (const CGeocodeError&) {
        // These errors already carry the table's name and perhaps the engine's text, so they go on
        // unchanged. Everything else, such as a failed allocation, becomes the general failure
        // below, so callers see a single error type.
        throw;
    } catch (...) {
        throw failure;
    }
}

void CRefTable::ReverseSearch(int32_t x, int32_t y, CResultList& results) {
    // Unlike Search, this method has no handler of its own: a failed allocation leaves it as
    // std::bad_alloc.
    RequestArray request(2);
    request.Set(0, lskX, RequestArray::LongValue(x));
    request.Set(1, lskY, RequestArray::LongValue(y));
    ComPtr<IGeoRecordset> recordset;
    const CGeocodeError failure(E_ABORT, ExtBSTR(u" Execute fails in ") + m_strName);
    if (!m_pEngine) {
        throw failure;
    }
    // Clears what an earlier call left on the thread, so that EngineFailure cannot attach an
    // unrelated description.
    SetErrorInfo(0, nullptr);
    if (FAILED(m_pEngine->executeSearch(kLocatingProfileReverse, request.Get(),
                                        recordset.ReleaseAndGetAddressOf())) ||
        !recordset) {
        // The town layer's text says why (map data it cannot read names the file).
        throw EngineFailure(failure);
    }
    RowValues row;
    CandidateReader reader(recordset.Get());
    reader.ReadBlocks(kLocatingCandidateFields, CGeocodeError(E_ABORT, ExtBSTR(kWrongStructure)),
                      [&](const VariantArray& block, int32_t r) {
                          if (r == block.ColumnLowerBound()) {
                              row.ClearTexts();
                          }
                          ReadRow(block, r, row);
                          if (Unplaced(row, m_strName)) {
                              return;
                          }
                          ResultItemValues v;
                          v.refTable = m_strName;
                          v.idHigh = row.idHigh;
                          v.idLow = row.idLow;
                          v.x = row.x;
                          v.y = row.y;
                          v.country = row.country;
                          v.postCode = row.postCode;
                          v.location = row.location;
                          v.district = row.district;
                          v.street = row.street;
                          v.houseNo = row.houseNo;
                          // There is no query text to compare with, so neither FilterRow nor the
                          // correction check runs and the flags are the same for every candidate.
                          v.searchFlags = GCF_GEOCODED;
                          v.addressClassification = row.addressClassification;
                          v.extPostCodeClassification = row.extClassification[0];
                          v.extLocationClassification = row.extClassification[1];
                          v.extStreetClassification = row.extClassification[2];
                          v.extHouseNoClassification = row.extClassification[3];
                          v.extAddressClassification = row.extClassification[4];
                          v.population = row.population;
                          v.postCodeCharacteristics = row.characteristics[0];
                          v.locationCharacteristics = row.characteristics[1];
                          v.streetCharacteristics = row.characteristics[2];
                          v.houseNoCharacteristics = row.characteristics[3];
                          v.cartavionCountryCode = row.cartavionCountry;
                          results.Add(std::make_unique<ResultItem>(v), false);
                      });
}

void CRefTable::Suggest(ExtBSTR text, CResultList& results) {
    if (m_pAliasManager && text.Length() > 0) {
        // Apply works on the text in place and may exchange the BSTR, so it gets a copy that is
        // owned here.
        OwnedBstr aliased(View(text.Get(), static_cast<size_t>(text.Length())));
        // The text is not empty at this point, so a null pointer can only mean that the allocation
        // failed.
        if (aliased.Get() == nullptr) {
            throw std::bad_alloc();
        }
        m_pAliasManager->Apply(aliased.InOut());
        text = TextOf(aliased);
    }
    RequestArray request(1);
    request.Set(0, lskLocation, RequestArray::TextValue(text.Length() > 0 ? text : ToExt(u"")));
    ComPtr<IGeoRecordset> recordset;
    if (!m_pEngine ||
        FAILED(m_pEngine->executeSearch(kLocatingProfileSuggestion, request.Get(),
                                        recordset.ReleaseAndGetAddressOf())) ||
        !recordset) {
        throw CGeocodeError(E_ABORT, ExtBSTR(u" SearchSuggestions fails in ") + m_strName);
    }
    ExtBSTR location;
    CandidateReader reader(recordset.Get());
    reader.ReadBlocks(kSuggestionColumns, CGeocodeError(E_ABORT, ExtBSTR(kWrongStructure)),
                      [&](const VariantArray& block, int32_t r) {
                          // The name carries over only within a block: a cell that is not text
                          // repeats the name of the record before it, and in the first record it
                          // gives an empty name.
                          if (r == block.ColumnLowerBound()) {
                              location = ExtBSTR();
                          }
                          ReadText(block.GetAt(block.RowLowerBound() + colTown, r), location);
                          // Only the location is filled in; the item's other fields keep their
                          // defaults.
                          auto item = std::make_unique<ResultItem>();
                          item->m_strLocation = location;
                          results.Add(std::move(item), false);
                      });
}

HRESULT CRefTable::ParseAddress(const ExtBSTR& text, int32_t shortcutType,
                                CAddressRecord& address) {
    // Emptied before the call, so after a failure the caller does not find the texts of an earlier
    // address. The country number is still the old one then.
    for (ExtBSTR* field : {&address.m_strPostCode, &address.m_strLocation, &address.m_strDistrict,
                           &address.m_strStreet, &address.m_strHouseNo}) {
        *field = ToExt(u"");
    }
    const ExtBSTR input = text.Length() > 0 ? text : ToExt(u"");
    // What the engine gives out is freed here also when it fails.
    OwnedBstr postCode;
    OwnedBstr location;
    OwnedBstr district;
    OwnedBstr street;
    OwnedBstr houseNo;
    // The country goes in as the caller set it and comes back through the same variable. The local
    // copy keeps address unchanged until the call has succeeded.
    LONG country = address.m_lCountry;
    const HRESULT hr =
        m_pEngine
            ? m_pEngine->parseAddress(input.Get(), shortcutType, &country, postCode.Out(),
                                      location.Out(), district.Out(), street.Out(), houseNo.Out())
            : E_NOINTERFACE;
    // A missing engine takes this path as well, through E_NOINTERFACE; in both cases the caller
    // sees E_ABORT.
    if (FAILED(hr)) {
        throw CGeocodeError(E_ABORT, ExtBSTR(u" ParseAddress fails in ") + m_strName);
    }
    address.m_lCountry = country;
    address.m_strPostCode = TextOf(postCode);
    address.m_strLocation = TextOf(location);
    address.m_strDistrict = TextOf(district);
    address.m_strStreet = TextOf(street);
    address.m_strHouseNo = TextOf(houseNo);
    // Not necessarily S_OK: any other success code of the engine reaches the caller.
    return hr;
}

} // namespace geocoder
