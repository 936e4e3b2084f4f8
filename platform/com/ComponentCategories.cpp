/*
 * Keeps component categories in the registry and answers questions about them by reading it again
 * on each call, so the manager object holds no state of its own. Registration writes descriptions
 * below the category key and marks below the class key; the query methods read the same paths back
 * through CategoriesOf, Qualifies and Description. Enumerators are handed a list collected
 * beforehand, so later registry changes do not alter the list. The registry work of the methods
 * runs inside Guard, which turns exceptions into result codes.
 */
#include "platform/com/ComponentCategories.h"

#include "platform/com/BuiltinClasses.h"
#include "platform/com/ComObject.h"
#include "platform/com/Enumerator.h"
#include "platform/com/Memory.h"
#include "platform/com/RegistryText.h"
#include "platform/registry/Registry.h"

#include <cstring>

namespace com {
namespace {

// As a count this means that the side is not checked at all. It has to be tested before the count
// is used as an array length, since it is the largest ULONG.
constexpr ULONG kAny = static_cast<ULONG>(-1);
const std::u16string kCategories = u"Component Categories";

// Names the registry value that holds a description: lowercase hexadecimal without leading zeros,
// built from the lowest digit up. 0x0409 gives "409", and 0 gives "0" because the loop body runs
// once before the test. Writing and reading both go through here, so a change of format would hide
// descriptions already stored.
std::u16string LocaleName(LCID lcid) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), kDigits[lcid & 0xF]);
        lcid >>= 4;
    } while (lcid != 0);
    return text;
}

std::u16string ClassKey(REFCLSID clsid) {
    return u"CLSID\\" + GuidText(clsid);
}

