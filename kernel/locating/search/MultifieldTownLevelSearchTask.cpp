/*
 * Finds towns by name and postcode together, given in separate fields or as words of one field. A
 * town search and a postcode search are combined in one of two modes: in union mode the postcode
 * hits enter the town search as extra hits before it runs; otherwise the town search runs first
 * and its hits are judged against the postcode. The members are made late: CopyFrom and
 * SetParameters store what they get, and SetUpMembers replays the copy, then the parameters.
 * Helpers that use m_members without a test must run after SetUpMembers.
 */
#include "kernel/locating/search/MultifieldTownLevelSearchTask.h"

#include <cstring>
#include <set>
#include <utility>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr size_t kShortPostcodeBytes = 3;
constexpr int16_t kMemberIndent = 3;
constexpr int32_t kTownSwapAndSplitMode = 128;
constexpr int32_t kTownCombinationMode = 1;

// Replaces the whole content of the target; nothing of it is kept. The new set is built completely
// before the swap, so the source and the target may be the same set.
void Copy(const IndexHitSet& from, IndexHitSet& to) {
    IndexHitSet copy;
    for (const IndexHit& hit : from) {
        copy.Insert(hit);
    }
    to.Swap(copy);
}

} // namespace

// True for a word with a digit or with fewer than three bytes: "NW" and "SW1" pass, "Ulm" does
// not, and an empty word passes. The length is in bytes, so "Aö", three bytes in UTF-8, fails
// although it has two characters.
bool LooksLikePostcode(const Utf8String& word) {
    return std::strlen(word.CStr()) < kShortPostcodeBytes ||
           std::strpbrk(word.CStr(), "0123456789") != nullptr;
}

// Tries the entry itself first, then follows its alternative handles until a town of the set is
// met. The walk ends at handle 0 or at a handle seen before: a chain 7, 12, 7 stops at the second
// 7 instead of running forever. The iterator returned points into towns, so that set must outlive
// it unchanged.
IndexHitSet::const_iterator FindTownOfEntry(const IndexHitSet& towns, uint32_t handle,
                                            SetCombinerTask& combiner) {
    std::set<uint32_t> seen;
    for (; handle != 0 && seen.insert(handle).second; handle = combiner.AlternativeHandle(handle)) {
        const auto town = towns.Find(Candidate::kEntryKind, handle);
        if (town != towns.end()) {
            return town;
        }
    }
    return towns.end();
}

// Emptiness depends on the field's mode, so each flag is read right after its mode is set. The
// field is left in name mode, the state in which the member searches later receive it.
TownLevelInput::TownLevelInput(CTownField town) : field(std::move(town)) {
    field.SetMode(CTownField::kModePostcode);
    postcodeGiven = !field.IsEmpty();
    field.SetMode(CTownField::kModeName);
    townEmpty = field.IsEmpty();
}

TownLevelInput::TownLevelInput(CTownField town, const CPostcodeField& postcode)
    : field(std::move(town)) {
    // The postcode must be in the field before the flags are read, or postcodeGiven would miss it.
    field.SetPostcode(postcode);
    field.SetMode(CTownField::kModePostcode);
    postcodeGiven = !field.IsEmpty();
    field.SetMode(CTownField::kModeName);
    townEmpty = field.IsEmpty();
}

// Counts the three level searches that belong to one set of members: town, town postcode and the
// street search of the filter. With searches = 2 the total and level counters rise by 6 and the
// three kinds by 2 each; a negative number takes such counts back.
void MultifieldTownLevelSearchTask::CountMembers(int32_t searches) {
    CLocatingStatistics& statistics = GetLocatingStatistics();
    statistics.Add(lcTaskTotalNumber, 3 * searches);
    statistics.Add(lcTaskLevelSearch, 3 * searches);
    statistics.Add(lcTaskTownSearch, searches);
    statistics.Add(lcTaskTownPostcodeSearch, searches);
    statistics.Add(lcTaskStreetSearchCreated, searches);
}

MultifieldTownLevelSearchTask::MultifieldTownLevelSearchTask()
    : m_postcodeMask(AddressFieldSet::P()) {}

MultifieldTownLevelSearchTask::~MultifieldTownLevelSearchTask() = default;

bool MultifieldTownLevelSearchTask::SingleFieldInput() const {
    return GetSettings() != nullptr && GetSettings()->SingleFieldInput;
}

int32_t MultifieldTownLevelSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateMultifieldTownLevelFollowUps(*this);
}

