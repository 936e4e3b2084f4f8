#pragma once
// The recordset of the town layer's address searches (executeSearch and Geocode): instead of a
// query text it is filled by one search, whose node (LocatingEngineSearch.h, or for base
// profile 100 ReverseLocatingSearch.h) becomes the root of its predicate tree; every field of
// the result record (LocatingResultRecord.h) is selected in table order and the first row is
// fetched. From then on it is an ordinary geo recordset. A query text opened on it finds
// nothing of its own (no predicate factories).
//
// The address search engine and the reverse locator come from the town connection behind the
// active connection (LocatingEngineConnection.h); the engines the connections make for the
// recordsets are the address search library's own, wrapped by AddressEngineHolder and
// ReverseLocatorHolder, which the factories below create. The search's time limit is the
// connection's CommandTimeout, the extended postcode files the connection's ".ezi" list.
//
// A fill on an open recordset closes it and fails; the next fill succeeds. Errors of the
// search itself (engine codes, a cancel) do not fail the fill: the recordset is then at EOF.
// Results that cannot be placed on the map (the kernel's Transform or its coordinate library
// missing) fail it with the text that names what is missing, as a refused data set does.
// A fill holds the recordset's lock while the engine searches; the nodes take the engine's
// own lock. Cancel reaches the running node without the recordset's lock.

#include "kernel/layers/LocatingEngineConnection.h"
#include "kernel/layers/builtin/AddressSearchEngine.h"
#include "kernel/layers/builtin/LayerRecordsets.h"
#include "kernel/layers/builtin/TownModel.h"

#include <memory>
#include <string>

class ILocatingEngine;
class ReverseLocator;

namespace builtinlayers {

// The address search library's engine as the town connections share it. It is also the
// engine of the town text search (AddressSearchEngine.h): its parameter set, input address and
// result set are the library engine's, read and written by name. Results().Hit(i) reads the
// i-th result of the last search into one current hit, which the next Hit call replaces.
class AddressEngineHolder final : public layers::LocatingEngine, public LocatingEngine {
public:
    explicit AddressEngineHolder(std::unique_ptr<ILocatingEngine> engine);
    ~AddressEngineHolder() override;
    void CloseDatabaseGroup(int32_t group) override;
    ILocatingEngine& Engine() const noexcept { return *m_engine; }
    // Why a data set of the folder was refused at open (the database list's OpenFailure: a
    // damaged file, a want of descriptors); empty when none was. A search over the engine fails
    // with it when no data set is open, or when its answer may lie in the refused one
    // (ILocatingEngine::Search).
    const std::string& OpenFailure() const noexcept { return m_openFailure; }
    void SetOpenFailure(std::string text) { m_openFailure = std::move(text); }

    LocatingParameterSet& Parameters() override;
    LocatingInputAddress& Input() override;
    int32_t Search(int32_t& count) override;
    void Stop() override;
    const LocatingResultList& Results() const override;

private:
    class ParameterAdapter;
    class InputAdapter;
    class ResultAdapter;

    std::unique_ptr<ILocatingEngine> m_engine;
    std::unique_ptr<ParameterAdapter> m_parameters;
    std::unique_ptr<InputAdapter> m_input;
    std::unique_ptr<ResultAdapter> m_results;
    std::string m_openFailure;
};

// Makes engines with the address databases of the connection's folder opened.
class AddressEngineFactory final : public layers::LocatingEngineFactory {
public:
    std::unique_ptr<layers::LocatingEngine> CreateEngine(const ExtPath& folder,
                                                         int32_t& group) override;
};

// The reverse locator of the address search library behind the town connection.
class ReverseLocatorHolder final : public layers::ReverseLocator {
public:
    ReverseLocatorHolder();
    ~ReverseLocatorHolder() override;
    int32_t OpenRoutingData(const std::string& folder) override;
    ::ReverseLocator& Locator() const noexcept { return *m_locator; }

private:
    std::unique_ptr<::ReverseLocator> m_locator;
};

class ReverseLocatorHolderFactory final : public layers::ReverseLocatorFactory {
public:
    std::unique_ptr<layers::ReverseLocator>
    CreateReverseLocator(CDataAccessManager_Impl* manager) override;
};

class CLocatingEngineGeoRecordset : public LayerRecordset<CLocatingEngineGeoRecordset> {
public:
    CLocatingEngineGeoRecordset();

    // baseProfile 100: the reverse search of the searchInfo position; any other: the address
    // search of the searchInfo rows with that base profile. model: the town model that lends its
    // reverse locator; the reverse search holds a reference on it (may be null).
    HRESULT openAndFill(LONG baseProfile, VARIANT& searchInfo, IUnknown* model, LONG maxResults);
    HRESULT openAndFillNative(const NativeAddress& address, LONG maxResults);

    std::unique_ptr<layers::GeoRecordBase> CreateRecord() override;
    HRESULT OnActiveConnection() override;

    int32_t TimeLimit() const noexcept { return m_timeLimit; }
    // Whether the last fill failed with a text the caller must get instead of an empty
    // recordset: a data set of the connection was refused at open, its search met a damaged
    // address index file, or the results cannot be placed on the map (named in that fill's
    // error info).
    bool FillFailed() const noexcept { return m_bFillFailed; }

protected:
    // For the town layer's query recordset: its predicates read the layer's files through the
    // search sources the factory makes.
    explicit CLocatingEngineGeoRecordset(SearchSourceFactory factory);

    // The connection's address search engine and its lock; false (both left alone) without one.
    bool AddressEngine(AddressEngineHolder*& engine, CSyncMutex*& lock) const;
    // The connection's extended postcode files; null before a connection was bound.
    const std::vector<ExtBSTR>* PostcodeFiles() const noexcept { return m_postcodeFiles; }

private:
    struct FillTexts {
        const char16_t* invalid;
        const char16_t* notOpen;
        const char16_t* stillOpen;
        const char16_t* noEngine;
    };
    // Steps shared by both fills up to the search node; S_OK to go on.
    HRESULT BeginFill(const FillTexts& texts);
    // The address search's fill: a search that met a damaged address index file, or that
    // answers no row or may have needed a data set refused at open (refusal: the engine's
    // OpenFailure), leaves no rows and fails with the text that names the file, behind the
    // method's name.
    HRESULT FillFromSearch(const char16_t* method, const std::string& refusal,
                           std::unique_ptr<geoquery::GeoPredicate> root);

    layers::CLocatingEngineConnection* m_townConnection = nullptr; // borrowed
    int32_t m_timeLimit = 0;
    bool m_bFillFailed = false;
    const std::vector<ExtBSTR>* m_postcodeFiles = nullptr; // borrowed from the connection
};

// The maker the town models use: a new recordset bound to the model's connection and filled.
class LocatingEngineRecordsetMaker final : public LocatingRecordsetMaker {
public:
    ComPtr<IGeoRecordset> ExecuteSearch(IGeoConnection& connection, ITownModel& model,
                                        LONG baseProfile, const VARIANT& searchInfo,
                                        LONG resultLimit) override;
    ComPtr<IGeoRecordset> Geocode(IGeoConnection& connection, ITownModel& model,
                                  const NativeAddress& address, LONG resultLimit) override;
};

// Installs (true) or removes (false) the process's address search: the engine and reverse
// locator factories of the town connections and the recordset maker of the town models. Done
// once at start-up and undone at shut-down, while no town connection is open.
void InstallAddressSearch(bool install) noexcept;

} // namespace builtinlayers
