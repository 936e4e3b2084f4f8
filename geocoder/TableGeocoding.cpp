/*
 * Checks a host's table and then geocodes it once for each entry of a search list. Run picks the
 * database class by provider and takes it through a fixed chain of setup steps, where the first
 * code other than kDbOk ends the run. Only then is the search list read and checked as a whole, so
 * a bad last entry stops the run before its first pass. The database object and this class append
 * to the same error text.
 */
#include "geocoder/TableGeocoding.h"

#include "geocoder/GeoText.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderSettings.h"

#include <memory>

namespace geocoder {
namespace {

std::u16string Decimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

} // namespace

bool CTableGeocodingRun::ReadSearchList(const VARIANT& list, std::vector<int32_t>& entries) {
    if ((list.vt & VT_ARRAY) == 0 || list.parray == nullptr || SafeArrayGetDim(list.parray) != 1) {
        m_errorText += u"searchList: no array of search flags";
        return false;
    }
    VARTYPE type = VT_EMPTY;
    ComCheck(SafeArrayGetVartype(list.parray, &type));
    LONG lower = 0;
    LONG upper = -1;
    ComCheck(SafeArrayGetLBound(list.parray, 1, &lower));
    ComCheck(SafeArrayGetUBound(list.parray, 1, &upper));
    // An empty array has an upper bound one below its lower one, so the loop does not run: the
    // result is true with no entries, and Run ends with kDbOk without a pass.
    for (LONG i = lower; i <= upper; ++i) {
        OwnedVariant element;
        if (type == VT_VARIANT) {
            ComCheck(SafeArrayGetElement(list.parray, &i, &element.Get()));
        } else if (type == VT_I4 || type == VT_I2 || type == VT_INT) {
            LONG value = 0;
            // SafeArrayGetElement writes as many bytes as an element has, so a VT_I2 element needs
            // a SHORT; in a LONG it would fill only two of the bytes.
            if (type == VT_I2) {
                SHORT shortValue = 0;
                ComCheck(SafeArrayGetElement(list.parray, &i, &shortValue));
                value = shortValue;
            } else {
                ComCheck(SafeArrayGetElement(list.parray, &i, &value));
            }
            element.Get().vt = VT_I4;
            element.Get().lVal = value;
        } else {
            m_errorText += u"searchList: no array of search flags";
            return false;
        }
        OwnedVariant number;
        // The conversion lets an array of variants hold other types that can be read as a number:
        // the text "-2" gives -2.
        ComCheck(VariantChangeType(&number.Get(), &element.Get(), 0, VT_I4));
        const int32_t entry = number.Get().lVal;
        // Negative entries name predefined patterns, down to minus their count: with 4 patterns,
        // -4 passes and -5 fails. Zero and above are not limited here.
        if (entry < -static_cast<int32_t>(kPredefinedSearchFlags.size())) {
            m_errorText += u"searchList: no predefined pattern " + Decimal(entry);
            return false;
        }
        entries.push_back(entry);
    }
    return true;
}

int32_t CTableGeocodingRun::Run(const TableGeocodingArguments& arguments) {
    std::unique_ptr<CADODB> db;
    // The dots are part of the match: "Provider=OraOLEDB.Oracle.1" holds ".ORACLE." once
    // upper-cased.
    if (Upper(arguments.providerStr).find(u".ORACLE.") != std::u16string::npos) {
        db = std::make_unique<CADODBOracle>(&m_geocoder, m_errorText);
    } else {
        db = std::make_unique<CADODB>(&m_geocoder, m_errorText);
    }
    int32_t code = db->OpenDatabase(arguments.providerStr, u"", u"");
    if (code == kDbOk) {
        code = db->SetTable(arguments.tableName);
    }
    if (code == kDbOk) {
        code = db->ReadColumns();
    }
    if (code == kDbOk) {
        code = db->SetIdColumn(arguments.idField);
    }
    if (code == kDbOk) {
        code = db->SetReferenceColumns(arguments.refColNames);
    }
    if (code == kDbOk) {
        code = db->SetTargetColumns(arguments.trgColNames);
    }
    if (code == kDbOk) {
        code = db->CloseDatabase();
    }
    if (code != kDbOk) {
        return code;
    }
    std::vector<int32_t> entries;
    if (!ReadSearchList(arguments.searchList, entries)) {
        return kDbPassFailed;
    }
    for (size_t index = 0; index < entries.size() && code == kDbOk; ++index) {
        const auto pass = static_cast<int32_t>(index);
        m_geocoder.FireOnNotify(GCN_STARTSEARCH, pass);
        // Reset before each pass, so that the notifications below report this pass alone and not a
        // running total.
        db->Counters() = ExactCounters{};
        PassArguments passArguments;
        passArguments.referenceTables = arguments.referenceTables;
        passArguments.generalFilter = arguments.generalFilter;
        passArguments.ungeocodedFilter = arguments.ungeocodedFilter;
        passArguments.sort = arguments.sortTableData;
        passArguments.searchFlags = m_geocoder.SetSearchFlags(entries[index]);
        passArguments.coordFormat = arguments.coordFormat;
        passArguments.infoDistributionMask = arguments.infoDistributionMask;
        passArguments.notifyInterval = arguments.progressNotifyInterval;
        passArguments.blockSize = arguments.progressBlockSize;
        const PassOutcome outcome = db->GeocodeTable(passArguments);
        code = outcome.code;
        // Code 1 is the host's stop. It also ends the loop, but the protocol and finish
        // notifications of this pass are still sent, as they are after a failed pass.
        if (code == 1) {
            m_geocoder.FireOnNotify(GCN_USERBREAK, pass);
        }
        const ExactCounters counters = db->Counters();
        m_geocoder.FireOnNotify(GCN_PROTGEOCODED, outcome.executed);
        m_geocoder.FireOnNotify(GCN_PROTCACHERES, 0);
        m_geocoder.FireOnNotify(GCN_PROTHNREXACT, counters.houseNumber);
        m_geocoder.FireOnNotify(GCN_PROTSTREETEXACT, counters.street);
        m_geocoder.FireOnNotify(GCN_PROTTOWNEXACT, counters.town);
        m_geocoder.FireOnNotify(GCN_FINISHSEARCH, pass);
    }
    return code;
}

} // namespace geocoder
