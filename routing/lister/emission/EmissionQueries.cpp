/*
 * Answers the lister's emission queries, either from the result sets stored with a route or by
 * asking a calculator for a single vehicle or fuel. The bodies run inside Query, which turns
 * whatever they throw into error info and an HRESULT. A query on a route first finds it in the
 * lister's list and takes its RouteLock; one that needs calculators then opens an EmissionSession,
 * so the route's lock comes before the session's locks. Stored results are read only after the
 * alternative's error text was found empty. Apart from the two list queries, results leave as
 * IEmissionValues objects built by Answer.
 */
#include "routing/lister/emission/EmissionQueries.h"

#include "platform/com/ErrorInfo.h"
#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/emission/EmissionSetup.h"
#include "routing/lister/results/EmissionValuesObject.h"
#include "routing/lister/results/Route.h"

#include <string>

namespace rtg {

namespace {

// Names the source of failures that a query words itself; the others are reported with the lister
// object and kPrefix.
const ExtBSTR kSource(u"IRouteLister");
// The prefix of the failures the queries do not word themselves, as for every lister call.
const ExtBSTR kPrefix(u"ROUTELISTER");

// A failure the method words itself.
class QueryFailure {
public:
    QueryFailure(HRESULT code, std::u16string text) : m_code(code), m_text(std::move(text)) {}
    HRESULT Code() const noexcept { return m_code; }
    const std::u16string& Text() const noexcept { return m_text; }

private:
    HRESULT m_code;
    std::u16string m_text;
};

// Being noreturn lets QueriedVehicle end in this call without a return value. Query reports the
// text as it stands, whereas an RtgException also gets the name of the method added.
[[noreturn]] void Fail(const std::u16string& text, HRESULT code = E_FAIL) {
    throw QueryFailure(code, text);
}

// Going through one named interface settles which IUnknown is meant, even if the class inherits it
// along several paths.
IUnknown* Owner(CRouteLister& lister) {
    return static_cast<IRouteLister15*>(&lister);
}

// Runs body and keeps exceptions from crossing the COM boundary. A QueryFailure goes out with its
// own code and text, and an RtgException gets name as its location. Anything else becomes E_FAIL
// with an empty message and that location. A body may therefore throw at any point and rely on
// destructors to release its locks.
template <class Body>
HRESULT Query(CRouteLister& lister, const char16_t* name, Body&& body) noexcept {
    try {
        return body();
    } catch (const QueryFailure& failure) {
        return ReportErrorInfo(failure.Code(), IID_IRouteLister, kSource.Get(),
                               failure.Text().c_str());
    } catch (RtgException& e) {
        e.AddLocation(ExtBSTR(name));
        return e.Report(Owner(lister), IID_IRouteLister, kPrefix);
    } catch (...) {
        RtgException failure(E_FAIL, ExtBSTR());
        failure.AddLocation(ExtBSTR(name));
        return failure.Report(Owner(lister), IID_IRouteLister, kPrefix);
    }
}

// The host's pointer is looked up in the lister's list and not simply cast, so a route that this
// lister does not hold is refused before its members are touched.
CRoute& Found(CRouteLister& lister, IRoute* route) {
    CRoute* found = lister.FindRouteInList(route);
    if (found == nullptr) {
        throw QueryFailure(E_FAIL, u"IRouteLister.FindRouteInList: Unknown Route object");
    }
    return *found;
}

// Has to run before Alternative(altRoute), which takes the index as it comes. The failure is an
// RtgException so that the host sees E_INVALIDARG together with the method's name.
void CheckAlternative(int32_t altRoute) {
    if (altRoute < 0 || altRoute >= kAlternatives) {
        throw RtgException(E_INVALIDARG, ExtBSTR(u"Invalid alternative route index"));
    }
}

// A run that fails part way leaves result sets that already carry a type and look filled. The text
// EmissionStep stored is what tells them from real results, so callers check it before they read a
// set, with the route's lock held.
void CheckEmissionError(CRoute& route, int32_t altRoute) {
    const ExtBSTR& error = route.Alternative(altRoute).EmissionError;
    if (error.Length() > 0) {
        throw RtgException(E_FAIL, error);
    }
}

// The object is created for this one answer; the reference handed out through QueryInterface
// belongs to the caller, who has to release it.
HRESULT Answer(int32_t version, const emissions::EmissionValues& record, IEmissionValues** values) {
    auto object = MakeComObject<CEmissionValues>(version, FillEmissionValues(record));
    return object->QueryInterface(IID_IEmissionValues, reinterpret_cast<void**>(values));
}

// The vehicle of section (1 .. stations - 1; 0 for the route's general vehicle).
emissions::Vehicle SectionVehicle(CRoute& route, int16_t section) {
    return ToTollVehicle(route.m_Sections.Find(section, false, false).Vehicle);
}

// The vehicle of a section for the query name: a section without options of its own is a
// failure with "<name>: Section not found". The lookup's own answer for it is the code 1,
// which would reach the host as S_FALSE with no result.
emissions::Vehicle QueriedVehicle(CRoute& route, int16_t section, const std::u16string& name) {
    try {
        return SectionVehicle(route, section);
    } catch (...) {
        // Whatever the lookup or the conversion threw ends here, so the original reason is not
        // passed on.
        Fail(name + u": Section not found");
    }
}

// Prepares the calculators for version (restoring the lister's own version).
bool PrepareFor(EmissionSession& session, CRouteLister& lister, int32_t version) {
    ListerEmissionState& state = lister.EmissionState();
    const int32_t own = state.version;
    state.version = version;
    const bool prepared = session.InitEmissionCalc();
    state.version = own;
    return prepared;
}

} // namespace

HRESULT GetTotalEmissions(CRouteLister& lister, IRoute* route, int32_t altRoute, VARIANT* list) {
    RTG_LISTER_LOG("GetTotalEmissions BEGIN");
    // A missing output pointer is answered before Query starts, so this case sets no error info.
    // The other queries do the same.
    if (list == nullptr) {
        return E_POINTER;
    }
    return Query(lister, u"GetTotalEmissions", [&]() -> HRESULT {
        CRoute& found = Found(lister, route);
        CheckAlternative(altRoute);
        const RouteLock lock(found.m_Lock, found.m_InUse);
        CheckEmissionError(found, altRoute);
        const auto& sets = found.Alternative(altRoute).Emissions;
        // The first filled set wins and a type of 0 marks an unused one. With sets 0 and 2 filled,
        // set 0 is answered; the query by version is the way to reach set 2.
        for (size_t set = 0; set < sets.size(); ++set) {
            if (sets[set].Type() >= 1) {
                return found.GetTotalEmissions(list, altRoute, static_cast<int32_t>(set));
            }
        }
        // No list to answer: the caller's value is ours to release, and it is left empty.
        VariantClear(list);
        // Returned, not thrown, because this failure names IRoute as its source and not
        // IRouteLister.
        return ReportErrorInfo(E_FAIL, IID_IRoute, u"IRoute",
                               u"IRoute.GetTotalEmissions: No emissions calculated");
    });
}

HRESULT GetVehicleEmissions(CRouteLister& lister, IRoute* route, int16_t section, VARIANT* list) {
    RTG_LISTER_LOG("GetVehicleEmissions BEGIN");
    if (list == nullptr) {
        return E_POINTER;
    }
    return Query(lister, u"GetVehicleEmissions", [&]() -> HRESULT {
        CRoute& found = Found(lister, route);
        const RouteLock lock(found.m_Lock, found.m_InUse);
        EmissionSession session(lister);
        // Drops the calculators on every way out, a throw included. It is declared after the
        // session and so destroyed before it, which means the slots are emptied while the session
        // still holds the state's lock. GetVehicleEmissionsByVersion has no such step and leaves
        // its calculators for the next preparation to reuse or drop.
        struct Clear {
            CRouteLister& lister;
            ~Clear() { lister.EmissionState().ClearCalculators(); }
        } clear{lister};
        // The preparation stands last, so nothing is loaded for a route without emission
        // calculation or a lister set to another version. Only exactly eve31 passes, as the list
        // below is made from an EmissionValues3_1 record.
        if (!found.m_General.UseEmissionCalculation || lister.EmissionState().version != eve31 ||
            !session.InitEmissionCalc()) {
            Fail(u"IRouteLister.GetVehicleEmissions: Failed to prepare emission calculation "
                 u"(may be wrong version)");
        }
        const emissions::Vehicle vehicle =
            QueriedVehicle(found, section, u"IRouteLister.GetVehicleEmissions");
        EmissionCalculatorFactory& factory = *CurrentEmissionCalculatorFactory();
        std::string message;
        if (!factory.CheckVehicle(vehicle, message)) {
            Fail(u"IRouteLister.GetVehicleEmissions: Invalid vehicle options: " +
                 std::u16string(ExtBSTR(message.c_str()).Get()));
        }
        emissions::EmissionValues3_1 values;
        if (!factory.VehicleEmissions(*lister.EmissionState().hbefa, vehicle, values)) {
            Fail(u"IRouteLister.GetVehicleEmissions: Failed to get emissions for vehicle");
        }
        const HRESULT hr = CRoute::EmissionValuesArray(list, values);
        if (FAILED(hr)) {
            // Passes on the code of the array call in place of the default E_FAIL.
            Fail(u"IRouteLister.GetVehicleEmissions: No memory for result", hr);
        }
        return S_OK;
    });
}

HRESULT GetTotalEmissionsByVersion(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                   int32_t version, IEmissionValues** values) {
    RTG_LISTER_LOG("GetTotalEmissionsByVersion BEGIN");
    if (values == nullptr) {
        return E_POINTER;
    }
    *values = nullptr;
    return Query(lister, u"GetTotalEmissionsByVersion", [&]() -> HRESULT {
        CRoute& found = Found(lister, route);
        CheckAlternative(altRoute);
        const RouteLock lock(found.m_Lock, found.m_InUse);
        CheckEmissionError(found, altRoute);
        const int32_t type = EmissionVersionToValuesType(version);
        // An unknown version also maps to set 0, so the index alone proves nothing and the type
        // has to agree. eve21 and eve31 share set 0 as well: after a calculation with eve21 its
        // type is 1, and a query for eve31, which expects 2, is refused.
        auto& set = found.Alternative(altRoute).Emissions[EmissionResultSetForVersion(version)];
        if (type == 0 || set.Type() != type || set.GetTotalValues() == nullptr) {
            Fail(u"IRouteLister.GetTotalEmissionsByVersion: No emissions of this version "
                 u"calculated");
        }
        return Answer(version, *set.GetTotalValues(), values);
    });
}

HRESULT GetSectionEmissionsByVersion(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                     int16_t section, int32_t version, IEmissionValues** values) {
    RTG_LISTER_LOG("GetSectionEmissionsByVersion BEGIN");
    if (values == nullptr) {
        return E_POINTER;
    }
    *values = nullptr;
    return Query(lister, u"GetSectionEmissionsByVersion", [&]() -> HRESULT {
        CRoute& found = Found(lister, route);
        CheckAlternative(altRoute);
        const RouteLock lock(found.m_Lock, found.m_InUse);
        CheckEmissionError(found, altRoute);
        const int32_t type = EmissionVersionToValuesType(version);
        auto& set = found.Alternative(altRoute).Emissions[EmissionResultSetForVersion(version)];
        if (type == 0 || set.Type() != type) {
            Fail(u"IRouteLister.GetSectionEmissionsByVersion: No emissions of this version "
                 u"calculated");
        }
        // Stations are counted from 0, so a route with three stations accepts sections 0 to 2.
        if (section < 0 || section >= set.StationCount()) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"Invalid section index"));
        }
        // Works on a copy of the same type, because Subtract changes its record and the stored
        // station values have to stay as they are for later queries.
        std::unique_ptr<emissions::EmissionValues> record = emissions::EmissionValues::Create(type);
        record->CopyFrom(*set.GetStationValues(section));
        // Station values are running totals, so a section is the difference of two neighbours:
        // with 10, 25 and 45 at stations 1, 2 and 3, section 3 gives 45 - 25 = 20. Sections 0 and
        // 1 are answered with their station's value as it stands.
        if (section > 1) {
            record->Subtract(*set.GetStationValues(section - 1));
        }
        return Answer(version, *record, values);
    });
}

