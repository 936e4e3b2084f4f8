#pragma once
// Stand-ins for the kernel objects the geocoder creates by class id, registered in process for
// one test (GeocoderKernel), each of which a test can also leave unregistered:
//   - ExtMapPresenter: IMapPresenter with IMapPresenterManager (the map models the Locator
//     inserted) and ILanguageID (stored values; answersLanguage false hides it);
//   - Locator: ILocatorRemote that records every call into the call log and inserts scripted
//     map models: mapsByFolder for InsertMap, defaultMaps for InsertDefaultMaps;
//   - TownPresenter: a layer presenter that keeps its path;
//   - Transform: ITransform with a formula a test recognises (x * 10 + format, y * 10 - format);
//   - AliasManager: IAliasManager over a table of aliases, recording the files inserted.
// Map models (FakeMapModel) hold layer models by class id; a town layer model (FakeTownModel)
// answers ILayerModel and, unless answersEngine is false, the kernel's address search: its
// executeSearch and Geocode hand out scripted candidate rows as a recordset (each block as
// wide as its first row, so a test can mix 31 and 27 columns), parseAddress answers from a
// table, and every request is recorded.
//
// While a GeocoderKernel lives, the registry stand-in works in a folder of its own
// (CARTAVION_REGISTRY_DIR, restored afterwards), so no class of a real registration is found.
// One GeocoderKernel at a time, on the test's thread.

#include "common/component/LanguageIdDual.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedVariant.h"
#include "testing/doubles/FakeNotUsed.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScratchFolder;

namespace geofakes {

using CallLog = std::vector<std::string>;

// A class factory whose objects come from a function; null from it gives E_OUTOFMEMORY.
class FunctionFactory final : public ComObject<FunctionFactory, IClassFactory> {
public:
    explicit FunctionFactory(std::function<ComPtr<IUnknown>()> make) : m_make(std::move(make)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }

private:
    std::function<ComPtr<IUnknown>()> m_make;
};

class FakeMapPresenter final
    : public ComObject<FakeMapPresenter, IMapPresenter, IMapPresenterManager, LanguageIdDual> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    HRESULT InsertMapModel(IMapModel* mapModel) override;
    HRESULT RemoveMapModel(IMapModel* mapModel) override;
    HRESULT EnumMapModels(IEnumUnknown** ppenum) override;
    HRESULT put_GuiLanguageID(LONG newVal) override;
    HRESULT get_GuiLanguageID(LONG* pVal) override;
    HRESULT put_GeoLanguageID(LONG newVal) override;
    HRESULT get_GeoLanguageID(LONG* pVal) override;
    HRESULT put_GeoLanguageIDs(VARIANT newVal) override;
    HRESULT get_GeoLanguageIDs(VARIANT* pVal) override;

    bool answersLanguage = true;
    LONG guiLanguage = 0;
    LONG geoLanguage = 0;
    OwnedVariant geoLanguages;
    std::vector<ComPtr<IMapModel>> maps;
};

// One candidate row of a town layer's address search, by column index.
using CandidateRow = std::vector<OwnedVariant>;

// The 31 columns of a candidate with the values a test names; the others hold 0 (texts "").
struct Candidate {
    int32_t idHigh = 0;
    int32_t idLow = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t country = 0;
    std::u16string postcode{};
    std::u16string town{};
    std::u16string townPart{};
    std::u16string street{};
    std::u16string houseNumbers{};
    int32_t searchFlags = 0;
    int32_t addressClassification = 0;
    bool houseNoExact = false;
    int32_t population = 0;
    int32_t cartavionCountryCode = 0;
    int32_t postcodeCharacteristics = 0;
    int32_t townCharacteristics = 0;
    int32_t streetCharacteristics = 0;
    int32_t houseNoCharacteristics = 0;
};

// The row of a candidate with columns columns (31, or fewer to leave the last ones out).
CandidateRow CandidateColumns(const Candidate& candidate, int32_t columns);

// The split of one address text as the fake kernel's parseAddress answers it.
struct ParsedAddress {
    int32_t country = 0;
    std::u16string postcode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
    std::u16string houseNumber;
};

// The raw arguments of one profile search.
struct ProfileRequest {
    std::u16string country;
    std::u16string postcode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
    std::u16string houseNumber;
    std::u16string profilePath;
    LONG countryCodeType = 0;
};

