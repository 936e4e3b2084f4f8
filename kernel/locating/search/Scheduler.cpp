/*
 * Runs one address search, from the caller's address texts to a filtered result list. Init binds
 * the borrowed database list, parameters and input address. Run then reads the settings, builds
 * the search input and its variants, lets StartSearch queue the first tasks, works them off in
 * ProcessTasks and filters the list in ProcessResults. Tasks and task factory get pointers to the
 * scheduler's own members, so these have to stay in place while a search runs. Once the borrowed
 * pointers are checked, EndSearch follows on every way out of Run.
 */
#include "kernel/locating/search/Scheduler.h"

#include <utility>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/CombinedTransportSearchTask.h"
#include "kernel/locating/search/InputVariants.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/RegionSearchTask.h"
#include "kernel/locating/search/ResultSet.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kDatabaseNotSet = -4020;
constexpr int32_t kException = -4101;
// Has to equal the literal that InitialiseOutsidePhonetics returns in the header:
// SwitchToBuiltInPhonetics goes on to the built-in phonetics for this code alone and hands any
// other one back as an error.
constexpr int32_t kOutsidePhoneticsMissing = -4203;

// Runs its function when the scope is left, by a return or an exception.
template <typename F> class AtScopeExit {
public:
    explicit AtScopeExit(F f) : m_f(std::move(f)) {}
    // A destructor is noexcept by default, so an exception leaving m_f would end the program. The
    // function passed in has to deal with its own exceptions, as EndSearch does.
    ~AtScopeExit() { m_f(); }
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

private:
    F m_f;
};

// The texts of the input address as the search input reads them.
void CopyInputAddress(const CInputAddressSet& from, AddressInputObject& to) {
    static const char* const kFields[] = {"Country",    "State",  "City",    "City2",
                                          "PostalCode", "Street", "HouseNr", "Address"};
    for (const char* field : kFields) {
        Utf8String value;
        if (from.GetString(Utf8String(field), value) == 0) {
            to.SetString(field, value);
        }
    }
}

} // namespace

int32_t CScheduler::Init(CAddressDatabaseList* databases, CLocatingParameters* parameters,
                         CInputAddressSet* inputAddress) {
    m_queue.SetTaskFactory(m_pFactory);
    m_pDatabases = databases;
    m_pParameters = parameters;
    m_pInputAddress = inputAddress;
    // EndSearch leaves the list alone, because the result pointer handed out by Run refers to it.
    // The records of the last search go here instead.
    m_resultList.Clear();
    m_queue.Clear();
    return 0;
}

bool CScheduler::TownFlag() const {
    bool active = false;
    // A non-zero code means the parameter could not be read, which counts as switched off. The
    // parameter alone is not enough: one database that is no town database turns the flag off for
    // the whole search.
    if (m_pParameters == nullptr || m_pParameters->GetBool(Utf8String("Town.Active"), active)) {
        return false;
    }
    return active && m_pDatabases != nullptr && m_pDatabases->AreAllDatabasesTownDatabases();
}

void CScheduler::StopSearch() noexcept {
    m_timer.SetCityTimeout(0);
    m_timer.SetStreetTimeout(0);
}

