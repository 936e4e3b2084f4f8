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
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "platform/com/ComPtr.h"

namespace geocoder {

class CGeocoder;

class CRefTableBase {
public:
    explicit CRefTableBase(const ExtBSTR& name) : m_strName(name) {}
    CRefTableBase(const CRefTableBase&) = delete;
    CRefTableBase& operator=(const CRefTableBase&) = delete;
    virtual ~CRefTableBase() = default;

    ExtBSTR m_strName;
};

class CRefTable : public CRefTableBase {
public:
    // provider answers _ILocatingEngineProvider; when it also answers ILayerModel, the alias
    // files in the folder of its data path go into a new alias manager. A failure there
    // leaves the table without aliases.
    CRefTable(const ExtBSTR& name, IUnknown* provider, CGeocoder* geocoder);
    ~CRefTable() override;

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