// The categories listed below a class's "Implemented Categories" or "Required Categories".
std::vector<CATID> CategoriesOf(REFCLSID clsid, const char16_t* kind) {
    std::vector<CATID> ids;
    for (const std::u16string& name :
         RegistrySubkeys(HKEY_CLASSES_ROOT, ClassKey(clsid) + u"\\" + kind)) {
        CATID id{};
        // Subkeys whose names do not parse as a GUID are passed over rather than failing the whole
        // list.
        if (ParseGuid(name.c_str(), name.size(), id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

// A count of 0 answers false without touching list, which may then be null.
bool Contains(const CATID* list, ULONG count, REFCATID id) {
    for (ULONG i = 0; i < count; ++i) {
        if (list[i] == id) {
            return true;
        }
    }
    return false;
}

// The two sides are tested differently. One match is enough among the implemented categories,
// while every category the class requires must be offered by the caller. A cImplemented of 0
// therefore matches no class, whereas a cRequired of 0 accepts the classes that require nothing.
bool Qualifies(REFCLSID clsid, ULONG cImplemented, const CATID rgcatidImpl[], ULONG cRequired,
               const CATID rgcatidReq[]) {
    if (cImplemented != kAny) {
        bool any = false;
        for (const CATID& id : CategoriesOf(clsid, u"Implemented Categories")) {
            if (Contains(rgcatidImpl, cImplemented, id)) {
                any = true;
                break;
            }
        }
        if (!any) {
            return false;
        }
    }
    if (cRequired != kAny) {
        // If a class requires A and B and the caller offers only A, B is not found and the class
        // is refused. A class with no required categories passes the loop untouched.
        for (const CATID& id : CategoriesOf(clsid, u"Required Categories")) {
            if (!Contains(rgcatidReq, cRequired, id)) {
                return false;
            }
        }
    }
    return true;
}

// Reads the description of a category in the locale asked for, else in any locale.
bool Description(REFCATID catid, LCID lcid, std::u16string& text) {
    // The exact locale is tried first by its value name. Only if that fails are the key's values
    // walked, and the first usable string wins, in whatever order the registry lists them.
    const std::u16string key = kCategories + u"\\" + GuidText(catid);
    if (ReadRegistryString(HKEY_CLASSES_ROOT, key, LocaleName(lcid).c_str(), text)) {
        return true;
    }
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) !=
        ERROR_SUCCESS) {
        return false;
    }
    bool found = false;
    char16_t name[64];
    for (DWORD index = 0; !found; ++index) {
        // Set again for each value, because RegEnumValueW takes the buffer size in this variable
        // and overwrites it with the length of the name.
        DWORD length = 64;
        DWORD type = 0;
        const LONG rc =
            RegEnumValueW(handle, index, name, &length, nullptr, &type, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        // A length of 0 is the key's unnamed default value, which belongs to no locale.
        if (rc == ERROR_SUCCESS && type == REG_SZ && length > 0) {
            found = ReadRegistryString(HKEY_CLASSES_ROOT, key, name, text);
        }
    }
    RegCloseKey(handle);
    return found;
}

using CEnumGuid = Enumerator<IEnumGUID, ValueEnumPolicy<GUID>>;
using CEnumCategoryInfo = Enumerator<IEnumCATEGORYINFO, ValueEnumPolicy<CATEGORYINFO>>;

// ICatRegister is listed first and so supplies the object's IUnknown identity. The methods share
// no members, only the registry.
class CCategoryManager final : public ComObject<CCategoryManager, ICatRegister, ICatInformation> {
public:
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO infos[]) override {
        if (count > 0 && infos == nullptr) {
            return E_POINTER;
        }
        return Guard([&] {
            for (ULONG i = 0; i < count; ++i) {
                const CATEGORYINFO& info = infos[i];
                size_t length = 0;
                // Stops at 127 characters even if the caller's 128-element array has no
                // terminator, so the scan stays inside the array.
                while (length < 127 && info.szDescription[length] != 0) {
                    ++length;
                }
                if (!WriteRegistryString(HKEY_CLASSES_ROOT,
                                         kCategories + u"\\" + GuidText(info.catid),
                                         LocaleName(info.lcid).c_str(),
                                         std::u16string(info.szDescription, length))) {
                    // Entries written before the failing one stay registered; nothing is rolled
                    // back.
                    return E_FAIL;
                }
            }
            return S_OK;
        });
    }

    // Removes each category's key with its descriptions in all locales. The marks below the
    // classes that name the category are left alone, and a failure leaves the earlier deletions in
    // place.
    HRESULT UnRegisterCategories(ULONG count, CATID ids[]) override {
        if (count > 0 && ids == nullptr) {
            return E_POINTER;
        }
        return Guard([&] {
            for (ULONG i = 0; i < count; ++i) {
                if (!DeleteRegistryTree(HKEY_CLASSES_ROOT,
                                        kCategories + u"\\" + GuidText(ids[i]))) {
                    return E_FAIL;
                }
            }
            return S_OK;
        });
    }

    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID ids[]) override {
        return RegisterClassCategories(clsid, count, ids, u"Implemented Categories");
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID ids[]) override {
        return UnregisterClassCategories(clsid, count, ids, u"Implemented Categories");
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID ids[]) override {
        return RegisterClassCategories(clsid, count, ids, u"Required Categories");
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID ids[]) override {
        return UnregisterClassCategories(clsid, count, ids, u"Required Categories");
    }

    HRESULT EnumCategories(LCID lcid, IEnumCATEGORYINFO** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        return Guard([&] {
            auto items = std::make_shared<std::vector<CATEGORYINFO>>();
            for (const std::u16string& name : RegistrySubkeys(HKEY_CLASSES_ROOT, kCategories)) {
                CATEGORYINFO info{};
                if (!ParseGuid(name.c_str(), name.size(), info.catid)) {
                    continue;
                }
                // The entry carries the locale asked for, even when Description fell back to a
                // text stored for another one.
                info.lcid = lcid;
                std::u16string text;
                // The result is ignored on purpose of listing: a category without a description
                // still gets an entry.
                Description(info.catid, lcid, text);
                // At most 127 characters are copied into the zeroed 128-element array, so the last
                // element remains the terminator. A text of 200 characters is cut to 127.
                const size_t length = text.size() < 127 ? text.size() : 127;
                std::memcpy(info.szDescription, text.data(), length * sizeof(OLECHAR));
                items->push_back(info);
            }
            return CEnumCategoryInfo::Create(std::move(items), out);
        });
    }

    HRESULT GetCategoryDesc(REFCATID catid, LCID lcid, LPWSTR* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        return Guard([&] {
            const std::u16string key = kCategories + u"\\" + GuidText(catid);
            HKEY handle = nullptr;
            // The key is opened only to tell an absent category from one that has no description,
            // as Description answers false for both.
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) !=
                ERROR_SUCCESS) {
                return CAT_E_CATIDNOEXIST;
            }
            RegCloseKey(handle);
            std::u16string text;
            if (!Description(catid, lcid, text)) {
                return CAT_E_NODESCRIPTION;
            }
            // The block has room for the terminator, which the copy below takes along from
            // c_str(). The caller owns it and frees it with CoTaskMemFree.
            auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
            if (copy == nullptr) {
                return E_OUTOFMEMORY;
            }
            std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
            *out = copy;
            return S_OK;
        });
    }

    HRESULT EnumClassesOfCategories(ULONG cImplemented, const CATID rgcatidImpl[], ULONG cRequired,
                                    const CATID rgcatidReq[], IEnumGUID** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        // A null list is accepted when its count is 0 or kAny, since Contains never reads it in
        // either case.
        if ((cImplemented != kAny && cImplemented > 0 && rgcatidImpl == nullptr) ||
            (cRequired != kAny && cRequired > 0 && rgcatidReq == nullptr)) {
            return E_INVALIDARG;
        }
        return Guard([&] {
            auto items = std::make_shared<std::vector<GUID>>();
            for (const std::u16string& name : RegistrySubkeys(HKEY_CLASSES_ROOT, u"CLSID")) {
                CLSID clsid{};
                // The order matters: ParseGuid fills clsid before Qualifies looks up that class's
                // categories.
                if (ParseGuid(name.c_str(), name.size(), clsid) &&
                    Qualifies(clsid, cImplemented, rgcatidImpl, cRequired, rgcatidReq)) {
                    items->push_back(clsid);
                }
            }
            return CEnumGuid::Create(std::move(items), out);
        });
    }

    HRESULT IsClassOfCategories(REFCLSID clsid, ULONG cImplemented, const CATID rgcatidImpl[],
                                ULONG cRequired, const CATID rgcatidReq[]) override {
        if ((cImplemented != kAny && cImplemented > 0 && rgcatidImpl == nullptr) ||
            (cRequired != kAny && cRequired > 0 && rgcatidReq == nullptr)) {
            return E_INVALIDARG;
        }
        return Guard([&] {
            // S_FALSE is a success code too, so callers must compare with S_OK instead of using
            // SUCCEEDED. With kAny on both sides the answer is S_OK without a look at the
            // registry.
            return Qualifies(clsid, cImplemented, rgcatidImpl, cRequired, rgcatidReq) ? S_OK
                                                                                      : S_FALSE;
        });
    }

    HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) override {
        return EnumOfClass(clsid, u"Implemented Categories", out);
    }
    HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) override {
        return EnumOfClass(clsid, u"Required Categories", out);
    }

