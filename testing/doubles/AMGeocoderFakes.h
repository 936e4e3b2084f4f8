/*
 * A test fills a GeocoderScript and points FakeGeocoder::script at it; the fake objects keep no
 * state of their own and read answers from, and log calls to, that one script. A search is logged
 * first, then its answer is looked up by street, and the answer decides between an exception, an
 * error code and a result array built by MakeResult. The sinks work the other way round: the test
 * reads their recorded events afterwards and sets their fields beforehand to steer the run.
 */
#pragma once
// Fakes of the address monitor model's geocoding tests:
//   - FakeGeocoder, created by the model through the class registry under the geocoder's class
//     id: it answers scripted result arrays (rows of EColId by results) and handlings per
//     street text, can fail or throw for chosen streets, and keeps its profile path and flags;
//   - MinimalGeocoder, a geocoder class without the administration interface;
//   - recording sinks of the two geocoding events: the progress sink can stop the run at a
//     chosen event, the user-request sink can refuse and can call back into the model.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace addressmonitor::geofakes {

// Takes the length from the BSTR itself, so embedded zero characters survive; a null BSTR counts
// as an empty text.
inline std::u16string Text(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

// One result of a search, as the geocoder's result rows hold it.
struct ResultRow {
    LONG x = 0;
    LONG y = 0;
    VARIANT country{}; // the map data's numeric country code (VT_I4) or anything else
    std::u16string postalCode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
    LONG flags = 0;
    LONG houseNumberPosition = 0;
};

// The variant holds a plain number and owns nothing, so it may be passed as a temporary and never
// needs clearing.
inline VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// A result array of `rows` EColId rows (13 with the house-number position row) by results.
inline void MakeResult(VARIANT& out, const std::vector<ResultRow>& results, int32_t rows = 13) {
    // Overwrites `out` without releasing what it held, so the caller must hand in an empty
    // variant. Afterwards `out` owns the array and the caller frees it with VariantClear.
    VariantInit(&out);
    // The first dimension is the EColId row, the second the result, both counted from 0. Without
    // results the second dimension has no elements and the loop below writes nothing.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0},
                                {static_cast<ULONG>(results.size()), 0}};
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    // SafeArrayPutElement stores a copy, so the value passed stays with the caller. The const_cast
    // is there because the function takes a non-const pointer, though it only reads the value.
    const auto put = [&out](LONG row, LONG result, const VARIANT& value) {
        LONG index[2] = {row, result};
        (void)SafeArrayPutElement(out.parray, index, const_cast<VARIANT*>(&value));
    };
    // Each call allocates a new string that the caller has to clear.
    const auto text = [](const std::u16string& s) {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return v;
    };
    for (size_t r = 0; r < results.size(); ++r) {
        const auto& row = results[r];
        const auto n = static_cast<LONG>(r);
        put(colXCOORD, n, Long(row.x));
        put(colYCOORD, n, Long(row.y));
        put(colLKZ, n, row.country);
        // Pointers into the result row spare a copy of the four texts; the row outlives the loop
        // that reads them.
        const std::pair<LONG, const std::u16string*> texts[] = {{colPLZ, &row.postalCode},
                                                                {colTOWN, &row.town},
                                                                {colTOWN2, &row.townPart},
                                                                {colSTREET, &row.street}};
        for (const auto& [at, value] : texts) {
            VARIANT v = text(*value);
            put(at, n, v);
            // The array has its own copy of the string by now; without this each text would leak.
            VariantClear(&v);
        }
        put(colSearchFlags, n, Long(row.flags));
        // A caller that asks for fewer rows gets an array without this row, so there is no place
        // to write the position.
        if (rows > colHNrPos) {
            put(colHNrPos, n, Long(row.houseNumberPosition));
        }
    }
}

