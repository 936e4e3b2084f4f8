/*
 * Turns address search hits into town records and reduces them to the list the text search
 * delivers. ConvertResult translates a single hit. ConvertResults runs it over the whole list into
 * one array, then walks that array again to merge repeats, filter, group by street and complete
 * postcodes. This second pass looks ahead and back into the array, so it works on copies and
 * leaves the array unchanged. Records that contradict an exact postcode wait in a second list,
 * used only when the first stays empty. Cancellation is checked on entry and before each
 * conversion, not during the second pass.
 */
#include "kernel/layers/builtin/TownConversion.h"

#include "common/coord/TransformFailure.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/base/CaseFold.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace builtinlayers {

namespace {

// Bit 15 is the sign bit of the 16-bit flags, so a record carrying it has a negative m_flags. Test
// it with a mask against zero, as Disagrees does, and not with a greater-than comparison.
constexpr int16_t kPostcodeRecord = static_cast<int16_t>(0x8000);

// Only a to z are raised. Other letters pass unchanged, so ü and Ü still differ afterwards.
std::u16string Upper(std::u16string_view text) {
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char16_t c) {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    });
    return out;
}

// Reads the fields of a hit, remembering the last failing code.
class HitReader {
public:
    // Keeps a reference, so the hit must outlive the reader.
    explicit HitReader(const LocatingHit& hit) : m_hit(hit) {}
    std::u16string Text(const char* key) {
        std::string value;
        Note(m_hit.GetText(key, value));
        return platform::base::Utf8ToUtf16(value);
    }
    int32_t Long(const char* key) {
        int32_t value = 0;
        Note(m_hit.GetLong(key, value));
        return value;
    }
    int32_t Code() const noexcept { return m_code; }

private:
    // A later failure replaces an earlier one and a success never resets the code, so one look at
    // Code() after the last read covers all reads.
    void Note(int32_t code) {
        if (code != 0) {
            m_code = code;
        }
    }
    const LocatingHit& m_hit;
    int32_t m_code = 0;
};

// The point in map units; false (with why in the context's failure text) when the transform
// cannot convert it.
bool ToMercator(ITransform& transform, int32_t x, int32_t y, const ConversionContext& context,
                POINT& p) {
    // The point is converted in place, so p has lost its former value even when the conversion
    // fails.
    p = POINT{x, y};
    const HRESULT converted = transform.Trans(cfGEODECIMAL, cfMERCATOR, &p, 1);
    if (FAILED(converted)) {
        if (context.failure != nullptr) {
            *context.failure = u"the hits cannot be placed on the map: " +
                               coord::TransformFailureReason(converted);
        }
        return false;
    }
    return true;
}

// Equal texts are enough when there is a postcode. Without one, two places of the same name would
// look identical, so the administrative point has to match as well. Result kind and street point
// are not compared.
bool SameHit(const TownRecord& a, const TownRecord& b) {
    if (a.m_countryCode != b.m_countryCode || a.m_postcode.View() != b.m_postcode.View() ||
        a.m_town.View() != b.m_town.View() || a.m_district.View() != b.m_district.View() ||
        a.m_street.View() != b.m_street.View() ||
        a.m_houseNumber.View() != b.m_houseNumber.View()) {
        return false;
    }
    return !a.m_postcode.View().empty() ||
           (a.m_adminPoint.x == b.m_adminPoint.x && a.m_adminPoint.y == b.m_adminPoint.y);
}

// Looks for a dot and not an asterisk because ConvertResult has already replaced one by the other.
bool HasWildcard(std::u16string_view postcode) {
    return postcode.find(u'.') != std::u16string_view::npos;
}

// The postcode the user typed without its country prefix ("D-80331" gives "80331").
std::u16string PostcodeOfInput(const std::u16string& typed, bool& withCountry) {
    const size_t dash = typed.find(u'-');
    withCountry = dash != std::u16string::npos;
    return withCountry ? typed.substr(dash + 1) : typed;
}

