#pragma once
// Component categories: classes are registered as implementing or requiring categories, and
// clients enumerate the classes of a category. The manager (CLSID_StdComponentCategoriesMgr)
// answers ICatRegister and ICatInformation and keeps everything in the registry:
//
//   HKEY_CLASSES_ROOT\Component Categories\{catid}   value "<locale in hex>" = description
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\Implemented Categories\{catid}
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\Required Categories\{catid}

#include "platform/com/Unknown.h"

inline constexpr CLSID CLSID_StdComponentCategoriesMgr =
    MakeGuid("0002E005-0000-0000-C000-000000000046");
inline constexpr IID IID_IEnumGUID = MakeGuid("0002E000-0000-0000-C000-000000000046");
inline constexpr IID IID_IEnumCATEGORYINFO = MakeGuid("0002E011-0000-0000-C000-000000000046");
inline constexpr IID IID_ICatRegister = MakeGuid("0002E012-0000-0000-C000-000000000046");
inline constexpr IID IID_ICatInformation = MakeGuid("0002E013-0000-0000-C000-000000000046");

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};

class IEnumGUID : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumGUID;
    using Base = IUnknown;

    virtual HRESULT Next(ULONG celt, GUID* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumGUID** ppenum) = 0;

protected:
    ~IEnumGUID() = default;
};

using IEnumCLSID = IEnumGUID;
using IEnumCATID = IEnumGUID;

class IEnumCATEGORYINFO : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumCATEGORYINFO;
    using Base = IUnknown;

    virtual HRESULT Next(ULONG celt, CATEGORYINFO* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumCATEGORYINFO** ppenum) = 0;

protected:
    ~IEnumCATEGORYINFO() = default;
};

class ICatRegister : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICatRegister;
    using Base = IUnknown;

    virtual HRESULT RegisterCategories(ULONG cCategories, CATEGORYINFO rgCategoryInfo[]) = 0;
    virtual HRESULT UnRegisterCategories(ULONG cCategories, CATID rgcatid[]) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories,
                                                CATID rgcatid[]) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories,
                                                  CATID rgcatid[]) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories,
                                               CATID rgcatid[]) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories,
                                                 CATID rgcatid[]) = 0;

protected:
    ~ICatRegister() = default;
};

class ICatInformation : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICatInformation;
    using Base = IUnknown;

    virtual HRESULT EnumCategories(LCID lcid, IEnumCATEGORYINFO** ppenumCategoryInfo) = 0;
    // The description in a new CoTaskMemAlloc block; CAT_E_CATIDNOEXIST, CAT_E_NODESCRIPTION.
    virtual HRESULT GetCategoryDesc(REFCATID rcatid, LCID lcid, LPWSTR* pszDesc) = 0;
    // The registered classes that implement at least one of the cImplemented categories and
    // whose required categories are all among the cRequired ones. A count of (ULONG)-1 means
    // "any" for that side.
    virtual HRESULT EnumClassesOfCategories(ULONG cImplemented, const CATID rgcatidImpl[],
                                            ULONG cRequired, const CATID rgcatidReq[],
                                            IEnumGUID** ppenumClsid) = 0;
    // S_OK when the class qualifies as in EnumClassesOfCategories, S_FALSE otherwise.
    virtual HRESULT IsClassOfCategories(REFCLSID rclsid, ULONG cImplemented,
                                        const CATID rgcatidImpl[], ULONG cRequired,
                                        const CATID rgcatidReq[]) = 0;
    virtual HRESULT EnumImplCategoriesOfClass(REFCLSID rclsid, IEnumGUID** ppenumCatid) = 0;
    virtual HRESULT EnumReqCategoriesOfClass(REFCLSID rclsid, IEnumGUID** ppenumCatid) = 0;

protected:
    ~ICatInformation() = default;
};