// Takes the part of this task's state that the members inherit through CopyFrom. SetUpMembers uses
// it twice: for the state at the time of the copy, and for the present state it has to restore.
MultifieldTownLevelSearchTask::Inherited MultifieldTownLevelSearchTask::CurrentState() {
    return Inherited{
        GetPriority(), SwapAndSplitMode(), InputVariant(),           StreetHNrCombinationMode(),
        StreetInput(), TownInput(),        Result().TownLevelByUnion};
}

int32_t MultifieldTownLevelSearchTask::CopyFrom(const CSearchTask& source) {
    // Parameters given before this copy reach the members before it, as they were given.
    if (m_pendingParameters) {
        SetUpMembers();
    }
    CSearchTask::CopyFrom(source);
    // Only the state is kept; the members copy from this task in SetUpMembers. A later CopyFrom
    // replaces a copy still waiting.
    m_pendingCopy = CurrentState();
    return 0;
}

// May be called any number of times: the members are made once, and a waiting copy or waiting
// parameters are taken out before they are applied, so a further call only returns the members.
// The copy goes first because the parameters given after it must win.
MultifieldTownLevelSearchTask::Members& MultifieldTownLevelSearchTask::SetUpMembers() {
    if (!m_members) {
        m_members = std::make_unique<Members>();
        // The members count themselves when they are constructed. If they were already counted in
        // advance, that count is taken back here, or each would appear twice.
        if (m_bMembersCounted) {
            CountMembers(-1);
        }
        // The filter lies in the same Members object as the town search, so the pointer stays
        // valid as long as its user.
        m_members->town.SetModifier(m_bStreetFilter ? &m_members->filter : nullptr);
        m_members->town.SetPrecomputedWordData(m_pPrecomputed);
    }
    Members& members = *m_members;
    if (m_pendingCopy) {
        const Inherited from = *m_pendingCopy;
        m_pendingCopy.reset();
        // This task as CopyFrom left it for the members' copies, then as it is again.
        const Inherited now = CurrentState();
        const auto apply = [this](const Inherited& state) {
            SetPriority(state.priority);
            SetModes(state.swapAndSplitMode, state.variant, state.combinationMode,
                     state.streetInput, state.townInput);
            Result().TownLevelByUnion = state.townLevelByUnion;
        };
        // The members copy from this task, not from the stored state, so the task is briefly put
        // back into the state it had after CopyFrom. Setters called since then would otherwise
        // leak into the members' copies.
        apply(from);
        members.town.CopyFrom(*this);
        members.postcode.CopyFrom(*this);
        members.filter.CopyFrom(*this);
        apply(now);
    }
    if (m_pendingParameters) {
        // The local object holds a share of the input, which keeps the field referred to below
        // alive after the pending parameters are reset.
        const Parameters parameters = std::move(*m_pendingParameters);
        m_pendingParameters.reset();
        const CTownField& field = parameters.input->field;
        members.town.SetParameters(parameters.handle, field, false, kTownSwapAndSplitMode, nullptr,
                                   kTownCombinationMode, nullptr, parameters.townInput);
        members.postcode.SetParameters(parameters.handle, field, false, kTownSwapAndSplitMode,
                                       nullptr, kTownCombinationMode, nullptr,
                                       parameters.townInput);
    }
    return members;
}

TownSearchTask& MultifieldTownLevelSearchTask::TownSearch() {
    return SetUpMembers().town;
}

TownPostcodeSearchTask& MultifieldTownLevelSearchTask::PostcodeSearch() {
    return SetUpMembers().postcode;
}

StreetHitFilter& MultifieldTownLevelSearchTask::StreetFilter() {
    return SetUpMembers().filter;
}

Utf8String MultifieldTownLevelSearchTask::GetInputText() const {
    // Setting the members up changes nothing that this task answers.
    return const_cast<MultifieldTownLevelSearchTask*>(this)->SetUpMembers().postcode.GetInputText();
}

// Works out the flags of the field for this one task. The other overload takes a finished input,
// so several tasks can share one instead of each copying the field and testing it again.
int32_t MultifieldTownLevelSearchTask::SetParameters(int32_t handle, const CTownField& field,
                                                     CAddressField* townInput, bool unionMode) {
    return SetParameters(handle, std::make_shared<const TownLevelInput>(field), townInput,
                         unionMode);
}

