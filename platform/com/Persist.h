#pragma once
// The persistence interfaces through which a host saves and restores an object: to a stream,
// a storage, a file or a property bag.

#include "platform/com/PropertyBag.h"
#include "platform/com/Storage.h"

inline constexpr IID IID_IPersist = MakeGuid("0000010C-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistStream = MakeGuid("00000109-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistStreamInit = MakeGuid("7FD52380-4E07-101B-AE2D-08002B2EC713");
inline constexpr IID IID_IPersistStorage = MakeGuid("0000010A-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistFile = MakeGuid("0000010B-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistPropertyBag = MakeGuid("37D84F60-42CB-11CE-8135-00AA004BB851");

class IPersist : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPersist;
    using Base = IUnknown;

    virtual HRESULT GetClassID(CLSID* pClassID) = 0;

protected:
    ~IPersist() = default;
};

class IPersistStream : public IPersist {
public:
    static constexpr const IID& kIid = IID_IPersistStream;
    using Base = IPersist;

    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* pStm) = 0;
    virtual HRESULT Save(IStream* pStm, BOOL fClearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;

protected:
    ~IPersistStream() = default;
};

class IPersistStreamInit : public IPersist {
public:
    static constexpr const IID& kIid = IID_IPersistStreamInit;
    using Base = IPersist;

    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* pStm) = 0;
    virtual HRESULT Save(IStream* pStm, BOOL fClearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* pCbSize) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

class IPersistStorage : public IPersist {
public:
    static constexpr const IID& kIid = IID_IPersistStorage;
    using Base = IPersist;

    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* pStg) = 0;
    virtual HRESULT Load(IStorage* pStg) = 0;
    virtual HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) = 0;
    virtual HRESULT SaveCompleted(IStorage* pStgNew) = 0;
    virtual HRESULT HandsOffStorage() = 0;

protected:
    ~IPersistStorage() = default;
};

class IPersistFile : public IPersist {
public:
    static constexpr const IID& kIid = IID_IPersistFile;
    using Base = IPersist;

    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
    // The current file name in a new CoTaskMemAlloc block the caller frees.
    virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

protected:
    ~IPersistFile() = default;
};

class IPersistPropertyBag : public IPersist {
public:
    static constexpr const IID& kIid = IID_IPersistPropertyBag;
    using Base = IPersist;

    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) = 0;
    virtual HRESULT Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) = 0;

protected:
    ~IPersistPropertyBag() = default;
};
