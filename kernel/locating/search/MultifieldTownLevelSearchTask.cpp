#include "kernel/locating/search/MultifieldTownLevelSearchTask.h"

#include <cstring>
#include <set>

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

void Copy(const IndexHitSet& from, IndexHitSet& to) {
    IndexHitSet copy;
    for (const IndexHit& hit : from) {
        copy.Insert(hit);
    }
    to.Swap(copy);
}

} // namespace

bool LooksLikePostcode(const Utf8String& word) {
    return std::strlen(word.CStr()) < kShortPostcodeBytes ||
           std::strpbrk(word.CStr(), "0123456789") != nullptr;
}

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

MultifieldTownLevelSearchTask::MultifieldTownLevelSearchTask()
    : m_postcodeMask(AddressFieldSet::P()) {}

bool MultifieldTownLevelSearchTask::SingleFieldInput() const {
    return GetSettings() != nullptr && GetSettings()->SingleFieldInput;
}

int32_t MultifieldTownLevelSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateMultifieldTownLevelFollowUps(*this);
}

int32_t MultifieldTownLevelSearchTask::CopyFrom(const CSearchTask& source) {
    m_town.CopyFrom(source);
    m_postcode.CopyFrom(source);
    m_filter.CopyFrom(source);
    return CSearchTask::CopyFrom(source);
}

int32_t MultifieldTownLevelSearchTask::SetParameters(int32_t handle, const CTownField& field,
                                                     CAddressField* townInput, bool unionMode) {
    SetModes(SwapAndSplitMode(), InputVariant(), kTownCombinationMode, StreetInput(), townInput);
    SetHandle(handle);
    CTownField copy = field;
    copy.SetMode(CTownField::kModeName);
    int32_t result = m_town.SetParameters(handle, copy, false, kTownSwapAndSplitMode, nullptr,
                                          kTownCombinationMode, nullptr, townInput);
    copy.SetMode(CTownField::kModePostcode);
    result |= m_postcode.SetParameters(handle, copy, false, kTownSwapAndSplitMode, nullptr,
                                       kTownCombinationMode, nullptr, townInput);
    m_bUnionMode = unionMode;
    Result().TownLevelByUnion = unionMode;
    m_town.SetModifier(SingleFieldInput() ? &m_filter : nullptr);
    const bool noAsterisk = (m_bUnionMode && (!SingleFieldInput() || Words().Count() >= 2)) ||
                            (m_postcode.HasInput() && m_town.Field().IsEmpty());
    m_bAsterisk = !noAsterisk;
    return result;
}

int32_t MultifieldTownLevelSearchTask::Execute() {
    CAddressDatabase* database = GetDatabase();
    if (database == nullptr) {
        return locerr::NotInitialized;
    }
    for (CSearchTask* member : std::initializer_list<CSearchTask*>{&m_town, &m_postcode}) {
        member->SetDatabase(database);
        member->SetSettings(GetSettings());
        member->SetTimer(GetTimer());
    }
    m_filter.SetDatabase(database);
    m_filter.StreetSearch().SetSettings(GetSettings());
    m_filter.StreetSearch().SetTimer(GetTimer());
    GetLocatingStatistics().Increment(lcTaskExecutedLevelSearch);
    return RunLevelSearch(Hits().Hits());
}

void MultifieldTownLevelSearchTask::RunPostcodeSearch() {
    m_postcode.Execute();
}

int32_t MultifieldTownLevelSearchTask::RunLevelSearch(IndexHitSet& hits) {
    const StatisticsTimer timer(lcTimeMultiFieldTownLevelSearch);
    const bool single = SingleFieldInput();
    const bool townGiven = !m_town.Field().IsEmpty();
    const bool postcodeGiven = m_postcode.HasInput() || single;
    if (!single && !townGiven) {
        if (postcodeGiven) {
            RunPostcodeSearch();
            Copy(m_postcode.Hits().Hits(), hits);
        }
        return 0;
    }
    if (postcodeGiven && m_bUnionMode) {
        PreparePostcodeHits();
    }
    m_town.SetSearchType(GetSearchType());
    m_town.SetUseMultiwordIndex(true);
    m_town.SetIntersectionMode(!m_bUnionMode);
    m_town.Execute();
    if (postcodeGiven && !m_bUnionMode) {
        CombineTownAndPostcode(hits);
    } else {
        Copy(m_town.Hits().Hits(), hits);
    }
    return 0;
}

void MultifieldTownLevelSearchTask::PreparePostcodeHits() {
    if (!SingleFieldInput() || m_postcode.HasInput()) {
        RunPostcodeSearch();
        Copy(m_postcode.Hits().Hits(), m_town.ExtraHits().Hits());
        return;
    }
    FindPostcodeWords();
}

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
        m_postcode.CountMatches(word.text, first, second);
        const bool nextQualifies =
            i + 1 < words.Count() && words[i + 1].fields.Intersects(m_postcodeMask);
        if (first != second && nextQualifies) {
            m_postcode.SetCountBeforeSearch(true);
            m_postcode.SetInputText(word.text + Utf8String(" ") + words[i + 1].text);
        } else {
            m_postcode.SetInputText(word.text);
            if (first > 0 && first != second && !nextQualifies && mode3) {
                m_postcode.SetCountBeforeSearch(false);
                m_bAsterisk = false;
            } else {
                m_postcode.SetCountBeforeSearch(true);
            }
        }
        RunPostcodeSearch();
        Copy(m_postcode.Hits().Hits(), m_town.ExtraHits().Hits());
        if (second != 0) {
            return;
        }
    }
}

void MultifieldTownLevelSearchTask::CombineTownAndPostcode(IndexHitSet& hits) {
    CTownField postcode = m_postcode.Field();
    IndexHitSet rejected;
    if (!postcode.IsEmpty()) {
        IndexHitSet accepted;
        IndexHitSet other;
        CAddressDatabase* database = GetDatabase();
        const bool stop = JudgeTownHits(postcode, database != nullptr ? &database->Town() : nullptr,
                                        m_town.Hits().Hits(), accepted, rejected, other);
        for (const IndexHit& hit : accepted) {
            hits.Insert(hit);
        }
        if (!stop) {
            for (const IndexHit& hit : other) {
                rejected.Insert(hit);
            }
        }
    }
    m_town.Hits().Clear();
    if (rejected.IsEmpty()) {
        return;
    }
    RunPostcodeSearch();
    for (const IndexHit& found : m_postcode.Hits().Hits()) {
        if (found.HandleId == 0) {
            continue;
        }
        const auto town = FindTownOfEntry(rejected, found.HandleId, m_town);
        if (town != rejected.end()) {
            IndexHit hit = found;
            hit.Match.FoundBy = GetSearchType();
            hit.Language = town->Language;
            hit.AliasId = town->AliasId;
            hits.Insert(hit);
        }
    }
}

void MultifieldTownLevelSearchTask::Dump(int16_t indent) const {
    IndexSearchTask::Dump(indent);
    LogText(kChannel, loglevel::Detail, "   ------------------- TownSearch");
    m_town.Dump(static_cast<int16_t>(indent + kMemberIndent));
    LogText(kChannel, loglevel::Detail, "   ----------- TownPostcodeSearch");
    m_postcode.Dump(static_cast<int16_t>(indent + kMemberIndent));
    LogFormat(kChannel, loglevel::Detail, "%*sfReturnSetIntersection:%d", static_cast<int>(indent),
              "", m_bUnionMode ? 0 : 1);
}