// A typed postcode agrees when the record's postcode begins with it, or equals it after a leading
// zero: 803 agrees with 80331, and 1067 with 01067. A record without a postcode disagrees with
// whatever was typed, unless flag 0x8000 exempts it. When nothing was typed, nothing disagrees.
bool Disagrees(const TownRecord& record, const std::u16string& postcode, bool withCountry) {
    if (postcode.empty()) {
        return false;
    }
    const std::u16string_view own = record.m_postcode.View();
    const bool startsWith = own.substr(0, postcode.size()) == postcode;
    const bool zeroPrefixed = !own.empty() && own[0] == u'0' && own.substr(1) == postcode;
    const bool exactWithCountry = withCountry && own == postcode;
    return !startsWith && !zeroPrefixed && !exactWithCountry &&
           (record.m_flags & kPostcodeRecord) == 0;
}

// Whether a record continues the street group of the one before it.
bool SameStreetGroup(const TownRecord& before, const TownRecord& record) {
    // Postcode and house number are not compared, so the numbers of one street stay in one group.
    // Only neighbours are compared, so a street that comes back after another one starts a new
    // group.
    return before.m_adminPoint.x == record.m_adminPoint.x &&
           before.m_adminPoint.y == record.m_adminPoint.y &&
           before.m_street.View() == record.m_street.View() &&
           before.m_streetPoint.x == record.m_streetPoint.x &&
           before.m_streetPoint.y == record.m_streetPoint.y;
}

} // namespace

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const auto trim = [](std::u16string_view t) {
        const size_t first = t.find_first_not_of(u' ');
        // A text of nothing but spaces trims to empty and so equals an empty one. Without this
        // exit substr would be called with npos and throw.
        if (first == std::u16string_view::npos) {
            return std::u16string_view();
        }
        return t.substr(first, t.find_last_not_of(u' ') - first + 1);
    };
    return platform::base::FoldCase(trim(a)) == platform::base::FoldCase(trim(b));
}

int32_t ConvertResult(TownRecord& record, const LocatingHit& hit, ITransform& transform,
                      const ConversionContext& context, bool* skipped) {
    // Checked before a field is touched, so a call that is already cancelled leaves the record as
    // it was.
    if (context.cancelled != nullptr && context.cancelled->load()) {
        return -1;
    }
    HitReader read(hit);
    record.m_town.Set(read.Text("City"));
    record.m_district.Set(read.Text("City2"));
    std::u16string postcode = read.Text("PostalCode");
    // Has to be looked up before the replacement below, which removes the asterisks.
    const bool wildcard = postcode.find(u'*') != std::u16string::npos;
    std::replace(postcode.begin(), postcode.end(), u'*', u'.');
    record.m_postcode.Set(postcode);
    record.m_postcodeCopy.Set(postcode);
    record.m_street.Set(read.Text("Street"));
    record.m_houseNumber.Set(read.Text("HouseNr"));
    POINT reference{};
    // The first point that fails ends the conversion, and kUnplacedHit then takes precedence over
    // a field code noted earlier. The texts are already set by then, so the record is left half
    // filled.
    if (!ToMercator(transform, read.Long("CoordX"), read.Long("CoordY"), context, reference) ||
        !ToMercator(transform, read.Long("AdminX"), read.Long("AdminY"), context,
                    record.m_adminPoint) ||
        !ToMercator(transform, read.Long("StreetX"), read.Long("StreetY"), context,
                    record.m_streetPoint)) {
        return kUnplacedHit;
    }
    record.m_x = reference.x;
    record.m_y = reference.y;
    // Packs bits 8 to 23 of both coordinates into one value, x in the upper half and y in the
    // lower: x 0x123400 and y 0x056700 give 0x12340567. The mask on y keeps the sign bits of a
    // negative y out of the x half; for x the shift drops them.
    record.m_valueC =
        static_cast<int32_t>((static_cast<uint32_t>(record.m_adminPoint.x >> 8) << 16) |
                             (static_cast<uint32_t>(record.m_adminPoint.y >> 8) & 0xFFFF));
    record.m_resultKind = read.Long("DetailLevel");
    record.m_valueB = static_cast<uint8_t>(read.Long("Population"));
    record.m_objectType = static_cast<uint8_t>(read.Long("Level"));
    // The State text decides first. The Country field is read, in the column the context names,
    // only when State gives no code.
    uint16_t country = geoquery::CountryCodeOfText(read.Text("State"), 3);
    if (country == 0) {
        country = geoquery::CountryCodeOfText(read.Text("Country"), context.countryColumn);
    }
    record.m_countryCode = country;
    const int64_t high = read.Long("IDHigh");
    // Going through unsigned keeps a low half with its top bit set from spreading ones into the
    // high half: IDHigh 1 and IDLow -1 give 0x1FFFFFFFF.
    const int64_t low = static_cast<uint32_t>(read.Long("IDLow"));
    record.m_handle =
        static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | static_cast<uint64_t>(low));
    record.m_category = 3;
    record.m_valueA = 0;
    // The flags are gathered in 32 bits and narrowed at the end. For example, result kind 9 with a
    // house number side and structure 1 gives 0x6000, 0x40 and 0x0180, together 0x61C0.
    int32_t flags = record.m_resultKind == 13 ? 0x8000 : 0;
    flags |= read.Long("HouseNr.Side") != 0 ? 0x6000 : 0x4000;
    const int32_t structure = read.Long("HouseNr.Structure");
    flags |= structure == 1 ? 0x40 : (structure == 2 ? 0x20 : 0);
    // Flag 0x0001 also keeps the record from opening a street group in ConvertResults.
    if (wildcard || record.m_resultKind == 3 || record.m_resultKind == 6 ||
        record.m_resultKind == 7) {
        flags |= 0x0001;
    }
    if (record.m_resultKind == 9) {
        flags |= 0x0180;
    }
    record.m_flags = static_cast<int16_t>(flags);
    record.m_segments.clear();
    // This field is read only for callers that pass the flag, so only for them can its read error
    // become the result.
    if (skipped != nullptr) {
        const int32_t artificial = read.Long("ArtificialTownCharacterization");
        *skipped = artificial == 1 && (record.m_resultKind == 3 || record.m_resultKind == 4);
    }
    return read.Code();
}