int32_t MultifieldTownLevelSearchTask::SetParameters(int32_t handle,
                                                     std::shared_ptr<const TownLevelInput> input,
                                                     CAddressField* townInput, bool unionMode) {
    SetModes(SwapAndSplitMode(), InputVariant(), kTownCombinationMode, StreetInput(), townInput);
    SetHandle(handle);
    // Both flags are read before the input is moved from, as the pointer is null afterwards.
    const bool postcodeGiven = input->postcodeGiven;
    const bool townEmpty = input->townEmpty;
    // The members' parameter setters answer 0, and nothing here reads what they set.
    m_pendingParameters = Parameters{handle, std::move(input), townInput};
    m_bUnionMode = unionMode;
    Result().TownLevelByUnion = unionMode;
    // The settings must be in place before this call: without them SingleFieldInput answers false
    // and no street filter is used.
    m_bStreetFilter = SingleFieldInput();
    if (m_members) {
        m_members->town.SetModifier(m_bStreetFilter ? &m_members->filter : nullptr);
    }
    // In union mode the asterisk remains only for a single field holding fewer than two words: one
    // word keeps it, two words lose it, and separate fields lose it. A postcode without a town
    // name loses it in either mode.
    const bool noAsterisk = (m_bUnionMode && (!SingleFieldInput() || Words().Count() >= 2)) ||
                            (postcodeGiven && townEmpty);
    m_bAsterisk = !noAsterisk;
    return 0;
}

int32_t MultifieldTownLevelSearchTask::Execute() {
    CAddressDatabase* database = GetDatabase();
    if (database == nullptr) {
        return locerr::NotInitialized;
    }
    // The database, settings and timer are passed on at every run, as they may have been set on
    // this task after the members were made.
    Members& members = SetUpMembers();
    for (CSearchTask* member :
         std::initializer_list<CSearchTask*>{&members.town, &members.postcode}) {
        member->SetDatabase(database);
        member->SetSettings(GetSettings());
        member->SetTimer(GetTimer());
    }
    members.filter.SetDatabase(database);
    members.filter.StreetSearch().SetSettings(GetSettings());
    members.filter.StreetSearch().SetTimer(GetTimer());
    GetLocatingStatistics().Increment(lcTaskExecutedLevelSearch);
    return RunLevelSearch(Hits().Hits());
}

// Needs the members to exist already; the callers reach it through RunLevelSearch, which sets them
// up.
void MultifieldTownLevelSearchTask::RunPostcodeSearch() {
    m_members->postcode.Execute();
}

int32_t MultifieldTownLevelSearchTask::RunLevelSearch(IndexHitSet& hits) {
    Members& members = SetUpMembers();
    const StatisticsTimer timer(lcTimeMultiFieldTownLevelSearch);
    const bool single = SingleFieldInput();
    const bool townGiven = !members.town.Field().IsEmpty();
    // With a single field a postcode may be hidden among the words, so it counts as given even
    // when the postcode search has no input of its own.
    const bool postcodeGiven = members.postcode.HasInput() || single;
    // Separate fields without a town name leave nothing to combine: the postcode hits alone are
    // the answer, or no hits at all when the postcode is missing too.
    if (!single && !townGiven) {
        if (postcodeGiven) {
            RunPostcodeSearch();
            Copy(members.postcode.Hits().Hits(), hits);
        }
        return 0;
    }
    // Must come before the town search runs, because that search takes these hits as its extra
    // hits.
    if (postcodeGiven && m_bUnionMode) {
        PreparePostcodeHits();
    }
    members.town.SetSearchType(GetSearchType());
    members.town.SetUseMultiwordIndex(true);
    members.town.SetIntersectionMode(!m_bUnionMode);
    members.town.Execute();
    if (postcodeGiven && !m_bUnionMode) {
        CombineTownAndPostcode(hits);
    } else {
        Copy(members.town.Hits().Hits(), hits);
    }
    return 0;
}

// A postcode that is already known is searched directly. Only a single field without one has its
// words tried.
void MultifieldTownLevelSearchTask::PreparePostcodeHits() {
    if (!SingleFieldInput() || m_members->postcode.HasInput()) {
        RunPostcodeSearch();
        Copy(m_members->postcode.Hits().Hits(), m_members->town.ExtraHits().Hits());
        return;
    }
    FindPostcodeWords();
}