int32_t CScheduler::Run(CResultList*& result) {
    result = nullptr;
    // This check has to stand ahead of the scope guard, because EndSearch goes through
    // m_pDatabases without testing it for null.
    if (m_pParameters == nullptr || m_pInputAddress == nullptr || m_pDatabases == nullptr) {
        return locerr::NotInitialized;
    }
    // However the search ends (its result, an error code, an exception the engine catches),
    // what it left in the queue, the task factory, the databases and the input variants goes,
    // so that the next search starts from nothing of this one.
    const AtScopeExit cleanup([this]() noexcept { EndSearch(); });
    const bool town = TownFlag();
    Utf8String separators;
    // The three separator texts are kept, each with a flag, because a second preprocessor may need
    // them below. A text that cannot be read is not set, so the preprocessor keeps the separators
    // it has.
    const bool hasSeparators =
        m_pParameters->GetString(Utf8String("Preprocessor.WordSeparators"), town, separators) == 0;
    if (hasSeparators) {
        m_preprocessor.SetWordSeparators(separators);
    }
    Utf8String intersections;
    const bool hasIntersections =
        m_pParameters->GetString(Utf8String("Intersections.Separators"), town, intersections) == 0;
    if (hasIntersections) {
        m_preprocessor.SetIntersectionSeparators(intersections);
    }
    Utf8String ranges;
    const bool hasRanges =
        m_pParameters->GetString(Utf8String("HNr.RangeSeparators"), town, ranges) == 0;
    if (hasRanges) {
        m_preprocessor.SetRangeSeparators(ranges);
    }
    {
        StatisticsTimer timer(lcTimeParameterTransfer);
        const int32_t read = ReadSearchSettings(*m_pParameters, town, m_settings, &m_resultList);
        if (read != 0) {
            return read;
        }
        // Has to come before TransferInput, whose Reset reads the maluses out of the old postcode
        // field and puts them into the new one.
        m_input.Postcode.SetMaluses(m_settings.PostcodeMissing0Malus, m_settings.PostcodeSpaceMalus,
                                    m_settings.PostcodeNumericalMalus,
                                    m_settings.PostcodeLengthDifferenceMalus,
                                    m_settings.PostcodeRepPostcodeMalus);
    }
    m_timer.SetCityTimeout(m_settings.CitySearchTimeout);
    m_timer.SetStreetTimeout(m_settings.StreetSearchTimeout);
    m_timer.Start();

    // -1 lies outside the supported modes 0 to 3. If no parameter replaces it, TransferInput
    // answers InputModeNotSupported and the run ends.
    int32_t mode = -1;
    m_pParameters->GetLong(Utf8String("AddressInputMode"), mode);
    InputTransferOptions options;
    options.MinimumScore = m_settings.WeightThreshold;
    m_pParameters->GetString(Utf8String("SingleFieldSeparators"), town, options.Separators);
    const int32_t formatRead =
        m_pParameters->GetString(Utf8String("AddressFormat"), town, options.AddressFormat);
    AddressInputObject input;
    CopyInputAddress(*m_pInputAddress, input);
    CAddressDatabase* first = nullptr;
    // The first database's preprocessor splits the input, and the scheduler's own is the fallback.
    // The own one gets its separators above in either case, because the result chain was built
    // with its address.
    CPreprocessor& preprocessor = m_pDatabases->GetFirstDatabase(first) == 0 && first != nullptr
                                      ? first->Preprocessor()
                                      : m_preprocessor;
    if (&preprocessor != &m_preprocessor) {
        // The input is split by the database's preprocessor: it takes the search's separators.
        if (hasSeparators) {
            preprocessor.SetWordSeparators(separators);
        }
        if (hasIntersections) {
            preprocessor.SetIntersectionSeparators(intersections);
        }
        if (hasRanges) {
            preprocessor.SetRangeSeparators(ranges);
        }
    }
    const int32_t transferred = m_input.TransferInput(mode, input, preprocessor, options);
    if (transferred == locerr::InputModeNotSupported) {
        // Nothing of this input was read: the search input still holds the previous one's.
        return transferred;
    }
    // Looked at only after the transfer, so an unsupported mode is reported ahead of an unreadable
    // format. A transfer code other than the unsupported mode does not end the run.
    if (formatRead != 0) {
        return formatRead;
    }
    m_queue.SetStopOnOverflow(m_settings.StopOnResultListOverflow);
    m_queue.SetMaxFollowUps(m_settings.MaxResults);
    m_queue.SetSearchOptions(m_settings);

    const bool singleField = mode == inputmode::kSingleLine || mode == inputmode::kSeparatedLine;
    {
        StatisticsTimer timer(lcTimeCreateInputVariations);
        const VariantTools tools{&preprocessor, nullptr, nullptr};
        BuildSwapAndSplitVariants(m_input, m_settings, tools);
        BuildPostcodeCandidates(m_input, m_settings, tools, singleField);
        StreetVariantInput streetText;
        m_pInputAddress->GetString(Utf8String("Street"), streetText.Street);
        m_pInputAddress->GetString(Utf8String("HouseNr"), streetText.HouseNumber);
        m_pParameters->GetBool(Utf8String("Street.SplitHNr"), town, streetText.SplitHouseNumber);
        m_pParameters->GetLong(Utf8String("Street.HNrPosition"), town,
                               streetText.HouseNumberPosition);
        m_pParameters->GetBool(Utf8String("HNr.DetectRanges"), town, streetText.DetectRanges);
        BuildStreetHouseNumberVariants(m_input, m_settings, tools, streetText, singleField);
    }

    // Follow-up tasks thus add to the same list and queue and watch the same timer as the first
    // tasks. The binding has to stand before the first task runs; EndSearch resets it.
    m_factory.Bind(&m_input, &m_settings, &m_resultList, &m_timer, &m_queue.Pending());
    m_factory.SetDatabases(m_pDatabases);
    int32_t code = StartSearch(mode);
    if (code == 0) {
        code = ProcessTasks();
        // Tasks may be left over after a time limit, an overflow stop or an exception. They go
        // before the filter chain runs.
        m_queue.Clear();
        if (code == 0) {
            code = ProcessResults(town);
            if (code == 0) {
                result = &m_resultList;
            }
        }
    }
    return code;
}

