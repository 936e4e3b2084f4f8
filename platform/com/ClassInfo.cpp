#include "platform/com/ClassInfo.h"

#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Memory.h"

#include <new>
#include <utility>

namespace com {

namespace {

ClassDescription InterfacePart(const ClassInterface& named);

// The type information of a class (TKIND_COCLASS) or of one of its interfaces (TKIND_DISPATCH,
// no interfaces of its own).
class ClassTypeInfo final : public ComObject<ClassTypeInfo, ITypeInfo> {
public:
    ClassTypeInfo(TYPEKIND kind, ClassDescription description)
        : m_kind(kind), m_description(std::move(description)) {}

    HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (ppTypeAttr == nullptr) {
            return E_POINTER;
        }
        auto* attributes = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
        if (attributes == nullptr) {
            *ppTypeAttr = nullptr;
            return E_OUTOFMEMORY;
        }
        *attributes = TYPEATTR{};
        attributes->guid = m_description.clsid;
        attributes->memidConstructor = MEMBERID_NIL;
        attributes->memidDestructor = MEMBERID_NIL;
        attributes->typekind = m_kind;
        attributes->cImplTypes = static_cast<WORD>(m_description.interfaces.size());
        attributes->cbSizeVft = m_kind == TKIND_DISPATCH ? 7 * sizeof(void*) : 0;
        attributes->cbAlignment = sizeof(void*);
        attributes->wTypeFlags = m_description.typeFlags;
        attributes->wMajorVerNum = m_description.majorVersion;
        attributes->wMinorVerNum = m_description.minorVersion;
        attributes->tdescAlias.vt = VT_EMPTY;
        *ppTypeAttr = attributes;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { CoTaskMemFree(pTypeAttr); }

    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override {
        if (pRefType == nullptr) {
            return E_POINTER;
        }
        if (index >= m_description.interfaces.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        *pRefType = index + 1;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override {
        if (pImplTypeFlags == nullptr) {
            return E_POINTER;
        }
        if (index >= m_description.interfaces.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        *pImplTypeFlags = m_description.interfaces[index].flags;
        return S_OK;
    }
    HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr) {
            return E_POINTER;
        }
        *ppTInfo = nullptr;
        if (hRefType == 0 || hRefType > m_description.interfaces.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        try {
            *ppTInfo = MakeComObject<ClassTypeInfo>(
                           TKIND_DISPATCH, InterfacePart(m_description.interfaces[hRefType - 1]))
                           .Detach();
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override {
        if (memid != MEMBERID_NIL) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (pBstrName != nullptr) {
            *pBstrName = SysAllocString(m_description.name.c_str());
        }
        if (pBstrDocString != nullptr) {
            *pBstrDocString = m_description.description.empty()
                                  ? nullptr
                                  : SysAllocString(m_description.description.c_str());
        }
        if (pdwHelpContext != nullptr) {
            *pdwHelpContext = 0;
        }
        if (pBstrHelpFile != nullptr) {
            *pBstrHelpFile = nullptr;
        }
        return S_OK;
    }
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) override {
        if (ppvObj == nullptr) {
            return E_POINTER;
        }
        *ppvObj = nullptr;
        if (m_kind != TKIND_COCLASS) {
            return E_NOTIMPL;
        }
        return CoCreateInstance(m_description.clsid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppvObj);
    }

    // A type without members.
    HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT GetFuncDesc(UINT, FUNCDESC**) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetVarDesc(UINT, VARDESC**) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetNames(MEMBERID, BSTR*, UINT, UINT* pcNames) override {
        if (pcNames != nullptr) {
            *pcNames = 0;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
    HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    HRESULT GetMops(MEMBERID, BSTR* pBstrMops) override {
        if (pBstrMops != nullptr) {
            *pBstrMops = nullptr;
        }
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    void ReleaseFuncDesc(FUNCDESC*) override {}
    void ReleaseVarDesc(VARDESC*) override {}

private:
    TYPEKIND m_kind;
    ClassDescription m_description;
};

// The interface's own type information, as the class's GetRefTypeInfo makes it.
ClassDescription InterfacePart(const ClassInterface& named) {
    ClassDescription part;
    part.clsid = named.iid;
    part.name = named.name;
    part.typeFlags = 0;
    return part;
}

} // namespace

HRESULT CreateClassTypeInfo(const ClassDescription& description, ITypeInfo** ppTI) noexcept {
    if (ppTI == nullptr) {
        return E_POINTER;
    }
    *ppTI = nullptr;
    try {
        ClassDescription copy = description;
        if (copy.description.empty()) {
            LPOLESTR progId = nullptr;
            if (SUCCEEDED(ProgIDFromCLSID(copy.clsid, &progId)) && progId != nullptr) {
                copy.description = progId;
                CoTaskMemFree(progId);
            }
        }
        *ppTI = MakeComObject<ClassTypeInfo>(TKIND_COCLASS, std::move(copy)).Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace com

namespace com {

HRESULT DualTypeInfo(IUnknown* object, const IID& iid, UINT index, ITypeInfo** ppTI) noexcept {
    if (ppTI == nullptr) {
        return E_POINTER;
    }
    *ppTI = nullptr;
    if (index != 0) {
        return DISP_E_BADINDEX;
    }
    try {
        // The class information names the interface when the class gives it.
        ComPtr<IProvideClassInfo> provider;
        ComPtr<ITypeInfo> classInfo;
        TYPEATTR* attributes = nullptr;
        if (object != nullptr &&
            SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, provider.PutVoid())) &&
            SUCCEEDED(provider->GetClassInfo(classInfo.ReleaseAndGetAddressOf())) && classInfo &&
            SUCCEEDED(classInfo->GetTypeAttr(&attributes))) {
            const UINT count = attributes->cImplTypes;
            classInfo->ReleaseTypeAttr(attributes);
            for (UINT i = 0; i < count; ++i) {
                HREFTYPE reference = 0;
                ComPtr<ITypeInfo> part;
                TYPEATTR* partAttributes = nullptr;
                if (FAILED(classInfo->GetRefTypeOfImplType(i, &reference)) ||
                    FAILED(classInfo->GetRefTypeInfo(reference, part.ReleaseAndGetAddressOf())) ||
                    !part || FAILED(part->GetTypeAttr(&partAttributes))) {
                    continue;
                }
                const bool same = partAttributes->guid == iid;
                part->ReleaseTypeAttr(partAttributes);
                if (same) {
                    *ppTI = part.Detach();
                    return S_OK;
                }
            }
        }
        *ppTI = MakeComObject<ClassTypeInfo>(TKIND_DISPATCH, InterfacePart({iid, u"", 0})).Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace com