HRESULT GetVehicleEmissionsByVersion(CRouteLister& lister, IRoute* route, int16_t section,
                                     int32_t version, IEmissionValues** values) {
    RTG_LISTER_LOG("GetVehicleEmissionsByVersion BEGIN");
    if (values == nullptr) {
        return E_POINTER;
    }
    *values = nullptr;
    return Query(lister, u"GetVehicleEmissionsByVersion", [&]() -> HRESULT {
        CRoute& found = Found(lister, route);
        const RouteLock lock(found.m_Lock, found.m_InUse);
        EmissionSession session(lister);
        // The route's own option is asked first, so a route without emission calculation does not
        // cause calculators to be loaded.
        if (!found.m_General.UseEmissionCalculation || !PrepareFor(session, lister, version)) {
            Fail(u"IRouteLister.GetVehicleEmissionsByVersion: Emission calculation not activated");
        }
        EmissionCalculatorFactory& factory = *CurrentEmissionCalculatorFactory();
        ListerEmissionState& state = lister.EmissionState();
        const std::u16string failed =
            u"IRouteLister.GetVehicleEmissionsByVersion: Failed to get emissions for vehicle";
        const std::u16string name = u"IRouteLister.GetVehicleEmissionsByVersion";
        if (version == eve31) {
            const emissions::Vehicle vehicle = QueriedVehicle(found, section, name);
            std::string message;
            if (!factory.CheckVehicle(vehicle, message)) {
                Fail(u"IRouteLister.GetVehicleEmissionsByVersion: Invalid vehicle options: " +
                     std::u16string(ExtBSTR(message.c_str()).Get()));
            }
            emissions::EmissionValues3_1 record;
            if (!state.hbefa || !factory.VehicleEmissions(*state.hbefa, vehicle, record)) {
                Fail(failed);
            }
            return Answer(1, record, values);
        }
        // The versions are compared for equality, so a combination of several is refused. The fc31
        // variants use the same calculator as their plain versions, since factors depend only on
        // the fuel and its bio share.
        emissions::EmissionCalculator* cen = nullptr;
        if (version == eveCEN2011 || version == eveCEN2011fc31) {
            cen = state.cen2011.get();
        } else if (version == eveCEN2012 || version == eveCEN2012fc31) {
            cen = state.cen2012.get();
        } else {
            // eve21 ends here too: its calculator can be prepared, but there is no answer for a
            // single vehicle.
            Fail(u"IRouteLister.GetVehicleEmissionsByVersion: No vehicle-related emissions "
                 u"available for this version");
        }
        const emissions::Vehicle vehicle = QueriedVehicle(found, section, name);
        emissions::EmissionValuesCEN record(EmissionVersionToValuesType(version));
        // Only the fuel type and the bio share of the vehicle are used, so the CheckVehicle step
        // of the eve31 branch has no counterpart here.
        if (cen == nullptr ||
            !factory.Factors(*cen, vehicle.fuelType, vehicle.bioFuelRatio, record)) {
            Fail(failed);
        }
        return Answer(version, record, values);
    });
}