void CScheduler::EndSearch() noexcept {
    try {
        // Empty already when the task loop ran.
        if (m_queue.Pending().Size() != 0) {
            m_queue.Clear();
        }
        m_factory.Reset();
        ResetDatabases();
        DeleteInputVariants(m_input);
    } catch (...) {
        LogFormat(kChannel, loglevel::Info, "EXCEPTION while ending the search");
    }
}

// What one search left in the databases goes, so that a long-lived engine does not grow with
// every distinct input: the dictionaries' result caches, the index search caches and the
// levels' cursors.
void CScheduler::ResetDatabases() {
    for (size_t i = m_pDatabases->EntriesBegin(); i < m_pDatabases->EntriesEnd(); ++i) {
        CAddressDatabase& database = m_pDatabases->EntryDatabase(i);
        database.Dictionaries().ClearCaches();
        database.ClearIndexCaches();
        database.ReleaseDataCaches();
    }
}

int32_t CScheduler::SwitchToBuiltInPhonetics(CAddressDatabase& database) {
    // Each database is switched once; later searches find its address in the set and neither try
    // the hook nor log again.
    if (m_switchedDatabases.count(&database) != 0) {
        return 0;
    }
    m_preprocessor.SetPherexProcessorFlag(1);
    const int32_t code = InitialiseOutsidePhonetics();
    if (code != 0) {
        LogFormat(kChannel, loglevel::Warning,
                  "Warning: Couldn't initialize Pherex phoneme processor.");
        // With the header's hook the code is -4203, so the method goes on: flag back to 0,
        // database noted, result 0. Any other code leaves the database out of the set, and the
        // next search tries it again.
        if (code != kOutsidePhoneticsMissing) {
            return code;
        }
        LogFormat(kChannel, loglevel::Info,
                  "Pherex phoneme file not found. Use TVX phonetic instead.");
    }
    m_preprocessor.SetPherexProcessorFlag(0);
    m_switchedDatabases.insert(&database);
    return 0;
}

std::unique_ptr<CombinedTransportSearchTask>
CScheduler::CreateCombinedTransportTask(const Utf8String& language) {
    auto task = std::make_unique<CombinedTransportSearchTask>();
    task->SetWords(m_input.Words);
    task->SetTransports(&m_pDatabases->CombinedTransportIndex());
    task->SetResultList(&m_resultList);
    for (size_t i = m_pDatabases->EntriesBegin(); i < m_pDatabases->EntriesEnd(); ++i) {
        CAddressDatabase& database = m_pDatabases->EntryDatabase(i);
        CDataAccess* access = database.Source().GetDataAccess();
        if (access == nullptr) {
            continue;
        }
        // The country record of the data set: its id is the code that the transports' ends
        // carry, its texts the name and the codes of the name types 1 to 4.
        int32_t code = access->GetCommonMetaInfo().GetDataSetId();
        TransportCountry country;
        country.database = &database.ResultView();
        const std::unique_ptr<CCountryDataReader> reader = access->CreateCountryDataReader();
        // If no country record can be read, the country is still added, under the data set id and
        // without texts.
        if (reader != nullptr && reader->Read() == 0) {
            code = reader->GetNumberA();
            const int16_t languageId =
                database.ResultView().LanguageId(language).value_or(m_settings.ResultLanguage);
            bool found = false;
            int32_t used = 0;
            country.texts[0] = reader->GetName().GetText(languageId, found, used);
            // ISO2, ISO3, plate code, dialling code: the record's texts 1, 0, 2, 3.
            const int32_t order[4] = {1, 0, 2, 3};
            // Type 1 takes code text order[0] = 1, type 2 takes order[1] = 0, types 3 and 4 take 2
            // and 3. texts may have five entries at most, as order has four.
            for (size_t type = 1; type < country.texts.size(); ++type) {
                country.texts[type] = reader->GetCodeText(order[type - 1]);
            }
        }
        task->AddCountry(code, country);
    }
    task->SetSettings(&m_settings);
    task->SetResultLanguage(language);
    return task;
}