class FakeTownModel final : public ComObject<FakeTownModel, ILayerModel, _ILocatingEngineProvider,
                                             _ILocatingEngineProfileProvider> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    HRESULT get_ClassID(CLSID* out) override;
    HRESULT get_Path(BSTR* out) override;
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    HRESULT get_VisibleName(BSTR* out) override;
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))
    // Records the request (base profile and a copy of the search information) and hands out
    // the candidate rows as a recordset: the rows scripted for the base profile, else
    // candidates. executeResult replaces the answer when it is set.
    HRESULT executeSearch(LONG baseProfile, VARIANT searchInfo, IGeoRecordset** result) override;
    // The entry of parsed for the text (an empty split when it has none), or parseResult when
    // that is set; the text is recorded.
    HRESULT parseAddress(BSTR address, LONG shortcutType, LONG* countryCode, BSTR* postalCode,
                         BSTR* location, BSTR* district, BSTR* street, BSTR* houseNo) override;
    // Records the raw arguments and hands out candidates; executeResult replaces the answer.
    HRESULT Geocode(BSTR countryCode, BSTR postCode, BSTR town, BSTR townpart, BSTR street,
                    BSTR houseNumber, BSTR profilePath, LONG countryCodeType,
                    IGeoRecordset** result) override;

    std::u16string name = u"Town";
    std::u16string path;
    bool answersEngine = true;
    bool answersProfiles = true;
    std::vector<CandidateRow> candidates;
    std::map<LONG, std::vector<CandidateRow>> rowsByProfile;
    // Called with each request of executeSearch before the answer; may change the rows.
    std::function<void(LONG, const VARIANT&, std::vector<CandidateRow>&)> answer;
    std::optional<HRESULT> executeResult;
    // The description a failing executeSearch (executeResult) leaves on the thread as its
    // error info; none when empty.
    std::u16string executeErrorText;
    // GetRows of the handed-out recordsets fails from this block on (0 the first).
    std::optional<int32_t> failGetRowsAt;
    std::vector<LONG> profiles;
    std::vector<OwnedVariant> requests;
    std::map<std::u16string, ParsedAddress> parsed;
    std::optional<HRESULT> parseResult;
    std::vector<std::u16string> parsedTexts;
    std::vector<LONG> parsedShortcutTypes;
    std::vector<ProfileRequest> profileRequests;
};

class FakeMapModel final : public ComObject<FakeMapModel, IMapModel> {
public:
    HRESULT get_Path(BSTR* pVal) override;
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    HRESULT get_VisibleName(BSTR* pVal) override;
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    // The layers of the class in list order; the name is not looked at.
    HRESULT EnumLayerModels(GUID clsid, BSTR name, IEnumUnknown** ppenum) override;

    struct Layer {
        CLSID clsid;
        ComPtr<IUnknown> model;
    };
    std::u16string name = u"Map";
    std::u16string path;
    std::vector<Layer> layers;
};

// A map model named mapName whose town layer (when townLayer is set) is named townName.
ComPtr<FakeMapModel> MakeMap(const std::u16string& mapName, ComPtr<FakeTownModel> townLayer);

class FakeLocator final : public ComObject<FakeLocator, ILocatorRemote> {
public:
    explicit FakeLocator(CallLog* log) : m_log(log) {}

    HRESULT InitializeRemote(IMapPresenter* mapPresenter, BSTR rootPath) override;
    HRESULT FinalizeRemote() override;
    CARTAVION_FAKE_NOT_USED(InsertDefaultLayerPresenters())
    HRESULT InsertLayerPresenter(ILayerPresenter* layerPresenter, BSTR rootPath) override;
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    HRESULT RemoveAllLayerPresenters() override;
    HRESULT InsertDefaultMaps() override;
    HRESULT InsertMap(BSTR path) override;
    CARTAVION_FAKE_NOT_USED(RemoveMap(BSTR))
    HRESULT RemoveAllMaps() override;
    CARTAVION_FAKE_NOT_USED(InsertDefaultServers())
    CARTAVION_FAKE_NOT_USED(InsertServer(BSTR))
    CARTAVION_FAKE_NOT_USED(RemoveServer(BSTR))
    CARTAVION_FAKE_NOT_USED(RemoveAllServers())
    HRESULT LocateLayerModels(BSTR server, IMapModel* mapModel,
                              ILayerPresenter* layerPresenter) override;
    HRESULT UnlocateLayerModels(BSTR server, IMapModel* mapModel,
                                ILayerPresenter* layerPresenter) override;
    CARTAVION_FAKE_NOT_USED(get_ConnectionTimeOut(LONG*))
    CARTAVION_FAKE_NOT_USED(put_ConnectionTimeOut(LONG))