HRESULT GetCENEmissionsFactors(CRouteLister& lister, int32_t fuelType, int16_t bioRatio,
                               IEmissionValues** factors) {
    RTG_LISTER_LOG("GetCENEmissionsFactors BEGIN");
    // The pointer check and the wording of failures are left to the general query, so a host that
    // calls this method reads error texts naming GetEmissionsFactorsByVersion.
    return GetEmissionsFactorsByVersion(lister, eveCEN2011, fuelType, bioRatio, factors);
}

HRESULT GetEmissionsFactorsByVersion(CRouteLister& lister, int32_t version, int32_t fuelType,
                                     int16_t bioRatio, IEmissionValues** factors) {
    RTG_LISTER_LOG("GetEmissionsFactorsByVersion BEGIN");
    if (factors == nullptr) {
        return E_POINTER;
    }
    *factors = nullptr;
    return Query(lister, u"GetEmissionsFactorsByVersion", [&]() -> HRESULT {
        // Only the four CEN versions have factors; any other would ask a calculator that the
        // preparation never made.
        if (version != eveCEN2011 && version != eveCEN2011fc31 && version != eveCEN2012 &&
            version != eveCEN2012fc31) {
            Fail(u"IRouteLister.GetEmissionsFactorsByVersion: Invalid emission calculation "
                 u"version");
        }
        // No route is involved, so the session's locks are the only ones taken.
        EmissionSession session(lister);
        if (!PrepareFor(session, lister, version)) {
            Fail(u"IRouteLister.GetEmissionsFactorsByVersion: Emission calculation not "
                 u"activated");
        }
        ListerEmissionState& state = lister.EmissionState();
        // The check above let only the four CEN versions through, so a version without a 2011 bit
        // must be one of the two for 2012.
        emissions::EmissionCalculator* cen =
            (version & kCen2011Bits) != 0 ? state.cen2011.get() : state.cen2012.get();
        // Plain and fc31 versions of the same year share a record type: 3 for 2011, 4 for 2012.
        emissions::EmissionValuesCEN record(EmissionVersionToValuesType(version));
        if (cen == nullptr ||
            !CurrentEmissionCalculatorFactory()->Factors(*cen, fuelType, bioRatio, record)) {
            Fail(u"IRouteLister.GetEmissionsFactorsByVersion: Failed to get emission factors");
        }
        return Answer(version, record, factors);
    });
}

} // namespace rtg
