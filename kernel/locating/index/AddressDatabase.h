#pragma once
// One map's address index database: its preprocessor, the six address levels, the 32 relation
// indices that lead from a level to the records below it, the region type index, the town
// alias resolver, the extended postcode index and the dictionaries (affixes and abbreviations
// from the map's term tables, phonemes and special characters from the rule tables) that its
// preprocessor applies. A relation index is named parent level,
// child level and kind ("Region.City.SN"): SN standard, SP phonetic, MN multi-word standard,
// MP multi-word phonetic; its files are found under that name in the database folder.
//
// The constructor builds and binds every member and opens no file. The data access manager is
// borrowed and must outlive the database; the levels, indices and fields are owned, and the
// pointers handed out stay valid for the database's life. One thread at a time per database.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/WideString.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/index/DataLevel.h"
#include "kernel/locating/index/Dictionaries.h"
#include "kernel/locating/index/ExtendedPostcodeIndex.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LanguageResolver.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/RegionTypeIndex.h"
#include "kernel/locating/index/RuleTables.h"
#include "kernel/locating/index/TermCursors.h"

class AddressResultDatabase;
class CDataAccessManager_Impl;
class CPreloadJob;
class GeoAccessSource;
class SpeedupIndex;

// A relation index searched as a data level: a query's selector is the parent record.
class RelationDataLevel : public CDataLevel {
public:
    explicit RelationDataLevel(IndexDatabase& index) : m_index(index) {}
    int32_t Search(const IndexSearchQuery& query, IndexHitSet& hits) override {
        return m_index.SearchChildren(query, hits);
    }

private:
    IndexDatabase& m_index; // owned by the database
};

class CAddressDatabase {
public:
    // The kinds of relation index.
    enum ERelationKind : int32_t { rkStandard, rkPhonetic, rkMultiWord, rkMultiWordPhonetic };

    // One bound relation index: its name, the level codes of its parent and child level and
    // its kind. The region type index has no IndexDatabase (see RegionTypeIndex()).
    struct Relation {
        std::string name;
        int32_t parentLevel = 0;
        int32_t childLevel = 0;
        ERelationKind kind = rkStandard;
        IndexDatabase* index = nullptr; // owned by the database; null for the region types
    };

    static constexpr size_t kRelationCount = 32;

    explicit CAddressDatabase(CDataAccessManager_Impl* manager);
    virtual ~CAddressDatabase();
    CAddressDatabase(const CAddressDatabase&) = delete;
    CAddressDatabase& operator=(const CAddressDatabase&) = delete;

    // The relation indices in binding order.
    const std::vector<Relation>& Relations() const noexcept { return m_relations; }
    // The relation index of that name; null for an unknown name and the region type index.
    IndexDatabase* FindIndex(std::string_view name) const;

    CPreprocessor& Preprocessor() noexcept { return m_preprocessor; }
    RegionPrimaryDataAccess& Region() noexcept { return m_region; }
    CityPrimaryDataAccess& City() noexcept { return m_city; }
    City2PrimaryDataAccess& City2() noexcept { return m_city2; }
    StreetPrimaryDataAccess& Street() noexcept { return m_street; }
    HNrPrimaryDataAccess& HNr() noexcept { return m_hnr; }
    TownPrimaryDataAccess& Town() noexcept { return *m_pTown; }
    CRegionTypeIndex& RegionTypeIndex() noexcept { return m_regionTypes; }
    CAliasIndex& AliasIndex() noexcept { return *m_pAliasIndex; }
    ExtendedPostcodeIndex& ExtendedPostcodes() noexcept { return *m_pExtendedPostcodes; }
    GeoAccessSource& Source() noexcept { return *m_pSource; }
    // The map's language table as the rule tables read it.
    const LanguageResolver& Languages() const noexcept { return *m_pLanguages; }
    // The rule tables of the index folder ("Phoneme.nam", "SpecialCharacter.nam"), loaded by
    // Open (the built-in rows with a warning when a file is missing).
    PhonemeTable& Phonemes() noexcept { return m_phonemes; }
    SpecialCharacterTable& SpecialCharacters() noexcept { return m_specialCharacters; }
    // The dictionaries of the preprocessor, filled by Open after the rule tables are loaded.
    DictionaryDb& Dictionaries() noexcept { return *m_pDictionaries; }
    CDataAccessManager_Impl* DataAccessManager() const noexcept { return m_pManager; }
    // What the result list knows of this database; the records of its searches point to it.
    const AddressResultDatabase& ResultView() const noexcept { return *m_pResultView; }

    const WideString& Directory() const noexcept { return m_directory; }
    const WideString& BaseName() const noexcept { return m_baseName; }
    WideString GetDirectory() const { return m_directory; }
    int32_t GetName(Utf8String& name) const;
    // The names of Town record `townHandle` as results show them: `name` the town's map name
    // in language 0, prefixed by its parent town's name and a blank when the town has a parent
    // and the map has city parts; `secondText` the town's postcode. Both are emptied first;
    // 0 or the code of the record read.
    int32_t GetTownNames(uint32_t townHandle, Utf8String& name, Utf8String& secondText);