// Tries the words in order and stops after the first whose second count is not 0. Every search
// replaces the extra hits, so those of the last word tried remain.
void MultifieldTownLevelSearchTask::FindPostcodeWords() {
    const WordList& words = Words();
    const bool mode3 = GetSettings() != nullptr && GetSettings()->SingleFieldInputMode3;
    for (int32_t i = 0; i < words.Count(); ++i) {
        const WordRecord& word = words[i];
        if (!word.fields.Intersects(m_postcodeMask) || !LooksLikePostcode(word.text)) {
            continue;
        }
        uint32_t first = 0;
        uint32_t second = 0;
        m_members->postcode.CountMatches(word.text, first, second);
        // The next word needs only the postcode field bit; it does not have to look like a
        // postcode itself.
        const bool nextQualifies =
            i + 1 < words.Count() && words[i + 1].fields.Intersects(m_postcodeMask);
        // Unequal counts join the word with a qualifying next one: "SW1A" and "1AA" are searched
        // as "SW1A 1AA". With counts 5 and 5, or without such a next word, the word is searched
        // alone.
        if (first != second && nextQualifies) {
            m_members->postcode.SetCountBeforeSearch(true);
            m_members->postcode.SetInputText(word.text + Utf8String(" ") + words[i + 1].text);
        } else {
            m_members->postcode.SetInputText(word.text);
            if (first > 0 && first != second && !nextQualifies && mode3) {
                m_members->postcode.SetCountBeforeSearch(false);
                // Changes what SetParameters decided, so the asterisk flag is final only after the
                // run.
                m_bAsterisk = false;
            } else {
                m_members->postcode.SetCountBeforeSearch(true);
            }
        }
        RunPostcodeSearch();
        Copy(m_members->postcode.Hits().Hits(), m_members->town.ExtraHits().Hits());
        if (second != 0) {
            return;
        }
    }
}

// Town hits that fit the postcode are taken as they are. The rejected ones get a second chance: a
// postcode entry whose chain of alternative handles leads to a rejected town becomes a hit in its
// place. If town 20 was rejected and postcode entry 55 leads to 20, entry 55 is added. An empty
// postcode field adds nothing.
void MultifieldTownLevelSearchTask::CombineTownAndPostcode(IndexHitSet& hits) {
    CTownField postcode = m_members->postcode.Field();
    IndexHitSet rejected;
    if (!postcode.IsEmpty()) {
        IndexHitSet accepted;
        IndexHitSet other;
        CAddressDatabase* database = GetDatabase();
        const bool stop = JudgeTownHits(Preprocessor(), postcode,
                                        database != nullptr ? &database->Town() : nullptr,
                                        m_members->town.Hits().Hits(), accepted, rejected, other);
        for (const IndexHit& hit : accepted) {
            hits.Insert(hit);
        }
        // When the judgement asks to stop, the undecided hits are dropped; otherwise they join the
        // rejected ones and can still be matched through the postcode.
        if (!stop) {
            for (const IndexHit& hit : other) {
                rejected.Insert(hit);
            }
        }
    }
    m_members->town.Hits().Clear();
    // Without a rejected town no postcode entry could match, so the postcode search is spared.
    if (rejected.IsEmpty()) {
        return;
    }
    RunPostcodeSearch();
    for (const IndexHit& found : m_members->postcode.Hits().Hits()) {
        if (found.HandleId == 0) {
            continue;
        }
        const auto town = FindTownOfEntry(rejected, found.HandleId, m_members->town);
        if (town != rejected.end()) {
            // The hit keeps the handle of the postcode entry but takes the language and alias
            // under which the town was found, and this task's method bits in place of those of the
            // postcode search.
            IndexHit hit = found;
            hit.Match.FoundBy = GetSearchType();
            hit.Language = town->Language;
            hit.AliasId = town->AliasId;
            hits.Insert(hit);
        }
    }
}

void MultifieldTownLevelSearchTask::Dump(int16_t indent) const {
    // Setting the members up changes nothing that this task answers.
    const Members& members = const_cast<MultifieldTownLevelSearchTask*>(this)->SetUpMembers();
    IndexSearchTask::Dump(indent);
    LogText(kChannel, loglevel::Detail, "   ------------------- TownSearch");
    members.town.Dump(static_cast<int16_t>(indent + kMemberIndent));
    LogText(kChannel, loglevel::Detail, "   ----------- TownPostcodeSearch");
    members.postcode.Dump(static_cast<int16_t>(indent + kMemberIndent));
    // The %*s with an empty string writes the indent as spaces; its width argument must be an int,
    // hence the cast. The value is the reverse of the union flag.
    LogFormat(kChannel, loglevel::Detail, "%*sfReturnSetIntersection:%d", static_cast<int>(indent),
              "", m_bUnionMode ? 0 : 1);
}
