#pragma once
// The reference tables of a geocoder: each wraps the address search of one kernel town layer
// under a name. CRefTableBase holds the name; CRefTable holds the town layer's search
// interface and, when alias files ("*.mga") lie beside the town layer's data, one kernel alias
// manager with those files in directory order.
//
// A table holds one reference to each interface and releases them when it is destroyed; the
// owning geocoder is borrowed and outlives its tables. Construction and destruction write a
// trace line on "CVN.GCD"; a logging failure never fails them. Tables hold no lock: the
// geocoder's host thread and its suggestion worker take turns.

#include "common/bstr/ExtBSTR.h"
#include "geocoder/AddressRecords.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "platform/com/ComPtr.h"

namespace geocoder {

// The coordinates the kernel's address search gives a candidate it could not place.
inline constexpr int32_t kUnplacedCoordinate = -1;

class CGeocoder;
class CGeocoderSettings;
class CResultList;

class CRefTableBase {
public:
    explicit CRefTableBase(const ExtBSTR& name) : m_strName(name) {}
    CRefTableBase(const CRefTableBase&) = delete;
    CRefTableBase& operator=(const CRefTableBase&) = delete;
    virtual ~CRefTableBase() = default;

    // The kernel's address search of the table for query; every candidate goes into results,
    // scored, but one at (-1, -1), where the address search leaves a candidate it could not
    // place (its index is damaged): that one is no result, and a warning says so. Throws
    // CGeocodeError(E_ABORT, " Execute fails in <name>") for any failure of the search; the
    // candidates added before it stay in results.
    virtual void Search(CSearchQuery& query, CResultList& results) = 0;
    // The candidates at a position in map units, unscored, with search flags 1 (none at
    // (-1, -1), as for Search). Throws
    // CGeocodeError(E_ABORT) when the kernel call fails or a block of rows has fewer than 31
    // columns.
    virtual void ReverseSearch(int32_t x, int32_t y, CResultList& results) = 0;
    // The location names completing text (after the table's aliases), unscored, one result per
    // name. Throws CGeocodeError(E_ABORT) when the kernel call fails or a block of rows has
    // fewer than 27 columns.
    virtual void Suggest(ExtBSTR text, CResultList& results) = 0;
    // The kernel's split of one address text into address's country number and five texts (the
    // texts emptied first). Throws CGeocodeError(E_ABORT, " ParseAddress fails in <name>") when
    // the kernel fails; otherwise returns its result.
    virtual HRESULT ParseAddress(const ExtBSTR& text, int32_t shortcutType,
                                 CAddressRecord& address) = 0;

    ExtBSTR m_strName;
};

class CRefTable : public CRefTableBase {
public:
    // provider answers _ILocatingEngineProvider; when it also answers ILayerModel, the alias
    // files in the folder of its data path go into a new alias manager. A failure there
    // leaves the table without aliases.
    CRefTable(const ExtBSTR& name, IUnknown* provider, CGeocoder* geocoder);
    ~CRefTable() override;

    // Two ways: with a parameter profile path on the geocoder, the kernel's profile search gets
    // the query's cleaned texts and every candidate comes unfiltered with search flags 0;
    // otherwise the kernel's key/value search gets the normalised query, and each candidate is
    // filtered here (postcode) and given its search flags.
    void Search(CSearchQuery& query, CResultList& results) override;
    void ReverseSearch(int32_t x, int32_t y, CResultList& results) override;
    void Suggest(ExtBSTR text, CResultList& results) override;
    HRESULT ParseAddress(const ExtBSTR& text, int32_t shortcutType,
                         CAddressRecord& address) override;

    // Whether a candidate's texts differ from the query enough to count as a corrected
    // address; never without bit 0x8000 of the flag word.
    static bool IsAddressCorrected(const CSearchQuery& query, const CAddressRecord& candidate,
                                   const CGeocoderSettings& settings);

    CGeocoder* Geocoder() const noexcept { return m_pGeocoder; }
    IAliasManager* AliasManager() const noexcept { return m_pAliasManager.Get(); }
    _ILocatingEngineProvider* Engine() const noexcept { return m_pEngine.Get(); }

private:
    void LoadAliasFiles(IUnknown* provider);

    CGeocoder* m_pGeocoder;
    ComPtr<IAliasManager> m_pAliasManager;
    ComPtr<_ILocatingEngineProvider> m_pEngine;
};

} // namespace geocoder
