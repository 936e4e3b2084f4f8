/*
 * Implements the in-process COM objects a geocoder test runs against, and the GeocoderKernel that
 * registers class factories for them and points the registry folder setting at a scratch folder
 * for its lifetime. The locator puts maps into the presenter it was initialized with; a map hands
 * out its layers by class id; a town layer answers a search with a recordset whose rows are
 * fetched in blocks. Along the way the objects record requests and calls and take their answers
 * from fields the test sets. Initialization has to come before map insertion, since the locator
 * has no presenter until then.
 */
#include "testing/doubles/GeocoderKernelFakes.h"

#include "platform/base/Environment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Enumerator.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/SafeArray.h"
#include "testing/ScratchFolder.h"

#include <algorithm>
#include <stdexcept>

namespace geofakes {
namespace {

constexpr const char* kRegistryDirSetting = "CARTAVION_REGISTRY_DIR";

// Null gives an empty string. Each UTF-16 unit outside ASCII becomes one '?', so a character
// stored as a surrogate pair shows as two.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c) {
        out += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return out;
}

// The caller owns the returned string. An empty text yields an allocated string of length zero, so
// null can stand for a failed allocation.
HRESULT CopyText(const std::u16string& text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The items are moved into a constant vector that the enumerator shares, so it walks a snapshot
// and is not disturbed when the source list changes during the walk.
HRESULT EnumOf(std::vector<ComPtr<IUnknown>> items, IEnumUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    return Enumerator<IEnumUnknown, InterfaceEnumPolicy<IUnknown>>::Create(
        std::make_shared<const std::vector<ComPtr<IUnknown>>>(std::move(items)), out);
}

// Gives the map's name for a log line, or "none" for a null map, so the log shows that a call came
// without one.
std::string MapName(IMapModel* map) {
    if (map == nullptr) {
        return "none";
    }
    BSTR name = nullptr;
    map->get_VisibleName(&name);
    const std::string text = Narrow(name);
    SysFreeString(name);
    return text;
}

OwnedVariant LongValue(int32_t value) {
    OwnedVariant v;
    v.Get().vt = VT_I4;
    v.Get().lVal = value;
    return v;
}

OwnedVariant TextValue(const std::u16string& value) {
    OwnedVariant v;
    v.Get().vt = VT_BSTR;
    v.Get().bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return v;
}

OwnedVariant BoolValue(bool value) {
    OwnedVariant v;
    v.Get().vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool is translated rather than assigned.
    v.Get().boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The candidate rows of a town layer's search, handed out by GetRows as element (column, row).
class CandidateRecordset final : public ComObject<CandidateRecordset, IGeoRecordset> {
public:
    // failAt is the zero-based number of the first GetRows call that fails; without a value no
    // call fails by script.
    CandidateRecordset(std::vector<CandidateRow> rows, std::optional<int32_t> failAt)
        : m_rows(std::move(rows)), m_failAt(failAt) {}

    // Of the whole recordset interface, get_EOF, Close and GetRows do real work here; stepping
    // with MoveNext or reading through get_Fields gets E_NOTIMPL.
    CARTAVION_FAKE_NOT_USED(GetTypeInfoCount(UINT*))
    CARTAVION_FAKE_NOT_USED(GetTypeInfo(UINT, LCID, ITypeInfo**))
    CARTAVION_FAKE_NOT_USED(GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*))
    CARTAVION_FAKE_NOT_USED(Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*))
    CARTAVION_FAKE_NOT_USED(get_Properties(IGeoProperties**))
    CARTAVION_FAKE_NOT_USED(get_AbsolutePosition(LONG*))
    CARTAVION_FAKE_NOT_USED(put_AbsolutePosition(LONG))
    CARTAVION_FAKE_NOT_USED(putref_ActiveConnection(IDispatch*))
    CARTAVION_FAKE_NOT_USED(put_ActiveConnection(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_ActiveConnection(VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_BOF(VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(get_Bookmark(VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_Bookmark(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_CacheSize(LONG*))
    CARTAVION_FAKE_NOT_USED(put_CacheSize(LONG))
    CARTAVION_FAKE_NOT_USED(get_CursorType(LONG*))
    CARTAVION_FAKE_NOT_USED(put_CursorType(LONG))
    CARTAVION_FAKE_NOT_USED(get_Fields(IGeoFields**))
    CARTAVION_FAKE_NOT_USED(get_LockType(LONG*))
    CARTAVION_FAKE_NOT_USED(put_LockType(LONG))
    CARTAVION_FAKE_NOT_USED(get_MaxRecords(LONG*))
    CARTAVION_FAKE_NOT_USED(put_MaxRecords(LONG))
    CARTAVION_FAKE_NOT_USED(get_RecordCount(LONG*))
    CARTAVION_FAKE_NOT_USED(putref_Source(IDispatch*))
    CARTAVION_FAKE_NOT_USED(put_Source(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Source(VARIANT*))
    CARTAVION_FAKE_NOT_USED(AddNew(VARIANT, VARIANT))
    CARTAVION_FAKE_NOT_USED(CancelUpdate())
    CARTAVION_FAKE_NOT_USED(Delete(LONG))
    CARTAVION_FAKE_NOT_USED(Move(LONG, VARIANT))
    CARTAVION_FAKE_NOT_USED(MoveNext())
    CARTAVION_FAKE_NOT_USED(MovePrevious())
    CARTAVION_FAKE_NOT_USED(MoveFirst())
    CARTAVION_FAKE_NOT_USED(MoveLast())
    CARTAVION_FAKE_NOT_USED(Open(VARIANT, VARIANT, LONG, LONG, LONG))
    CARTAVION_FAKE_NOT_USED(Requery(LONG))
    CARTAVION_FAKE_NOT_USED(_xResync(LONG))
    CARTAVION_FAKE_NOT_USED(Update(VARIANT, VARIANT))
    CARTAVION_FAKE_NOT_USED(get_AbsolutePage(LONG*))
    CARTAVION_FAKE_NOT_USED(put_AbsolutePage(LONG))
    CARTAVION_FAKE_NOT_USED(get_EditMode(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Filter(VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_Filter(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_PageCount(LONG*))
    CARTAVION_FAKE_NOT_USED(get_PageSize(LONG*))
    CARTAVION_FAKE_NOT_USED(put_PageSize(LONG))
    CARTAVION_FAKE_NOT_USED(get_Sort(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Sort(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Status(LONG*))
    CARTAVION_FAKE_NOT_USED(get_State(LONG*))
    CARTAVION_FAKE_NOT_USED(_xClone(IGeoRecordset**))
    CARTAVION_FAKE_NOT_USED(UpdateBatch(LONG))
    CARTAVION_FAKE_NOT_USED(CancelBatch(LONG))
    CARTAVION_FAKE_NOT_USED(get_CursorLocation(LONG*))
    CARTAVION_FAKE_NOT_USED(put_CursorLocation(LONG))
    CARTAVION_FAKE_NOT_USED(NextRecordset(VARIANT*, IGeoRecordset**))
    CARTAVION_FAKE_NOT_USED(Supports(LONG, VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(get_Collect(VARIANT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_Collect(VARIANT, VARIANT))
    CARTAVION_FAKE_NOT_USED(get_MarshalOptions(LONG*))
    CARTAVION_FAKE_NOT_USED(put_MarshalOptions(LONG))
    CARTAVION_FAKE_NOT_USED(Find(BSTR, LONG, LONG, VARIANT))
    CARTAVION_FAKE_NOT_USED(Cancel())
    CARTAVION_FAKE_NOT_USED(get_DataSource(IUnknown**))
    CARTAVION_FAKE_NOT_USED(putref_DataSource(IUnknown*))
    CARTAVION_FAKE_NOT_USED(Save(VARIANT, LONG))
    CARTAVION_FAKE_NOT_USED(get_ActiveCommand(IDispatch**))
    CARTAVION_FAKE_NOT_USED(put_StayInSync(VARIANT_BOOL))
    CARTAVION_FAKE_NOT_USED(get_StayInSync(VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(GetString(LONG, LONG, BSTR, BSTR, BSTR, BSTR*))
    CARTAVION_FAKE_NOT_USED(get_DataMember(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_DataMember(BSTR))
    CARTAVION_FAKE_NOT_USED(CompareBookmarks(VARIANT, VARIANT, LONG*))
    CARTAVION_FAKE_NOT_USED(Clone(LONG, IGeoRecordset**))
    CARTAVION_FAKE_NOT_USED(Resync(LONG, LONG))
    HRESULT get_EOF(VARIANT_BOOL* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = m_position >= m_rows.size() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Close() override {
        // Closing jumps past the last row, so get_EOF then answers true and a later GetRows
        // delivers an empty block.
        m_position = m_rows.size();
        return S_OK;
    }
    HRESULT GetRows(LONG rows, VARIANT /*start*/, VARIANT /*fields*/, VARIANT* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        // Calls are counted only when a failure is scripted. With failAt 1 the first block is
        // delivered and the second and all later calls fail; the position stays put and out is
        // left empty.
        if (m_failAt.has_value() && m_blocks++ >= *m_failAt) {
            return E_FAIL;
        }
        // The last block may be shorter: five rows read two at a time come as 2, 2 and 1. A
        // negative request turns into a huge unsigned number, so -1 fetches all the remaining
        // rows.
        const size_t count = std::min(m_rows.size() - m_position, static_cast<size_t>(rows));
        // The block has as many columns as its first row.
        const size_t columns = count == 0 ? 0 : m_rows[m_position].size();
        // The first dimension is the column and the second the row, both counted from 0; the index
        // pairs below have to keep that order.
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(columns), 0},
                                    {static_cast<ULONG>(count), 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
        if (array == nullptr) {
            return E_OUTOFMEMORY;
        }
        for (size_t r = 0; r < count; ++r) {
            const CandidateRow& row = m_rows[m_position + r];
            // A row shorter than the block's first row leaves its remaining elements as empty
            // variants, and a longer one is cut off.
            for (size_t c = 0; c < row.size() && c < columns; ++c) {
                LONG indices[2] = {static_cast<LONG>(c), static_cast<LONG>(r)};
                // SafeArrayPutElement copies the variant into the array, so the stored row keeps
                // its own value; the cast merely satisfies the non-const parameter.
                SafeArrayPutElement(array, indices, const_cast<VARIANT*>(&row[c].Get()));
            }
        }
        m_position += count;
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = array;
        return S_OK;
    }

private:
    std::vector<CandidateRow> m_rows;
    std::optional<int32_t> m_failAt;
    int32_t m_blocks = 0;
    size_t m_position = 0;
};

// Like CopyText, but returns the string directly, for outputs that are filled without a check of
// their own. The receiver has to free it.
BSTR AllocText(const std::u16string& text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

} // namespace

HRESULT FunctionFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // Asks the callable for an object on every creation, so the callable decides between one
    // shared object and a new one each time. The local reference is dropped on return, leaving the
    // caller with the one QueryInterface added. A null object makes the creation fail with
    // E_OUTOFMEMORY.
    const ComPtr<IUnknown> object = m_make();
    return object ? object->QueryInterface(riid, ppv) : E_OUTOFMEMORY;
}

HRESULT FakeMapPresenter::QueryInterface(REFIID riid, void** ppv) {
    // Both interfaces disappear together while answersLanguage is false. The flag is read at each
    // query, so a test can change it on a living presenter.
    if ((riid == IID_ILanguageID || riid == IID_IDispatch) && !answersLanguage) {
        if (ppv != nullptr) {
            *ppv = nullptr;
        }
        return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(riid, ppv);
}

HRESULT FakeMapPresenter::InsertMapModel(IMapModel* mapModel) {
    // Takes a reference without looking for duplicates: a map inserted twice is listed twice.
    maps.emplace_back(mapModel);
    return S_OK;
}

HRESULT FakeMapPresenter::RemoveMapModel(IMapModel* mapModel) {
    // Drops every entry for this map, so one call undoes repeated insertions. A map that is not in
    // the list also gets S_OK.
    std::erase_if(maps, [&](const ComPtr<IMapModel>& m) { return m.Get() == mapModel; });
    return S_OK;
}

HRESULT FakeMapPresenter::EnumMapModels(IEnumUnknown** ppenum) {
    std::vector<ComPtr<IUnknown>> items(maps.begin(), maps.end());
    return EnumOf(std::move(items), ppenum);
}

HRESULT FakeMapPresenter::put_GuiLanguageID(LONG newVal) {
    guiLanguage = newVal;
    return S_OK;
}
HRESULT FakeMapPresenter::get_GuiLanguageID(LONG* pVal) {
    *pVal = guiLanguage;
    return S_OK;
}
HRESULT FakeMapPresenter::put_GeoLanguageID(LONG newVal) {
    geoLanguage = newVal;
    return S_OK;
}
HRESULT FakeMapPresenter::get_GeoLanguageID(LONG* pVal) {
    *pVal = geoLanguage;
    return S_OK;
}
HRESULT FakeMapPresenter::put_GeoLanguageIDs(VARIANT newVal) {
    // The presenter keeps a copy of its own, so the caller still has to clear the variant it
    // passed.
    VariantClear(&geoLanguages.Get());
    return VariantCopy(&geoLanguages.Get(), &newVal);
}
HRESULT FakeMapPresenter::get_GeoLanguageIDs(VARIANT* pVal) {
    // VariantCopy clears its destination first, so an uninitialized output has to be made empty
    // before the copy.
    VariantInit(pVal);
    return VariantCopy(pVal, &geoLanguages.Get());
}

// Builds one result row in which the position alone gives a value its meaning, so the order of
// these calls is the contract. Columns without a field in Candidate are filled with 0 to keep the
// later ones in place.
CandidateRow CandidateColumns(const Candidate& candidate, int32_t columns) {
    CandidateRow row;
    row.push_back(LongValue(candidate.idHigh));
    row.push_back(LongValue(candidate.idLow));
    row.push_back(LongValue(candidate.x));
    row.push_back(LongValue(candidate.y));
    row.push_back(LongValue(candidate.country));
    row.push_back(TextValue(candidate.postcode));
    row.push_back(TextValue(candidate.town));
    row.push_back(TextValue(candidate.townPart));
    row.push_back(TextValue(candidate.street));
    row.push_back(TextValue(candidate.houseNumbers));
    row.push_back(LongValue(candidate.searchFlags));
    row.push_back(LongValue(candidate.addressClassification));
    // Fills columns 12 to 16, so that houseNoExact lands in column 17 and population in column 18.
    for (int i = 12; i < 17; ++i) {
        row.push_back(LongValue(0));
    }
    row.push_back(BoolValue(candidate.houseNoExact));
    row.push_back(LongValue(candidate.population));
    row.push_back(LongValue(0));
    row.push_back(LongValue(0));
    row.push_back(LongValue(candidate.cartavionCountryCode));
    // The country code above is column 21; this pads columns 22 to 26, so the four characteristics
    // take columns 27 to 30.
    while (row.size() < 27) {
        row.push_back(LongValue(0));
    }
    row.push_back(LongValue(candidate.postcodeCharacteristics));
    row.push_back(LongValue(candidate.townCharacteristics));
    row.push_back(LongValue(candidate.streetCharacteristics));
    row.push_back(LongValue(candidate.houseNoCharacteristics));
    // Cuts the row to the requested width, for tests of layers that deliver fewer columns: 12
    // keeps everything up to addressClassification, and a negative number gives an empty row.
    row.resize(static_cast<size_t>(std::clamp(columns, 0, kLocatingCandidateFields)));
    return row;
}

HRESULT FakeTownModel::QueryInterface(REFIID riid, void** ppv) {
    // Each flag hides its own interface, so a test can offer a town layer with the engine but
    // without profiles, or the other way round.
    if ((riid == IID__ILocatingEngineProvider && !answersEngine) ||
        (riid == IID__ILocatingEngineProfileProvider && !answersProfiles)) {
        if (ppv != nullptr) {
            *ppv = nullptr;
        }
        return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(riid, ppv);
}

HRESULT FakeTownModel::get_ClassID(CLSID* out) {
    *out = CLSID_TownModel;
    return S_OK;
}

HRESULT FakeTownModel::get_Path(BSTR* out) {
    return CopyText(path, out);
}

HRESULT FakeTownModel::get_VisibleName(BSTR* out) {
    return CopyText(name, out);
}

HRESULT FakeTownModel::executeSearch(LONG baseProfile, VARIANT searchInfo, IGeoRecordset** result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    // Profile and request are recorded before the outcome is chosen, so failing searches show up
    // too and both lists stay in step by index.
    profiles.push_back(baseProfile);
    OwnedVariant request;
    // Copies the search info, because the caller may clear its variant as soon as the call
    // returns.
    VariantCopy(&request.Get(), &searchInfo);
    requests.push_back(request);
    // Any value set here ends the search, even a success code, and the result stays null.
    if (executeResult.has_value()) {
        ComPtr<ICreateErrorInfo> create;
        if (!executeErrorText.empty() && CreateErrorInfo(create.ReleaseAndGetAddressOf()) == S_OK) {
            // SetDescription takes a non-const pointer, so the text is passed from a local copy.
            std::u16string text = executeErrorText;
            create->SetDescription(text.data());
            ComPtr<IErrorInfo> info;
            if (create->QueryInterface(IID_IErrorInfo, info.PutVoid()) == S_OK) {
                // The error object belongs to the calling thread, so the description can be
                // fetched only on the thread that made this call.
                SetErrorInfo(0, info.Get());
            }
        }
        return *executeResult;
    }
    // Rows scripted for the profile win over the general candidates. An entry with no rows counts
    // as scripted and gives an empty result instead of falling back.
    const auto scripted = rowsByProfile.find(baseProfile);
    std::vector<CandidateRow> rows =
        scripted != rowsByProfile.end() ? scripted->second : candidates;
    // Runs last, on this search's own copy of the rows, so whatever it does to them does not carry
    // over to the next search.
    if (answer) {
        answer(baseProfile, searchInfo, rows);
    }
    // The temporary pointer releases its reference at the end of the statement; the one taken by
    // QueryInterface keeps the recordset alive for the caller.
    return MakeComObject<CandidateRecordset>(std::move(rows), failGetRowsAt)
        ->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(result));
}

HRESULT FakeTownModel::parseAddress(BSTR address, LONG shortcutType, LONG* countryCode,
                                    BSTR* postalCode, BSTR* location, BSTR* district, BSTR* street,
                                    BSTR* houseNo) {
    parsedTexts.push_back(com::BstrText(address));
    parsedShortcutTypes.push_back(shortcutType);
    // With a scripted result the output parameters are left untouched, though the text and
    // shortcut type have been recorded.
    if (parseResult.has_value()) {
        return *parseResult;
    }
    // The whole text has to match an entry exactly. An unknown text is no error: it yields the
    // values of a default ParsedAddress with S_OK.
    const auto entry = parsed.find(com::BstrText(address));
    const ParsedAddress split = entry != parsed.end() ? entry->second : ParsedAddress{};
    *countryCode = split.country;
    *postalCode = AllocText(split.postcode);
    *location = AllocText(split.town);
    *district = AllocText(split.townPart);
    *street = AllocText(split.street);
    *houseNo = AllocText(split.houseNumber);
    return S_OK;
}

HRESULT FakeTownModel::Geocode(BSTR countryCode, BSTR postCode, BSTR town, BSTR townpart,
                               BSTR street, BSTR houseNumber, BSTR profilePath,
                               LONG countryCodeType, IGeoRecordset** result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    // Recorded before the scripted result is looked at, as in executeSearch. This path shares
    // executeResult and candidates with that method but uses neither rowsByProfile, answer nor
    // executeErrorText.
    profileRequests.push_back({com::BstrText(countryCode), com::BstrText(postCode),
                               com::BstrText(town), com::BstrText(townpart), com::BstrText(street),
                               com::BstrText(houseNumber), com::BstrText(profilePath),
                               countryCodeType});
    if (executeResult.has_value()) {
        return *executeResult;
    }
    return MakeComObject<CandidateRecordset>(candidates, failGetRowsAt)
        ->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(result));
}

HRESULT FakeMapModel::get_Path(BSTR* pVal) {
    return CopyText(path, pVal);
}

HRESULT FakeMapModel::get_VisibleName(BSTR* pVal) {
    return CopyText(name, pVal);
}

HRESULT FakeMapModel::EnumLayerModels(GUID clsid, BSTR /*name*/, IEnumUnknown** ppenum) {
    // Layers are chosen by class id alone; the name is ignored. If none match, the caller gets an
    // empty enumerator rather than an error.
    std::vector<ComPtr<IUnknown>> items;
    for (const Layer& layer : layers) {
        if (layer.clsid == clsid) {
            items.push_back(layer.model);
        }
    }
    return EnumOf(std::move(items), ppenum);
}

ComPtr<FakeMapModel> MakeMap(const std::u16string& mapName, ComPtr<FakeTownModel> townLayer) {
    auto map = MakeComObject<FakeMapModel>();
    map->name = mapName;
    // Without a town layer the map is still created, with no layer added, for searches that meet a
    // map they cannot use.
    if (townLayer) {
        map->layers.push_back(
            {CLSID_TownModel, ComPtr<IUnknown>(static_cast<ILayerModel*>(townLayer.Get()))});
    }
    return map;
}

void FakeLocator::Record(const std::string& call) {
    if (m_log != nullptr) {
        m_log->push_back(call);
    }
}

void FakeLocator::InsertMaps(const std::vector<ComPtr<FakeMapModel>>& maps) {
    for (const ComPtr<FakeMapModel>& map : maps) {
        // Before InitializeRemote and after FinalizeRemote there is no presenter, and the maps are
        // skipped silently; InsertDefaultMaps still answers S_OK then.
        if (m_presenter) {
            m_presenter->InsertMapModel(map.Get());
        }
    }
}

HRESULT FakeLocator::InitializeRemote(IMapPresenter* mapPresenter, BSTR rootPath) {
    Record("InitializeRemote " + Narrow(rootPath));
    // The scripted failure comes before the state checks, so it also hides the E_ABORT of a second
    // initialization.
    if (FAILED(initializeResult)) {
        return initializeResult;
    }
    if (initialized) {
        return E_ABORT;
    }
    // The presenter has to offer IMapPresenterManager, through which maps are inserted and
    // removed. A refusal leaves initialized false, so the call can be repeated with another
    // presenter.
    if (mapPresenter == nullptr ||
        FAILED(mapPresenter->QueryInterface(IID_IMapPresenterManager, m_presenter.PutVoid()))) {
        return E_INVALIDARG;
    }
    initialized = true;
    return S_OK;
}

HRESULT FakeLocator::FinalizeRemote() {
    Record("FinalizeRemote");
    if (!initialized) {
        return E_ABORT;
    }
    // Has to run before the presenter is released, because the maps are removed through it. It
    // logs its own line, so "RemoveAllMaps" follows "FinalizeRemote" in the log; its result is
    // ignored.
    RemoveAllMaps();
    layerPresenters.clear();
    m_presenter.Reset();
    initialized = false;
    return S_OK;
}

HRESULT FakeLocator::InsertLayerPresenter(ILayerPresenter* layerPresenter, BSTR rootPath) {
    Record("InsertLayerPresenter " + Narrow(rootPath));
    if (layerPresenter == nullptr) {
        return E_INVALIDARG;
    }
    // The layer presenter is kept even if put_Path then fails, and the caller sees that failure as
    // the result.
    layerPresenters.emplace_back(layerPresenter);
    return layerPresenter->put_Path(rootPath);
}

HRESULT FakeLocator::RemoveAllLayerPresenters() {
    Record("RemoveAllLayerPresenters");
    layerPresenters.clear();
    // The list is already empty at this point, so a scripted failure changes the answer but not
    // the effect.
    return removeResult;
}

HRESULT FakeLocator::InsertDefaultMaps() {
    Record("InsertDefaultMaps");
    InsertMaps(defaultMaps);
    return S_OK;
}

HRESULT FakeLocator::InsertMap(BSTR path) {
    const std::u16string folder = com::BstrText(path);
    Record("InsertMap " + Narrow(folder.c_str()));
    // Folders match by their exact text; one that was not scripted gets E_INVALIDARG, after the
    // call has been logged.
    const auto found = mapsByFolder.find(folder);
    if (found == mapsByFolder.end()) {
        return E_INVALIDARG;
    }
    InsertMaps(found->second);
    return S_OK;
}

HRESULT FakeLocator::RemoveAllMaps() {
    Record("RemoveAllMaps");
    if (m_presenter) {
        ComPtr<IEnumUnknown> maps;
        m_presenter->EnumMapModels(maps.ReleaseAndGetAddressOf());
        ComPtr<IUnknown> item;
        ULONG fetched = 0;
        // Removing maps inside the loop works because the presenter's enumerator walks a snapshot.
        // Everything the presenter holds goes, including maps that did not come through this
        // locator.
        while (maps && maps->Next(1, item.ReleaseAndGetAddressOf(), &fetched) == S_OK) {
            ComPtr<IMapModel> map;
            if (SUCCEEDED(item.As(&map))) {
                m_presenter->RemoveMapModel(map.Get());
            }
        }
    }
    return removeResult;
}

HRESULT FakeLocator::LocateLayerModels(BSTR /*server*/, IMapModel* mapModel,
                                       ILayerPresenter* /*layerPresenter*/) {
    Record("LocateLayerModels " + MapName(mapModel));
    return S_OK;
}

HRESULT FakeLocator::UnlocateLayerModels(BSTR /*server*/, IMapModel* mapModel,
                                         ILayerPresenter* /*layerPresenter*/) {
    Record("UnlocateLayerModels " + MapName(mapModel));
    return S_OK;
}

HRESULT FakeTownPresenter::get_Path(BSTR* out) {
    return CopyText(path, out);
}

HRESULT FakeTownPresenter::put_Path(BSTR newPath) {
    path = com::BstrText(newPath);
    return S_OK;
}

HRESULT FakeTransform::Trans(ECoordFormat /*from*/, ECoordFormat to, POINT* points, LONG count) {
    if (points == nullptr && count > 0) {
        return E_POINTER;
    }
    for (LONG i = 0; i < count; ++i) {
        // Mixes the target format into both coordinates, so a result reveals which format was
        // asked for: with a target value of 2, {3, 4} becomes {32, 38}. The source format has no
        // influence.
        points[i] = {points[i].x * 10 + to, points[i].y * 10 - to};
        // Counts points, not calls: one call with three points adds 3.
        ++transCalls;
    }
    return S_OK;
}

HRESULT FakeAliasManager::get_CountFiles(LONG* count) {
    *count = static_cast<LONG>(files.size());
    return S_OK;
}

HRESULT FakeAliasManager::InsertFile(LONG position, BSTR fileName) {
    // Position -1 appends, and so does the current size. With two files, -1 to 2 are accepted and
    // 3 is refused.
    if (position < -1 || position > static_cast<LONG>(files.size())) {
        return E_INVALIDARG;
    }
    const auto where = position == -1 ? files.end() : files.begin() + position;
    files.insert(where, com::BstrText(fileName));
    return S_OK;
}

HRESULT FakeAliasManager::Apply(BSTR* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    // Replaces the text only if all of it equals an alias; otherwise the caller's string stays as
    // it is and the answer is still S_OK.
    const auto found = aliases.find(com::BstrText(*text));
    if (found == aliases.end()) {
        return S_OK;
    }
    // The parameter is both input and output, so the old string is freed here before its pointer
    // is overwritten; the caller then owns the new one.
    SysFreeString(*text);
    return CopyText(found->second, text);
}

GeocoderKernel::GeocoderKernel(GeocoderKernelOptions options)
    : m_registry(std::make_unique<ScratchFolder>("geocoder-registry")),
      m_previousRegistry(platform::base::ReadEnvironment(kRegistryDirSetting)) {
    // The previous value was read in the initializer list, before this line replaces it, so that
    // the destructor can put it back.
    platform::base::SetEnvironment(kRegistryDirSetting, m_registry->Path());
    presenter = MakeComObject<FakeMapPresenter>();
    locator = MakeComObject<FakeLocator>(&log);
    transform = MakeComObject<FakeTransform>();
    if (options.presenter) {
        // The factories capture this and hand out the kernel's own presenter at each creation, so
        // the test and the code under test work on the same object. The kernel has to stay in
        // place while they are registered.
        Register(CLSID_ExtMapPresenter,
                 [this] { return ComPtr<IUnknown>(static_cast<IMapPresenter*>(presenter.Get())); });
    }
    if (options.locator) {
        Register(CLSID_Locator, [this] { return ComPtr<IUnknown>(locator.Get()); });
    }
    if (options.transform) {
        Register(CLSID_Transform, [this] {
            // The flag is read at each creation, so a test can make the transform unavailable
            // midway; the null pointer turns into E_OUTOFMEMORY in the factory.
            return transformFails ? ComPtr<IUnknown>() : ComPtr<IUnknown>(transform.Get());
        });
    }
    if (options.townPresenter) {
        Register(CLSID_TownPresenter, [this] {
            // Unlike the shared presenter, each creation gets a new object, kept in the list so
            // the test can look at every one of them.
            townPresenters.push_back(MakeComObject<FakeTownPresenter>());
            return ComPtr<IUnknown>(townPresenters.back().Get());
        });
    }
    if (options.aliasManager) {
        Register(CLSID_AliasManager, [this] {
            aliasManagers.push_back(MakeComObject<FakeAliasManager>());
            // The aliases are copied at creation, so a change to the kernel's table reaches only
            // managers created afterwards.
            aliasManagers.back()->aliases = aliases;
            return ComPtr<IUnknown>(aliasManagers.back().Get());
        });
    }
}

GeocoderKernel::~GeocoderKernel() {
    // The factories are revoked first, because their callables use this kernel's members.
    for (const DWORD cookie : m_cookies) {
        CoRevokeClassObject(cookie);
    }
    // A variable that was not set before is cleared rather than set to an empty text, so the
    // environment ends as it began. The scratch folder object is destroyed after this body, when
    // the setting no longer names it.
    if (m_previousRegistry.has_value()) {
        platform::base::SetEnvironment(kRegistryDirSetting, *m_previousRegistry);
    } else {
        platform::base::ClearEnvironment(kRegistryDirSetting);
    }
}

const std::string& GeocoderKernel::RegistryFolder() const {
    return m_registry->Path();
}

void GeocoderKernel::Register(const CLSID& clsid, std::function<ComPtr<IUnknown>()> make) {
    const ComPtr<FunctionFactory> factory = MakeComObject<FunctionFactory>(std::move(make));
    // The cookie is what revokes the registration later, so it is stored once registering has
    // succeeded. One registration serves any number of creations, and a failed one throws, so a
    // test does not go on without the class.
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie))) {
        throw std::runtime_error("a kernel stand-in cannot be registered");
    }
    m_cookies.push_back(cookie);
}

} // namespace geofakes
