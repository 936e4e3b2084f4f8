#pragma once
// IStorage: a folder-like tree of named streams and sub-storages, with an in-memory storage.
// Element names are at most 31 characters, compared without regard to case, and may not contain
// "\", "/", ":" or "!". There are no transactions: every change takes effect at once, and
// Commit and Revert do nothing.

#include "platform/com/Stream.h"

inline constexpr IID IID_IStorage = MakeGuid("0000000B-0000-0000-C000-000000000046");
inline constexpr IID IID_IEnumSTATSTG = MakeGuid("0000000D-0000-0000-C000-000000000046");

using SNB = LPOLESTR*;

inline constexpr DWORD STGMOVE_MOVE = 0;
inline constexpr DWORD STGMOVE_COPY = 1;

class IEnumSTATSTG : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumSTATSTG;
    using Base = IUnknown;

    // Each element's status; the caller frees each pwcsName with CoTaskMemFree.
    virtual HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** ppenum) = 0;

protected:
    ~IEnumSTATSTG() = default;
};

class IStorage : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IStorage;
    using Base = IUnknown;

    // Without STGM_CREATE an existing element gives STG_E_FILEALREADYEXISTS; with it the element
    // is replaced by an empty one.
    virtual HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                 DWORD reserved2, IStream** ppstm) = 0;
    // STG_E_FILENOTFOUND when no stream has the name.
    virtual HRESULT OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode,
                               DWORD reserved2, IStream** ppstm) = 0;
    virtual HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                  DWORD reserved2, IStorage** ppstg) = 0;
    virtual HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                SNB snbExclude, DWORD reserved, IStorage** ppstg) = 0;
    virtual HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                           IStorage* pstgDest) = 0;
    virtual HRESULT MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
                                  const OLECHAR* pwcsNewName, DWORD grfFlags) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    // The elements in the order they were created.
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** ppenum) = 0;
    virtual HRESULT DestroyElement(const OLECHAR* pwcsName) = 0;
    virtual HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
    virtual HRESULT SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
                                    const FILETIME* patime, const FILETIME* pmtime) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

protected:
    ~IStorage() = default;
};

using LPSTORAGE = IStorage*;

// A new, empty storage in memory. E_POINTER, E_OUTOFMEMORY.
HRESULT CreateMemoryStorage(IStorage** ppstg) noexcept;