int32_t ConvertResults(const LocatingResultList& hits, int32_t count,
                       const LocatingInputAddress& input, bool asteriskRetry,
                       const ConversionContext& context, std::vector<TownRecord>& primary,
                       std::vector<TownRecord>* matching) {
    if (context.cancelled != nullptr && context.cancelled->load()) {
        return -1;
    }
    ComPtr<ITransform> transform;
    std::u16string failure;
    if (FAILED(coord::CreateTransform(IID_ITransform, transform.PutVoid(), &failure))) {
        if (context.failure != nullptr) {
            *context.failure = u"the hits cannot be placed on the map: " + failure;
        }
        return -1;
    }
    // A negative count is taken as no hits.
    const auto total = static_cast<size_t>(std::max(count, 0));
    // Every hit converted once; the look-ahead and the postcode completion read these. A hit
    // whose fields cannot all be read ends the conversion with its code before any record is
    // handed out: the text search then fails as a whole, so no partial list would reach anyone.
    std::vector<TownRecord> converted(total);
    std::vector<bool> skippedHits(total, false);
    for (size_t i = 0; i < total; ++i) {
        const LocatingHit* hit = hits.Hit(i);
        if (hit == nullptr) {
            continue;
        }
        // A vector of bool has no elements whose address could be passed as bool*, so the answer
        // goes through a local.
        bool skipped = false;
        const int32_t code = ConvertResult(converted[i], *hit, *transform, context, &skipped);
        if (code != 0) {
            return code;
        }
        skippedHits[i] = skipped;
        converted[i].m_countryTable = context.countryTable;
    }

    std::vector<TownRecord> secondary;
    primary.reserve(primary.size() + total);
    // Best match reduces the list to one record when the hits are a single town and its districts.
    // It needs one record with neither district nor street; a different town name, a street or a
    // second such record settles the matter against it. A town followed by two of its districts is
    // reduced to the town. The check sits before the filters below, so it also judges records that
    // they drop.
    const bool bestMatch = (context.parsedOptions & 0x30) != 0;
    bool bestDecided = false;
    bool reducible = false;
    std::u16string firstTown;
    bool haveFirstTown = false;
    TownRecord best;
    bool haveBest = false;

    std::u16string exact;
    bool withCountry = false;
    if (context.exactPostcode) {
        // The cut to ten characters comes before the country prefix is removed, so the prefix
        // counts towards the ten.
        exact = PostcodeOfInput(
            platform::base::Utf8ToUtf16(input.GetField("PostalCode")).substr(0, 10), withCountry);
    }

    // The seven texts the engine was given, for the address match.
    std::array<std::u16string, 7> inputs;
    // The order is fixed: the condition below reaches postcode, town and district as entries 2, 3
    // and 4, and the match helper receives the texts by position.
    static constexpr std::array<const char*, 7> kInputKeys = {
        "Country", "State", "PostalCode", "City", "City2", "Street", "HouseNr"};
    for (size_t k = 0; k < inputs.size(); ++k) {
        inputs[k] = platform::base::Utf8ToUtf16(input.GetField(kInputKeys[k]));
    }
    const bool matchable = matching != nullptr && context.helpers.match && !inputs[2].empty() &&
                           (!inputs[3].empty() || !inputs[4].empty());
    const bool fillSegments =
        (context.queryAttributes & tqaFILLSEGMENTIDS) != 0 && context.helpers.loadSegments;
    // Runs before the record is copied further, so matching, best and streetRecord carry the
    // handles too. When loading fails, the record keeps its empty list.
    const auto withSegments = [&](TownRecord& record) {
        if (fillSegments) {
            std::vector<std::pair<int32_t, int32_t>> handles;
            if (context.helpers.loadSegments(record.m_streetPoint, record.m_countryCode, handles)) {
                record.m_segments = std::move(handles);
            }
        }
    };

    // Street groups: consecutive records of one administrative point, street and street point.
    // When the asked house number is missing from a group, the group's street is offered as a
    // record of its own (flag 0x0001, at the street point, without house number).
    const std::u16string askedNumber = platform::base::Utf8ToUtf16(input.GetField("HouseNr"));
    bool hasPrevious = false;
    TownRecord previousKey;
    TownRecord streetRecord;
    bool groupOpen = false;
    bool missing = false;

    // Runs of identical hits: one hit represents each, the others are passed over.
    size_t runEnd = 0;
    std::vector<bool> passOver(total, false);
    for (size_t i = 0; i < total; ++i) {
        if (skippedHits[i] || passOver[i]) {
            continue;
        }
        // At the start of a run, look ahead to its end and pick the hit that stands for it. The
        // first one stands unless a later hit that is not skipped has result kind 3 and no street.
        // With kinds 4, 3, 3 the second is chosen, and the third no longer differs from it in
        // kind.
        if (i >= runEnd) {
            const TownRecord& representative = converted[i];
            size_t chosen = i;
            size_t j = i + 1;
            while (j < total && SameHit(representative, converted[j])) {
                const TownRecord& next = converted[j];
                if (!skippedHits[j] && next.m_street.View().empty() && next.m_resultKind == 3 &&
                    next.m_resultKind != converted[chosen].m_resultKind) {
                    chosen = j;
                }
                ++j;
            }
            runEnd = j;
            for (size_t k = i; k < j; ++k) {
                passOver[k] = k != chosen;
            }
            // The chosen hit comes later in the run. The loop reaches it with its passOver entry
            // clear and, as it lies below runEnd, does not scan the run again.
            if (chosen != i) {
                continue;
            }
        }
        // A copy, because the postcode completion changes the record while later rounds still read
        // the array as converted.
        TownRecord record = converted[i];
        withSegments(record);
        // Judged by the hit's own postcode, before a wildcard in it is completed.
        const bool disagrees = context.exactPostcode && Disagrees(record, exact, withCountry);

        if (bestMatch && !bestDecided) {
            if (!haveFirstTown) {
                firstTown = record.m_town.View();
                haveFirstTown = true;
            }
            if (record.m_town.View() != firstTown || !record.m_street.View().empty()) {
                bestDecided = true;
                reducible = false;
            } else if (!haveBest) {
                if (record.m_district.View().empty()) {
                    best = record;
                    haveBest = true;
                    reducible = true;
                }
            } else if (record.m_district.View().empty()) {
                // A second record of the town without a district leaves no single one to reduce
                // to.
                bestDecided = true;
                reducible = false;
            }
        }

        if (asteriskRetry) {
            // The typed town must equal the district or occur somewhere in the town name, so
            // Frankfurt fits Frankfurt am Main. The street has to match as a whole.
            const bool townFits =
                EqualsIgnoringCase(record.m_district.View(), context.inputTown) ||
                Upper(record.m_town.View()).find(Upper(context.inputTown)) != std::u16string::npos;
            if (!townFits || !EqualsIgnoringCase(record.m_street.View(), context.inputStreet)) {
                continue;
            }
        }

        // The copy is taken before the postcode completion, so matching can hold postcodes that
        // still have wildcards.
        if (matchable && !record.m_district.View().empty() &&
            context.helpers.match(inputs, record)) {
            matching->push_back(record);
        }

        bool heldBack = false;
        const bool newGroup = !hasPrevious || !SameStreetGroup(previousKey, record);
        previousKey = record;
        hasPrevious = true;
        if (newGroup && !record.m_street.View().empty() && (record.m_flags & 0x0001) == 0) {
            // The group that just ended offers its street before the new group's records, which
            // keeps the street next to its own numbers in the list.
            if (groupOpen && missing) {
                primary.push_back(streetRecord);
            }
            streetRecord = record;
            streetRecord.m_flags = static_cast<int16_t>(streetRecord.m_flags | 0x0001);
            streetRecord.m_x = record.m_streetPoint.x;
            streetRecord.m_y = record.m_streetPoint.y;
            streetRecord.m_houseNumber.Set(u"");
            groupOpen = true;
            // Stays true until a record of the group has the asked number. Asked for 12, a group
            // with 10 and 14 offers its street; a group with 10 and 12 does not. When no number
            // was asked it is false from the start.
            missing = !askedNumber.empty() &&
                      !EqualsIgnoringCase(askedNumber, record.m_houseNumber.View());
            heldBack = !askedNumber.empty() && record.m_houseNumber.View().empty();
        } else if (!newGroup && groupOpen) {
            missing = missing && !EqualsIgnoringCase(askedNumber, record.m_houseNumber.View());
        }

        // Without its dots the postcode becomes a fragment that a candidate must contain anywhere:
        // 803.. gives 803, which fits 80331. A postcode of dots alone leaves an empty fragment,
        // which every candidate contains.
        if ((context.queryAttributes & tqaCOMPLETEPC) != 0 &&
            HasWildcard(record.m_postcode.View())) {
            std::u16string pattern(record.m_postcode.View());
            std::erase(pattern, u'.');
            const TownRecord* nearest = nullptr;
            double smallest = 2147483647.0;
            for (size_t k = 0; k < total; ++k) {
                const TownRecord& other = converted[k];
                const std::u16string_view otherPostcode = other.m_postcode.View();
                // A hit without a postcode completes nothing, not even at the same point: taking
                // its empty text would lose the part of the postcode that was known.
                if (k == i || otherPostcode.empty() || HasWildcard(otherPostcode)) {
                    continue;
                }
                // A hit at the same position is taken without comparing the fragment, and it ends
                // the search even if a nearer-looking candidate was noted before.
                if (other.m_x == record.m_x && other.m_y == record.m_y) {
                    nearest = &other;
                    break;
                }
                // The difference is formed in double, since subtracting two distant 32-bit
                // coordinates could overflow.
                const double distance = std::hypot(static_cast<double>(other.m_x) - record.m_x,
                                                   static_cast<double>(other.m_y) - record.m_y);
                if (otherPostcode.find(pattern) != std::u16string_view::npos &&
                    distance < smallest) {
                    smallest = distance;
                    nearest = &other;
                }
            }
            if (nearest != nullptr) {
                // Only m_postcode is completed; m_postcodeCopy keeps the text with its wildcards.
                record.m_postcode.Set(nearest->m_postcode.View());
            }
        }

        record.m_countryTable = context.countryTable;
        if (!heldBack) {
            (disagrees ? secondary : primary).push_back(record);
        }
    }
    // The last group still without the asked house number offers its street.
    if (groupOpen && missing) {
        streetRecord.m_countryTable = context.countryTable;
        primary.push_back(streetRecord);
    }
    // One agreeing record is enough to drop the disagreeing ones. The test looks at the whole
    // list, so records the caller had already put in primary count as well.
    if (primary.empty()) {
        primary = std::move(secondary);
    }
    secondary.clear();
    // Replaces the whole list, including street records added above. The record was copied before
    // the postcode completion.
    if (bestMatch && reducible && haveBest) {
        primary.assign(1, best);
    }
    return 0;
}

} // namespace builtinlayers
