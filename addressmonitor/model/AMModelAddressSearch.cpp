// The address monitor model's attribute searches: records by their number, ID, address parts
// and descriptions, with description 1 searched word by word through the partial-word tables
// where they exist. Every value the host passes reaches the statement as a bound parameter;
// only quoted column names and the provider's table names are written into its text.
#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/PartialWords.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/model/AMModelStatements.h"
#include "common/variant/VariantArray.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/TextConvert.h"

#include <mutex>

namespace addressmonitor {

namespace {

// Builds one SELECT on the index table from up to eight attribute values and an optional record
// number, and returns the hits as a two-dimensional variant table. The three public searches pack
// their strings in a fixed order and hand a kind number to a guarded common path. That path
// collects conditions and parameters side by side, opens the statement and copies each record into
// a row of 14 or 17 cells. A shared connection stays locked until the search returns. The caller's
// variant is replaced only after the whole table has been built.
#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

constexpr int32_t kMsgInternal = 319;
constexpr int32_t kMsgNoCriteria = 332;
constexpr int32_t kMsgOutOfMemory = 324;
// Column categories as compared with ColumnCategory. A category outside these three adds no
// condition, so a value for such a column is ignored.
constexpr int32_t kCategoryText = 1;
constexpr int32_t kCategoryNumber = 2;
constexpr int32_t kCategoryBinary = 3;

// Strips only the blank character, so tabs and line ends stay, and a text of blanks alone gives an
// empty string. For "  Main St " first is 2 and last is 8, so seven characters are kept.
std::u16string TrimBlanks(const std::u16string& text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

// The kinds of search: all values must match (14 or 17 columns), or any address value.
enum class SearchKind { All, All17, Any };

// A role's quoted and unquoted column; both empty without an assignment.
struct RoleColumn {
    std::u16string quoted;
    std::u16string field;
};

// The value as text when it converts (a null does not).
std::optional<std::u16string> ConvertedText(const VARIANT& value) {
    OwnedVariant text;
    // The conversion goes into a separate variant, so the source value keeps its type and the
    // caller can still copy it when no text is returned.
    if (FAILED(VariantChangeType(&text.Get(), &value, 0, VT_BSTR))) {
        return std::nullopt;
    }
    // COM treats a null BSTR as the empty string, so it gives an empty text here, not a missing
    // value.
    std::u16string result = text.Get().bstrVal == nullptr ? u"" : text.Get().bstrVal;
    return result;
}

} // namespace

// The array order is a contract with SearchAddresses: index 0 is the ID, 1 to 4 are postal code,
// town, town part and street, 5 to 7 the descriptions. Kind 0 joins its conditions with AND and
// returns 14 columns.
HRESULT CAMModel::SearchAddress(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode,
                                BSTR bstrTown, BSTR bstrTownpart, BSTR bstrStreet,
                                BSTR bstrDescription1, BSTR bstrDescription2, BSTR bstrDescription3,
                                VARIANT* pvarResult) {
    const std::u16string values[] = {
        com::BstrText(bstrID),           com::BstrText(bstrPostalCode),
        com::BstrText(bstrTown),         com::BstrText(bstrTownpart),
        com::BstrText(bstrStreet),       com::BstrText(bstrDescription1),
        com::BstrText(bstrDescription2), com::BstrText(bstrDescription3)};
    return RunAddressSearch(0, llGeoIndexID, values, pvarResult);
}

// Searches like SearchAddress, but kind 1 widens each row to 17 cells, where 14 to 16 hold the
// three descriptions one by one.
HRESULT CAMModel::SearchAddress2(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode,
                                 BSTR bstrTown, BSTR bstrTownpart, BSTR bstrStreet,
                                 BSTR bstrDescription1, BSTR bstrDescription2,
                                 BSTR bstrDescription3, VARIANT* pvarResult) {
    const std::u16string values[] = {
        com::BstrText(bstrID),           com::BstrText(bstrPostalCode),
        com::BstrText(bstrTown),         com::BstrText(bstrTownpart),
        com::BstrText(bstrStreet),       com::BstrText(bstrDescription1),
        com::BstrText(bstrDescription2), com::BstrText(bstrDescription3)};
    return RunAddressSearch(1, llGeoIndexID, values, pvarResult);
}

// Kind 2 joins the record number, the ID and the address parts with OR, leaves the rows unsorted
// and never uses the partial-word tables.
HRESULT CAMModel::SearchAddressExt(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode,
                                   BSTR bstrTown, BSTR bstrTownpart, BSTR bstrStreet,
                                   BSTR bstrDescription1, BSTR bstrDescription2,
                                   BSTR bstrDescription3, VARIANT* pvarResult) {
    const std::u16string values[] = {
        com::BstrText(bstrID),           com::BstrText(bstrPostalCode),
        com::BstrText(bstrTown),         com::BstrText(bstrTownpart),
        com::BstrText(bstrStreet),       com::BstrText(bstrDescription1),
        com::BstrText(bstrDescription2), com::BstrText(bstrDescription3)};
    return RunAddressSearch(2, llGeoIndexID, values, pvarResult);
}

// Checks the result pointer, then runs SearchAddresses inside AMGuarded with a handler for
// unexpected errors. The kind travels as a plain number because SearchKind is local to this source
// file, so 0, 1 and 2 must keep matching the enum's order All, All17, Any.
HRESULT CAMModel::RunAddressSearch(int32_t kindNumber, LONGLONG geoIndexId,
                                   std::span<const std::u16string, 8> values, VARIANT* pvarResult) {
    const auto kind = static_cast<SearchKind>(kindNumber);
    const std::u16string method = kind == SearchKind::Any ? u"SearchAddressExt" : u"SearchAddress";
    if (pvarResult == nullptr) {
        return E_POINTER;
    }
    const auto report = [&] {
        ReportModelError(u"Unknown error in " + method, method);
        ReportComError(AM_ERROR_TEXT(method, ResourceText(kMsgInternal)));
    };
    return AMGuarded(report, [&] {
        return SearchAddresses(kindNumber, method, geoIndexId, values, pvarResult);
    });
}

// Builds general conditions and word conditions apart, each with its own parameter list, and
// merges them at the end. Returns E_INVALIDARG when no criterion remains or a value does not fit
// its column, and E_FAIL for a missing database, a database error or a failed allocation. A search
// without hits is S_OK with a table of no rows.
HRESULT CAMModel::SearchAddresses(int32_t kindNumber, const std::u16string& method,
                                  LONGLONG geoIndexId, std::span<const std::u16string, 8> values,
                                  VARIANT* pvarResult) {
    const auto kind = static_cast<SearchKind>(kindNumber);
    std::u16string statement;
    if (!m_db) {
        ReportComError(AM_ERROR_TEXT(method, ResourceText(kMsgInternal)));
        return E_FAIL;
    }
    auto* shared = m_db->SharedConnection();
    // Without a shared connection an empty lock object owns no mutex. Otherwise the lock lasts to
    // the end of the function, so the recordset is read completely under it.
    const auto lock = shared != nullptr ? std::unique_lock(shared->UseLock())
                                        : std::unique_lock<std::recursive_mutex>();
    const auto role = [this](int32_t r) {
        return RoleColumn{m_db->ReferenceColumn(r, true), m_db->ReferenceColumn(r, false)};
    };
    const auto fixedRole = [this](int32_t r, const char16_t* name) {
        auto column = RoleColumn{m_db->ReferenceColumn(r, true), m_db->ReferenceColumn(r, false)};
        // X, Y and the flags are part of every select list, so an unassigned role falls back to
        // the fixed name, unquoted if quoting gives nothing.
        if (column.field.empty()) {
            column.field = name;
            column.quoted = m_db->QuoteName(name, true).value_or(name);
        }
        return column;
    };
    const auto x = fixedRole(msrefX, u"X");
    const auto y = fixedRole(msrefY, u"Y");
    const auto geoflags = fixedRole(msrefGeoflags, u"GEOFLAGS");
    const auto key = m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC");
    const auto id = role(msrefID);
    const auto& description1 = values[5];
    const auto trimmed1 = TrimBlanks(description1);

    // The table check comes last and runs only when description 1 holds real text in a search of
    // kind 0 or 1. A lone "%" is left to the ordinary description condition.
    const bool partialWords = kind != SearchKind::Any && !trimmed1.empty() && trimmed1 != u"%" &&
                              m_db->CheckTeilwortTabs(true);

    std::u16string conditions;
    std::vector<BoundParameter> parameters;
    const auto append = [&conditions](const std::u16string& condition, bool orJoined) {
        // The joining word goes only between conditions, so an empty string keeps meaning that no
        // criterion was added.
        if (!conditions.empty()) {
            conditions += orJoined ? u" OR " : u" AND ";
        }
        conditions += condition;
    };
    const bool anyKind = kind == SearchKind::Any;
    // -1 means that no record number is given. The number is written as decimal digits, so it has
    // no marker and no parameter. Only its low 32 bits are used: 4294967301 becomes 5.
    if (geoIndexId != -1) {
        append(key + u" = " + DecimalText(static_cast<int32_t>(static_cast<uint64_t>(geoIndexId))),
               anyKind);
    }
    // A value compared by the category of its column: a text by LIKE with "%" appended
    // (or equality for the ID), a number or GUID by equality with its converted value.
    const auto byCategory = [&](int32_t r, const RoleColumn& column, const std::u16string& value,
                                bool exactText, bool orJoined) -> bool {
        // Marker and parameter are added together, because markers are filled by position. False
        // means that a number or GUID did not convert; a column of another category adds nothing
        // and still gives true.
        const auto category = m_db->ColumnCategory(r);
        if (category == kCategoryText) {
            append(column.quoted + (exactText ? u" = ?" : u" LIKE ?"), orJoined);
            // Except for the ID this is a prefix match: "Ber" is bound as "Ber%" and finds
            // "Berlin". A wildcard inside the value itself takes effect too.
            parameters.push_back(TextParameter(exactText ? value : value + u"%"));
            return true;
        }
        if (category == kCategoryNumber || category == kCategoryBinary) {
            auto parameter =
                category == kCategoryNumber ? NumberParameter(value) : GuidParameter(value);
            if (!parameter) {
                return false;
            }
            append(column.quoted + u" = ?", orJoined);
            parameters.push_back(std::move(*parameter));
        }
        return true;
    };
    if (!values[0].empty() && !id.quoted.empty() &&
        !byCategory(msrefID, id, values[0], true, anyKind)) {
        return E_INVALIDARG;
    }
    const int32_t addressRoles[] = {msrefPostalcode, msrefTown, msrefTownpart, msrefStreet};
    // Index i + 1 steps over the ID. These four columns are compared with LIKE whatever their
    // category.
    for (size_t i = 0; i < 4; ++i) {
        const auto column = role(addressRoles[i]);
        if (!values[i + 1].empty() && !column.quoted.empty()) {
            append(column.quoted + u" LIKE ?", anyKind);
            parameters.push_back(TextParameter(values[i + 1] + u"%"));
        }
    }
    const int32_t descriptionRoles[] = {msrefDescription1, msrefDescription2, msrefDescription3};
    for (size_t i = 0; i < 3; ++i) {
        const auto column = role(descriptionRoles[i]);
        // In partial-word mode the word conditions below take care of description 1. Adding it
        // here as well would also demand that the column start with the whole text.
        if (values[i + 5].empty() || column.quoted.empty() || (i == 0 && partialWords)) {
            continue;
        }
        if (!byCategory(descriptionRoles[i], column, values[i + 5], false, false)) {
            return E_INVALIDARG;
        }
    }

    // The word conditions of partial-word mode come first in the statement, and so do
    // their parameters.
    std::u16string wordConditions;
    std::vector<BoundParameter> wordParameters;
    if (partialWords) {
        // Each word gets its own subquery, which joins the word table to the table linking words
        // with records. The subqueries are joined with AND, so a record needs a match for every
        // word: two words give two IN conditions and two markers.
        const auto words = PartialWordsOf(trimmed1);
        if (!words.empty()) {
            const auto w = m_db->TableName(gtTEILWORTE);
            const auto p = m_db->TableName(gtTEILWORTINDEX);
            const auto quote = [this](const std::u16string& name) {
                return m_db->QuoteName(name, true).value_or(name);
            };
            const auto qw = quote(w);
            const auto qp = quote(p);
            const auto number = quote(u"ID");
            const auto word = quote(u"TEILWORT");
            // These are views, not copies, so the quoted names must outlive the loop. The leading
            // blank separates a condition from the " AND" before it.
            const std::u16string_view pieces[] = {
                u" ", key,    u" IN (SELECT ", qp, u".", key,    u" FROM ",  w,
                u",", p,      u" WHERE ",      qw, u".", number, u"=",       qp,
                u".", number, u" AND ",        qw, u".", word,   u" LIKE ?)"};
            for (const auto& text : words) {
                if (!wordConditions.empty()) {
                    wordConditions += u" AND";
                }
                for (const auto piece : pieces) {
                    wordConditions += piece;
                }
                wordParameters.push_back(TextParameter(com::ToUtf16(text) + u"%"));
            }
        } else if (const auto column = role(msrefDescription1); !column.quoted.empty()) {
            // The text yielded no words, so it is compared as one prefix and the criterion is not
            // lost.
            wordConditions = u" " + column.quoted + u" LIKE ?";
            wordParameters.push_back(TextParameter(trimmed1 + u"%"));
        }
    }
    // This also catches values whose columns are not assigned, since they added nothing. Going on
    // would leave WHERE without a condition.
    if (conditions.empty() && wordConditions.empty()) {
        if (kind == SearchKind::Any) {
            return E_INVALIDARG;
        }
        ReportModelError(u"No search criteria", method);
        ReportComError(AM_ERROR_TEXT(method, ResourceText(kMsgNoCriteria)));
        return E_INVALIDARG;
    }

    const int32_t selectRoles[] = {
        msrefID,           msrefTown,     msrefTownpart,         msrefStreet,
        msrefPostalcode,   msrefCountry,  msrefDescription1,     msrefDescription2,
        msrefDescription3, msrefDuration, msrefRouteDescription, msrefOpenFrom,
        msrefOpenTil};
    // X and Y come first, so an assigned ID is the third column, which the ORDER BY 3 below relies
    // on.
    statement = u"SELECT " + x.quoted + u"," + y.quoted;
    for (const int32_t r : selectRoles) {
        const auto column = role(r);
        if (!column.quoted.empty()) {
            statement += u"," + column.quoted;
        }
    }
    statement += u"," + geoflags.quoted;
    if (kind == SearchKind::Any) {
        statement += u" ";
    }
    const auto table = m_db->TableName(gtINDEX);
    // Word conditions exist only for kinds 0 and 1, whose other conditions are joined by AND
    // alone, so the two parts need no brackets.
    if (!wordConditions.empty()) {
        statement += u" FROM " + table + u" WHERE" + wordConditions;
        if (!conditions.empty()) {
            statement += u" AND " + conditions;
        }
        // The word markers stand first in the text, so their parameters must too: two words and a
        // town are bound as word, word, town.
        for (auto& parameter : parameters) {
            wordParameters.push_back(std::move(parameter));
        }
        parameters = std::move(wordParameters);
    } else {
        statement += u" FROM " + table + u" WHERE " + conditions;
    }
    // Without an ID the third column would be a different one, so those rows stay in database
    // order.
    if (kind != SearchKind::Any && !id.quoted.empty()) {
        statement += u" ORDER BY 3";
    }

    std::vector<std::vector<ado::OwnedVariant>> rows;
    // The position here is the column in the result table. Entry 8 is blank because that cell
    // takes the joined descriptions, and 14 to 16 are reached only with 17 columns.
    const RoleColumn cells[] = {id,
                                x,
                                y,
                                role(msrefPostalcode),
                                role(msrefTown),
                                role(msrefTownpart),
                                role(msrefStreet),
                                role(msrefCountry),
                                RoleColumn{},
                                geoflags,
                                role(msrefDuration),
                                role(msrefRouteDescription),
                                role(msrefOpenFrom),
                                role(msrefOpenTil),
                                role(msrefDescription1),
                                role(msrefDescription2),
                                role(msrefDescription3)};
    const int32_t columns = kind == SearchKind::All17 ? 17 : 14;
    try {
        auto recordset = OpenWithParameters(*m_db, statement, parameters);
        while (recordset && !recordset->GetEOF()) {
            std::vector<ado::OwnedVariant> row(static_cast<size_t>(columns));
            std::u16string descriptionText;
            for (int32_t c = 0; c < columns; ++c) {
                if (c == 8) {
                    continue;
                }
                const auto& cell = cells[c];
                // A role without a column leaves its cell unfilled, so the later cells keep their
                // positions.
                if (cell.field.empty()) {
                    continue;
                }
                auto value = recordset->GetCollect(cell.field);
                VARIANT* out = row[static_cast<size_t>(c)].Out();
                // An ID stored as bytes goes out as GUID text; if GuidText gives nothing, the byte
                // array is copied unchanged.
                if (c == 0 && value.Get().vt == (VT_ARRAY | VT_UI1) &&
                    !GuidText(value.Get()).empty()) {
                    const auto text = GuidText(value.Get());
                    out->vt = VT_BSTR;
                    out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                } else if (c == 12 || c == 13) {
                    out->vt = VT_I4;
                    out->lVal = SecondsOfDay(value.Get(), 0);
                } else if (c >= 14) {
                    // A value without a text form, such as a null, is copied as it is and not
                    // turned into an empty string.
                    auto text = ConvertedText(value.Get());
                    if (text) {
                        out->vt = VT_BSTR;
                        out->bstrVal =
                            SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
                    } else {
                        (void)VariantCopy(out, &value.Get());
                    }
                } else {
                    (void)VariantCopy(out, &value.Get());
                }
            }
            // Nulls are skipped and leave no separator: "A", null and "C" give "A / C".
            for (const int32_t r : descriptionRoles) {
                const auto column = role(r);
                if (column.field.empty()) {
                    continue;
                }
                const auto text = ConvertedText(recordset->GetCollect(column.field).Get());
                if (!text) {
                    continue;
                }
                if (!descriptionText.empty()) {
                    descriptionText += u" / ";
                }
                descriptionText += *text;
            }
            // Without descriptions this cell is an empty string, not a null.
            VARIANT* out = row[8].Out();
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocStringLen(descriptionText.data(),
                                             static_cast<UINT>(descriptionText.size()));
            rows.push_back(std::move(row));
            recordset->MoveNext();
        }
    } catch (const _com_error& e) {
        ReportDatabaseError(method, e.Source(), e.Error(), e.Description(), statement);
        ReportComError(AM_ERROR_TEXT(method, ComErrorText(e.Error(), e.Description())));
        return E_FAIL;
    }

    // The inner block ends the array wrapper before the variant is tested and handed over.
    OwnedVariant result;
    {
        VariantArray array(result.Get(), static_cast<int32_t>(rows.size()), 0, columns, 0);
        // Missing data is an error only when there are rows to store.
        if (!array.HasData() && !rows.empty()) {
            ReportModelError(u"Out of memory", method);
            ReportComError(AM_ERROR_TEXT(method, ResourceText(kMsgOutOfMemory)));
            return E_FAIL;
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                array.SetAt(rows[r][static_cast<size_t>(c)].Get(), static_cast<int32_t>(r), c);
            }
        }
    }
    if (result.Get().vt != (VT_ARRAY | VT_VARIANT)) {
        ReportModelError(u"Out of memory", method);
        ReportComError(AM_ERROR_TEXT(method, ResourceText(kMsgOutOfMemory)));
        return E_FAIL;
    }
    // Plain assignment frees nothing, so the old content must be cleared first. Release gives up
    // ownership, which keeps the table from being freed with the local variant.
    VariantClear(pvarResult); // the caller's variant takes the result table
    *pvarResult = result.Release();
    return S_OK;
}

} // namespace addressmonitor