    // Stores the directory (with "/" appended unless it ends in "/" or "\\") and the name,
    // opens the map data source on directory + name and hands the directory to every level and
    // index. The source's result: 0 also without ".gcx" (see HasGcx), else the mapped code of
    // GeoAccessError.h, logged; the other steps run in every case.
    int32_t SetPath(const WideString& directory, const WideString& name);
    // Opens the source, the levels, the relation indices and the extended postcode index and
    // logs each step, then loads the rule tables. options: passed to the levels; 0x10000
    // preloads the map data. 0, the OR of the failing codes (the table loads' included), or
    // -4000 when a mandatory kind of search data is incomplete.
    int32_t Open(int32_t options);
    // Closes everything Open opened; a second Close does nothing.
    void Close();
    // The version triples of "Statistics.nam", read on the first call after construction or
    // Close (zeros while the file is missing or its major is 0); always 0.
    int32_t GetFormatVersion(int32_t& major, int32_t& minor, int32_t& revision);
    int32_t GetDataVersion(int32_t& major, int32_t& minor, int32_t& revision);
    // Empties the search cache of every relation index; 0.
    int32_t ClearIndexCaches();
    // Releases the levels' cursors and the accessed map data; the OR of the results.
    int32_t ReleaseDataCaches();

    // What a search read, for the map data cache to read ahead next time: MarkUsage marks, in
    // the usage map, the ranges of the six levels' handle, language and name files and of the
    // three files of every relation index a search, count or listing has used since
    // construction;
    // Preload hands the head areas of the levels' files and of those indices' files to the
    // collector (a speedup index recording for the speedup file). Only files read from the
    // folder's block container take part; the OR of the results.
    int32_t MarkUsage(CPreloadJob& usageMap);
    int32_t Preload(SpeedupIndex& collector);

    bool HasStreetDirectory() const noexcept { return m_openFlags[2] != 0; }
    bool HasCityParts() const noexcept { return m_openFlags[0] != 0; }
    bool HasGcx() const noexcept { return m_openFlags[1] != 0; }
    // After SetPath or Open: "<file>: map data file refused: <reason>" when one of the data
    // set's map data files (".lv1", ".gcd", ".gcx") is there but could not be opened (a
    // damaged file), else empty.
    const std::string& SourceRefusal() const noexcept { return m_sourceRefusal; }
    // Mandatory [0..3] and found [4..7] flags of standard, phonetic, multi-word standard and
    // multi-word phonetic data.
    const std::array<uint8_t, 8>& SearchDataFlags() const noexcept { return m_searchData; }

    static constexpr int32_t kPreloadOption = 0x10000;

protected:
    // Preloads the map data of the opened source (option 0x10000 of Open): 0 or a map data
    // code. A derived database may stand in for the source here.
    virtual int32_t PreloadSource();
    // Reads ahead (option 0x10000 of Open) the container ranges of the levels and relation
    // indices whose heads the loaded speedup file holds copies of, as MarkUsage marks them: the
    // number of blocks read, or a map data code.
    int32_t PreloadIndexUsage();

    CDataAccessManager_Impl* m_pManager; // borrowed
    CPreprocessor m_preprocessor;        // with the default word separators
    RegionPrimaryDataAccess m_region;
    CityPrimaryDataAccess m_city;
    City2PrimaryDataAccess m_city2;
    StreetPrimaryDataAccess m_street;
    HNrPrimaryDataAccess m_hnr;
    // The key fields of the relation indices; each connection borrows one.
    CTownField m_townField;
    CStreetField m_streetField;
    CPostcodeField m_postcodeField;
    CRegionField m_regionField;
    CHouseNumberField m_houseNumberField;
    CRegionTypeIndex m_regionTypes;
    std::unique_ptr<GeoAccessSource> m_pSource;
    std::unique_ptr<LanguageResolver> m_pLanguages; // over m_pSource
    PhonemeTable m_phonemes;
    SpecialCharacterTable m_specialCharacters;
    // The term tables of the map's geocoding file: region (table 0) and link (table 1) terms.
    GcdTermRecordCursor m_regionTerms;
    GcdTermRelationCursor m_regionTermRelations;
    GcdTermRecordCursor m_linkTerms;
    GcdTermRelationCursor m_linkTermRelations;
    std::unique_ptr<DictionaryDb> m_pDictionaries; // over the cursors and tables above
    std::unique_ptr<TownPrimaryDataAccess> m_pTown;
    std::unique_ptr<AddressResultDatabase> m_pResultView; // over this database
    // Owned in construction order; m_relations lists them in binding order.
    std::vector<std::unique_ptr<IndexDatabase>> m_indices;
    std::vector<Relation> m_relations;
    std::unique_ptr<RelationDataLevel> m_pTownStandardLevel;
    std::unique_ptr<RelationDataLevel> m_pTownMultiWordLevel;
    std::unique_ptr<CAliasIndex> m_pAliasIndex;
    std::unique_ptr<ExtendedPostcodeIndex> m_pExtendedPostcodes;
    // Format and data version, read on first request from the statistics file's header.
    std::array<uint32_t, 3> m_formatVersion{};
    std::array<uint32_t, 3> m_dataVersion{};
    WideString m_directory;
    WideString m_baseName;
    // Set by SetPath and Open: the city-parts flag, the ".gcx" presence flag and the
    // street-directory flag.
    std::array<uint8_t, 3> m_openFlags{1, 0, 0};
    std::array<uint8_t, 8> m_searchData{};
    std::string m_sourceRefusal;

private:
    int32_t OpenSource();
    void ReadVersions();
    void DumpMetadata();
    IndexDatabase& AddIndex(std::unique_ptr<IndexDatabase> index, const std::string& name);
    void BindRelations();
    std::vector<std::pair<std::string, IndexDatabase*>> m_constructed; // by name
};

// The map's code of a language name (case-insensitive): "DEFAULT" gives 48 and 0; a name the
// map's language table lacks gives 48 and -4800 with a warning; without a language table the
// code stays as the caller set it and the result is 0.
int16_t ResolveLanguage(CAddressDatabase& database, const Utf8String& name, int16_t& code);