    HRESULT initializeResult = S_OK;
    HRESULT removeResult = S_OK;
    // The maps InsertMap inserts for a folder text (as the locator receives it).
    std::map<std::u16string, std::vector<ComPtr<FakeMapModel>>> mapsByFolder;
    std::vector<ComPtr<FakeMapModel>> defaultMaps;
    std::vector<ComPtr<ILayerPresenter>> layerPresenters;
    bool initialized = false;

private:
    void Record(const std::string& call);
    void InsertMaps(const std::vector<ComPtr<FakeMapModel>>& maps);

    CallLog* m_log;
    ComPtr<IMapPresenterManager> m_presenter;
};

class FakeTownPresenter final : public ComObject<FakeTownPresenter, ILayerPresenter> {
public:
    HRESULT get_Path(BSTR* out) override;
    HRESULT put_Path(BSTR path) override;
    CARTAVION_FAKE_NOT_USED(get_LayerViewCLSID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_LayerModelCLSID(CLSID*))
    CARTAVION_FAKE_NOT_USED(Locate(IMapModel*))
    CARTAVION_FAKE_NOT_USED(Unlocate(IMapModel*))
    CARTAVION_FAKE_NOT_USED(LocateLayerModel(IMapModel*, BSTR))
    CARTAVION_FAKE_NOT_USED(UnlocateLayerModel(IMapModel*, BSTR))

    std::u16string path;
};

class FakeTransform final : public ComObject<FakeTransform, ITransform> {
public:
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    // Every point becomes (x * 10 + to, y * 10 - to).
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override;
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))

    int32_t transCalls = 0;
};

class FakeAliasManager final : public ComObject<FakeAliasManager, IAliasManager> {
public:
    HRESULT get_CountFiles(LONG* count) override;
    HRESULT InsertFile(LONG position, BSTR fileName) override;
    CARTAVION_FAKE_NOT_USED(GetFile(LONG, BSTR*))
    CARTAVION_FAKE_NOT_USED(RemoveFile(LONG))
    // The alias of the whole text from the table; the text stays when it has none.
    HRESULT Apply(BSTR* text) override;

    std::vector<std::u16string> files;
    std::map<std::u16string, std::u16string> aliases;
};

struct GeocoderKernelOptions {
    bool presenter = true;
    bool locator = true;
    bool townPresenter = true;
    bool transform = true;
    bool aliasManager = true;
};

// The fakes of one test, registered under the kernel's class ids while the object lives.
// The map presenter, the Locator and the Transform are single objects the test reads; town
// presenters and alias managers are made per creation and collected.
class GeocoderKernel {
public:
    explicit GeocoderKernel(GeocoderKernelOptions options = {});
    ~GeocoderKernel();
    GeocoderKernel(const GeocoderKernel&) = delete;
    GeocoderKernel& operator=(const GeocoderKernel&) = delete;

    CallLog log;
    ComPtr<FakeMapPresenter> presenter;
    ComPtr<FakeLocator> locator;
    ComPtr<FakeTransform> transform;
    // Set: the Transform's class is there and its creation fails (E_OUTOFMEMORY), as a class
    // whose module or registry cannot be read fails.
    bool transformFails = false;
    std::vector<ComPtr<FakeTownPresenter>> townPresenters;
    std::vector<ComPtr<FakeAliasManager>> aliasManagers;
    // The aliases every new alias manager starts with.
    std::map<std::u16string, std::u16string> aliases;

    // The folder of this test's registry.
    const std::string& RegistryFolder() const;

private:
    void Register(const CLSID& clsid, std::function<ComPtr<IUnknown>()> make);

    std::unique_ptr<ScratchFolder> m_registry;
    std::optional<std::string> m_previousRegistry;
    std::vector<DWORD> m_cookies;
};

} // namespace geofakes