int32_t CScheduler::StartSearch(int32_t inputMode) {
    Utf8String language;
    m_pParameters->GetString(Utf8String("Result.Language"), TownFlag(), language);
    const bool singleField =
        inputMode == inputmode::kSingleLine || inputMode == inputmode::kSeparatedLine;
    // Queued before the address search switch is looked at, so the transport search also runs with
    // AddressSearchEnable off. If both are off, no task is queued and the code is still 0.
    if (m_settings.CombinedTransportSearchEnable && singleField) {
        m_queue.Push(CreateCombinedTransportTask(language));
    }
    if (!m_settings.AddressSearchEnable) {
        return 0;
    }
    int16_t count = 0;
    m_pDatabases->GetDatabaseCount(count);
    if (count == 0) {
        LogFormat(kChannel, loglevel::Error, "Couldn't start search because no database was set.");
        return kDatabaseNotSet;
    }
    // Built once, as the units depend on the input and the mode but not on the database. With 2
    // databases and 3 units the loops queue 6 tasks.
    const std::vector<SearchUnit> units = BuildSearchUnits(m_input, inputMode);
    for (size_t i = m_pDatabases->EntriesBegin(); i < m_pDatabases->EntriesEnd(); ++i) {
        CAddressDatabase& database = m_pDatabases->EntryDatabase(i);
        const int32_t switched = SwitchToBuiltInPhonetics(database);
        // Tasks queued for earlier databases are still pending here. Run skips the task loop for a
        // non-zero code, and EndSearch clears them.
        if (switched != 0) {
            return switched;
        }
        // A language the database does not know gives the default language (ResolveLanguage
        // says so with -4800 and sets 48); only a map without language table leaves the code.
        int16_t code = m_settings.ResultLanguage;
        ResolveLanguage(database, language, code);
        m_settings.ResultLanguage = code;
        for (const SearchUnit& unit : units) {
            m_queue.Push(CreateRegionSearchTask(&database, &m_timer, &m_settings, unit.RegionText,
                                                m_settings.CountryCodeType, unit.Words));
        }
    }
    return 0;
}

int32_t CScheduler::ProcessResults(bool town) {
    try {
        ReadResultProcessingSettings(*m_pParameters, town, m_settings, m_resultSettings,
                                     &m_resultList);
        m_chain.Run(&m_input, m_resultList, m_resultSettings);
        return 0;
    } catch (...) {
        LogFormat(kChannel, loglevel::Info, "EXCEPTION in ResultListProcessor----------------");
        return kException;
    }
}

int32_t CScheduler::ProcessTasks() {
    try {
        for (;;) {
            // The time limit is looked at after a task, not before, so the first one runs even if
            // the limit has already passed. A code other than the two tested below does not end
            // the loop.
            const int32_t code = m_queue.ExecuteNext();
            if (code == locerr::NoFurtherTasks || m_timer.CityTimeoutExpired()) {
                break;
            }
            if (code == locerr::ResultListFull) {
                // The list itself marks only a rejected record; one that pushed a weaker record
                // out lost a result all the same.
                m_resultList.SetOverflowed();
                if (m_settings.StopOnResultListOverflow) {
                    break;
                }
            }
        }
        // The street limit does not end this loop, but it marks the list just as the city limit
        // does. A timeout is no error: the code stays 0 and the results found so far go on to the
        // filter chain.
        if (m_timer.CityTimeoutExpired() || m_timer.StreetTimeoutExpired()) {
            m_resultList.SetTimedOut(true);
        }
        m_queue.ResetBookkeeping();
        return 0;
    } catch (...) {
        LogFormat(kChannel, loglevel::Info, "EXCEPTION in Scheduler----------------");
        return kException;
    }
}