// What the fake answers for a street.
struct Answer {
    // The fields are checked in a fixed order: `throws` wins over `hr`, and `hr` wins over the
    // correction and the results. A default Answer is thus a successful search with no results.
    std::vector<ResultRow> results;
    // Reported only when there are results; an empty list reports the caller's own handling for
    // empty results instead.
    furtherResultProcessing handling = frpACCEPT;
    // Anything but S_OK is returned at once, success codes such as S_FALSE included, and leaves
    // the street, the result and the handling untouched.
    HRESULT hr = S_OK;
    bool throws = false;
    // The street the geocoder corrects the caller's in/out street to; none leaves it.
    std::optional<std::u16string> correctedStreet;
};

// The texts are copies of what the caller passed in, taken before a correction replaces the
// street.
struct Search {
    std::u16string country, postalCode, town, townPart, street;
    LONG mask = 0;
    // Five values in the order of the parameters: empty, unique, ambiguous, phonetic, corrected.
    std::vector<int32_t> handling;
};

// The state every fake geocoder object of a test shares.
struct GeocoderScript {
    std::map<std::u16string, Answer> answers; // by the record's street; others: fallback
    Answer fallback;
    // In call order, with searches that then throw or fail included.
    std::vector<Search> searches;
    // Counted before the interface is asked for, so an object whose requested interface is refused
    // counts too.
    int created = 0;
    std::u16string profilePath;
    int resets = 0;
    std::map<LONG, VARIANT_BOOL> flags;
    std::vector<std::u16string> referenceTables;
};