private:
    // Runs a method body so that no exception crosses the interface boundary. Callers check their
    // pointers and clear *out beforehand, so a body that throws before storing a result leaves the
    // caller with null.
    template <class Body> static HRESULT Guard(Body&& body) noexcept {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    HRESULT RegisterClassCategories(REFCLSID clsid, ULONG count, CATID ids[],
                                    const char16_t* kind) {
        if (count > 0 && ids == nullptr) {
            return E_POINTER;
        }
        return Guard([&] {
            for (ULONG i = 0; i < count; ++i) {
                // The key's existence is the whole record; no value is written below it.
                // CategoriesOf later reads the category back from the key's name.
                if (!CreateRegistryKey(HKEY_CLASSES_ROOT,
                                       ClassKey(clsid) + u"\\" + kind + u"\\" + GuidText(ids[i]))) {
                    return E_FAIL;
                }
            }
            return S_OK;
        });
    }

    HRESULT UnregisterClassCategories(REFCLSID clsid, ULONG count, CATID ids[],
                                      const char16_t* kind) {
        if (count > 0 && ids == nullptr) {
            return E_POINTER;
        }
        return Guard([&] {
            const std::u16string base = ClassKey(clsid) + u"\\" + kind;
            for (ULONG i = 0; i < count; ++i) {
                if (!DeleteRegistryTree(HKEY_CLASSES_ROOT, base + u"\\" + GuidText(ids[i]))) {
                    return E_FAIL;
                }
            }
            // An empty list key goes with its last category.
            if (RegistrySubkeys(HKEY_CLASSES_ROOT, base).empty()) {
                // The result is not checked, because an empty list key that stays behind reads the
                // same as none: CategoriesOf finds no categories in it.
                RegDeleteKeyW(HKEY_CLASSES_ROOT, base.c_str());
            }
            return S_OK;
        });
    }

    // Shared by both per-class enumerations; kind must be one of the two key names used at
    // registration, or the list is looked up in the wrong place.
    HRESULT EnumOfClass(REFCLSID clsid, const char16_t* kind, IEnumGUID** out) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        return Guard([&] {
            auto items = std::make_shared<std::vector<GUID>>(CategoriesOf(clsid, kind));
            return CEnumGuid::Create(std::move(items), out);
        });
    }
};

} // namespace

// CCategoryManager does not declare kAggregatable, so a non-null outer is refused with
// CLASS_E_NOAGGREGATION. Each successful call creates a separate manager, which is harmless as
// they all work on the same registry keys.
HRESULT CreateCategoryManager(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CCategoryManager>(outer, riid, ppv);
}

} // namespace com
