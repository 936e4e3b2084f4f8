#include "kernel/geoquery/ExactMatch.h"

#include "kernel/geoquery/CountryTables.h"
#include "platform/base/CaseFold.h"

#include <initializer_list>

namespace geoquery {

namespace {

std::u16string U(const std::u16string& text) {
    return platform::base::FoldCase(text);
}

// The texts joined with one blank between each two (an empty last text leaves a blank at the
// end).
std::u16string J(std::initializer_list<std::u16string> texts) {
    std::u16string joined;
    bool first = true;
    for (const std::u16string& text : texts) {
        if (!first) {
            joined += u' ';
        }
        joined += text;
        first = false;
    }
    return joined;
}

} // namespace

bool IsExactMatch(const SentAddress& request, const CandidateAddress& candidate,
                  int32_t countryCodeType, bool streetMode) {
    const std::u16string country = CountryText(candidate.countryCode, countryCodeType);
    const std::u16string candidateTown = U(candidate.town);
    const std::u16string candidateTownPart = U(candidate.townPart);
    const std::u16string work =
        candidateTown.starts_with(U(request.town)) ? candidateTown : request.town;
    if ((work.empty() && request.townPart.empty()) || candidate.town.empty()) {
        return false;
    }
    if (!(request.country == country || request.state == country ||
          (request.country.empty() && request.state.empty()))) {
        return false;
    }
    const std::u16string upperWork = U(work);
    const std::u16string upperPart = U(request.townPart);
    const bool town = J({upperWork, upperPart}) == J({candidateTown, candidateTownPart}) ||
                      upperWork == J({candidateTown, candidateTownPart}) ||
                      upperWork == J({country, candidateTown, candidateTownPart}) ||
                      J({upperWork, upperPart}) == J({country, candidateTown, candidateTownPart}) ||
                      (streetMode && request.townPart.empty() &&
                       (upperWork == candidateTown || upperWork == J({country, candidateTown})));
    if (!town) {
        return false;
    }
    if (!request.postcode.empty() && request.postcode != U(candidate.postcode)) {
        return false;
    }
    if (!request.street.empty() && request.street != U(candidate.street) &&
        request.street != J({U(candidate.street), U(candidate.houseNumber)})) {
        return false;
    }
    if (!request.houseNumber.empty() && request.houseNumber != U(candidate.houseNumber)) {
        return false;
    }
    return true;
}

} // namespace geoquery