// The model creates these objects itself, so a test has no pointer to them and works through the
// static script. What is set on one object, such as a flag or the profile path, is therefore seen
// by every other one.
class FakeGeocoder
    : public ComObject<FakeGeocoder, IGeocoder, IGeocoderAdmin, _IProfile, IGeocodingFlags> {
public:
    // Borrowed, and null until a test sets it. It must be set before the first creation, which
    // already counts in it, and must outlive the fake objects' use. Being static it carries over
    // from test to test, so each test has to point it at its own script.
    static inline GeocoderScript* script = nullptr;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** object) {
        // Refused before the script is touched, so an attempt at aggregation does not raise the
        // creation count.
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        ++script->created;
        return MakeComObject<FakeGeocoder>()->QueryInterface(riid, object);
    }

    // The IDispatch methods refuse, so the fake can only be called through its interface methods,
    // not by name.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // Answers one string, not an array, and the same one whatever AddReferenceTable has recorded.
    // The caller frees it.
    HRESULT GetReferenceTables(VARIANT* list) override {
        VariantInit(list);
        list->vt = VT_BSTR;
        list->bstrVal = SysAllocString(u"DE");
        return S_OK;
    }
    HRESULT SearchCoordinates(VARIANT, BSTR* country, BSTR* postalCode, BSTR* town, BSTR* townPart,
                              BSTR* street, LONG mask, furtherResultProcessing empty,
                              furtherResultProcessing unique, furtherResultProcessing ambiguous,
                              furtherResultProcessing phonetic, furtherResultProcessing corrected,
                              ECoordFormat, VARIANT* result,
                              furtherResultProcessing* further) override {
        // Logged ahead of every outcome, so a test can still see what was asked when the search
        // throws or fails. All five text pointers must be valid, though each may point to a null
        // BSTR.
        script->searches.push_back({Text(*country),
                                    Text(*postalCode),
                                    Text(*town),
                                    Text(*townPart),
                                    Text(*street),
                                    mask,
                                    {empty, unique, ambiguous, phonetic, corrected}});
        // The match is exact, case and spaces included. With an answer under "Ring", a search for
        // "ring" gets the fallback.
        const auto it = script->answers.find(Text(*street));
        const Answer& answer = it == script->answers.end() ? script->fallback : it->second;
        if (answer.throws) {
            // Leaves the method as a C++ exception instead of an HRESULT, which lets a test see
            // how the model copes with a geocoder that breaks off.
            throw std::runtime_error("the geocoder broke");
        }
        if (answer.hr != S_OK) {
            return answer.hr;
        }
        // The optional tells "no correction" from a correction to an empty text, which does
        // replace the street.
        if (answer.correctedStreet) {
            SysFreeString(*street); // the caller's text, handed in to be replaced
            *street = SysAllocString(answer.correctedStreet->c_str());
        }
        // Uses the default of 13 rows, so the house-number position is always part of the answer.
        MakeResult(*result, answer.results);
        // An empty result takes the caller's handling of empty results.
        *further = answer.results.empty() ? empty : answer.handling;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(SetMap(VARIANT))
    CARTAVION_FAKE_NOT_USED(FindCoordinates(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, ECoordFormat,
                                            VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_CCType(ECountryCodeType))
    CARTAVION_FAKE_NOT_USED(get_CCType(ECountryCodeType*))
    CARTAVION_FAKE_NOT_USED(SetFlag(EAdditionalFlags, VARIANT_BOOL))
    CARTAVION_FAKE_NOT_USED(GetFlag(EAdditionalFlags, VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(FindSuggestions(BSTR, VARIANT_BOOL, VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_MinimalCharactersForSuggestions(LONG))
    CARTAVION_FAKE_NOT_USED(get_MinimalCharactersForSuggestions(LONG*))
    CARTAVION_FAKE_NOT_USED(FindCoordinatesBySingleString(BSTR, ECoordFormat, VARIANT*))

    HRESULT AddReferenceTable(BSTR name, IUnknown*) override {
        // Names are kept in call order, duplicates included; the object passed along is ignored.
        script->referenceTables.push_back(Text(name));
        return S_OK;
    }
    HRESULT put_ProfilePath(BSTR value) override {
        script->profilePath = Text(value);
        return S_OK;
    }
    HRESULT get_ProfilePath(BSTR* value) override {
        *value = SysAllocString(script->profilePath.c_str());
        return S_OK;
    }
    // Clears only the path and counts the call; flags, reference tables and logged searches stay
    // as they are.
    HRESULT ResetProfilePath() override {
        ++script->resets;
        script->profilePath.clear();
        return S_OK;
    }
    // These are the flag methods that keep state; the key is the flag's number and a repeated call
    // replaces the earlier state.
    HRESULT SetGeocodingFlag(EAdditionalFlags flag, VARIANT_BOOL state) override {
        script->flags[flag] = state;
        return S_OK;
    }
    // A flag never set reads as VARIANT_FALSE. The count check comes first because indexing the
    // map would insert an entry, and a test could no longer tell which flags were really set.
    HRESULT GetGeocodingFlag(EAdditionalFlags flag, VARIANT_BOOL* state) override {
        *state = script->flags.count(flag) != 0 ? script->flags[flag] : VARIANT_FALSE;
        return S_OK;
    }
};

// A geocoder class that offers nothing but IGeocoder.
class MinimalGeocoder : public ComObject<MinimalGeocoder, IGeocoder> {
public:
    // Its own class id lets a test register it beside FakeGeocoder and choose which one the model
    // creates. It uses no script, so it also works while FakeGeocoder::script is null.
    static inline const CLSID kClsid = MakeGuid("0C7E9B55-3A51-4F9B-9E41-2B7D0A6C5E11");
    static HRESULT Create(IUnknown*, REFIID riid, void** object) {
        return MakeComObject<MinimalGeocoder>()->QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    CARTAVION_FAKE_NOT_USED(GetReferenceTables(VARIANT*))
    CARTAVION_FAKE_NOT_USED(SearchCoordinates(VARIANT, BSTR*, BSTR*, BSTR*, BSTR*, BSTR*, LONG,
                                              furtherResultProcessing, furtherResultProcessing,
                                              furtherResultProcessing, furtherResultProcessing,
                                              furtherResultProcessing, ECoordFormat, VARIANT*,
                                              furtherResultProcessing*))
    CARTAVION_FAKE_NOT_USED(SetMap(VARIANT))
    CARTAVION_FAKE_NOT_USED(FindCoordinates(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, ECoordFormat,
                                            VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_CCType(ECountryCodeType))
    CARTAVION_FAKE_NOT_USED(get_CCType(ECountryCodeType*))
    CARTAVION_FAKE_NOT_USED(SetFlag(EAdditionalFlags, VARIANT_BOOL))
    CARTAVION_FAKE_NOT_USED(GetFlag(EAdditionalFlags, VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(FindSuggestions(BSTR, VARIANT_BOOL, VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_MinimalCharactersForSuggestions(LONG))
    CARTAVION_FAKE_NOT_USED(get_MinimalCharactersForSuggestions(LONG*))
    CARTAVION_FAKE_NOT_USED(FindCoordinatesBySingleString(BSTR, ECoordFormat, VARIANT*))
};

// Records every progress event: the counts and the IDs of the block's slots.
class ProgressSink : public ComObject<ProgressSink, IAMGeocodingProgressEvent> {
public:
    // Copies the IDs as texts, so an event stays readable after the caller has released its block.
    struct Event {
        LONG treated;
        LONG geocoded;
        std::vector<std::u16string> ids;
    };
    HRESULT OnNotifyProgress(LONG treated, LONG geocoded, VARIANT data,
                             VARIANT_BOOL* proceed) override {
        Event event{treated, geocoded, {}};
        // Reads slots 0 to geocoded - 1 of a one-dimensional array. If the data is not an array of
        // variants the IDs stay empty, whatever the count: geocoded = 3 with an empty variant
        // records 3 and no IDs.
        for (LONG i = 0; i < geocoded && data.vt == (VT_ARRAY | VT_VARIANT); ++i) {
            VARIANT id;
            VariantInit(&id);
            (void)SafeArrayGetElement(data.parray, &i, &id);
            // Converting to text lets numeric and text IDs be compared alike: the number 17 is
            // recorded as "17". An ID that cannot be converted leaves this variant empty and is
            // recorded as "?", so the list still has one entry per slot.
            VARIANT text;
            VariantInit(&text);
            (void)VariantChangeType(&text, &id, 0, VT_BSTR);
            event.ids.push_back(text.vt == VT_BSTR ? Text(text.bstrVal) : u"?");
            // Both variants own their contents and are declared anew in each turn, so they must be
            // released here.
            VariantClear(&text);
            VariantClear(&id);
        }
        events.push_back(std::move(event));
        // Compared after the event was added, so the count starts at 1: with stopAt = 2 only the
        // second event answers. The default 0 never matches, and at other events *proceed keeps
        // the value the caller gave it.
        if (stopAt == static_cast<int>(events.size())) {
            *proceed = 1;
        }
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    std::vector<Event> events;
    int stopAt = 0; // the event (from 1) whose answer stops the run
};

// Records every user request; refuses when told, and runs `inside` within the event.
class UserRequestSink : public ComObject<UserRequestSink, IAMGeocodingUserRequestEvent> {
public:
    // Holds the texts as they were when the event arrived; changes made later by `inside` do not
    // show here.
    struct Request {
        std::u16string id;
        std::u16string postalCode;
        std::u16string street;
        bool first;
        bool last;
    };
    HRESULT OnUserRequest(VARIANT id, BSTR*, BSTR* postalCode, BSTR*, BSTR*, BSTR* street, VARIANT*,
                          VARIANT_BOOL first, VARIANT_BOOL last,
                          VARIANT_BOOL* refuseRespond) override {
        // The ID is recorded as text by the same rule as in ProgressSink, with "?" for one that
        // cannot be converted.
        VARIANT text;
        VariantInit(&text);
        (void)VariantChangeType(&text, &id, 0, VT_BSTR);
        requests.push_back({text.vt == VT_BSTR ? Text(text.bstrVal) : u"?", Text(*postalCode),
                            Text(*street), first != VARIANT_FALSE, last != VARIANT_FALSE});
        VariantClear(&text);
        *refuseRespond = refuse ? VARIANT_TRUE : VARIANT_FALSE;
        // Runs last, when the request is recorded and the refusal is set, so the callback can
        // already read requests.back(). Changing `refuse` in it takes effect from the next event
        // on. An exception it throws passes out of the event.
        if (inside) {
            inside(id);
        }
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    std::vector<Request> requests;
    bool refuse = false;
    // Empty by default, which skips the call. The ID belongs to the event and must be copied if it
    // is needed after the callback returns.
    std::function<void(const VARIANT& id)> inside;
};

} // namespace addressmonitor::geofakes
