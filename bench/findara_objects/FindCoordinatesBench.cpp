// FindCoordinates of Hauptstraße 12 in Berlin on the sample map, as a host calls it: the
// kernel and geocoder modules loaded from a module folder of the program's own and registered
// in a private registry, the Geocoder created by its class id and bound to the map once,
// outside the timed loop. The second figure is the kernel's own share of the same query: the
// town layer's address search (town and street, fuzzy search on, as the geocoder asks by
// default) with its first row read. The geocoder's share is the difference of the two
// medians.

#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantArray.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/ServerModule.h"
#include "testing/PrivateRegistry.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/RecordingLog.h"
#include "testing/writers/MapRootWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr const char* kMarkerFile = "QOR.Logistics.Cartavion.manifest";
constexpr int kRepetitions = 9;

// The sample map as a map folder: "map.ini" and the town layer's folder with the sample map's
// data and its address index.
struct SampleMapFolder {
    ScratchFolder scratch{"findcoordinates-bench-map"};
    std::string folder = scratch.Path() + "/sample.geo";
    std::string townLayer = folder + "/Town.twn";

    SampleMapFolder() {
        std::filesystem::create_directories(townLayer);
        maptest::MapIni ini;
        ini.visibleName = "Sample";
        std::ofstream(folder + "/map.ini") << ini.Text();
        CDataAccessManager_Impl manager{WideString::FromUtf8((townLayer + "/none.ini").c_str())};
        mapfixture::BuildSampleMap(townLayer + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(townLayer, "deu", manager,
                                        addressindex::RelationFilesOf(manager));
    }
};

struct Bstr {
    explicit Bstr(const char16_t* text) : value(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

void Require(bool condition, const char* what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

// The modules, the registry and the map for the whole program: made at the first benchmark,
// released at exit in reverse order.
class Host {
public:
    Host() {
        std::ofstream(m_modules.Path() + "/" + kMarkerFile);
        for (const char* module : {"libcorvane.so", "libfindara.so", "libgridmar.so"}) {
            std::filesystem::copy_file(fixtures::TestProgramFolder() + module,
                                       m_modules.Path() + "/" + module);
        }
        m_kernel = platform::base::SharedObject(m_modules.Path() + "/libcorvane.so");
        m_findara = platform::base::SharedObject(m_modules.Path() + "/libfindara.so");
        Require(m_kernel.Loaded() && m_findara.Loaded(), "the modules do not load");
        for (auto* module : {&m_kernel, &m_findara}) {
            const auto registerServer =
                module->Function<PFN_DllRegisterServer>("DllRegisterServer");
            Require(registerServer != nullptr && registerServer() == S_OK,
                    "a module does not register");
        }
    }
    ~Host() {
        m_findara = platform::base::SharedObject();
        m_kernel = platform::base::SharedObject();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const SampleMapFolder& Map() const { return m_map; }

private:
    PrivateRegistry m_registry;
    SampleMapFolder m_map;
    ScratchFolder m_modules{"findcoordinates-bench-modules"};
    platform::base::SharedObject m_kernel;
    platform::base::SharedObject m_findara;
};

Host& TheHost() {
    static Host host;
    return host;
}

ComPtr<IGeocoder> BoundGeocoder() {
    CLSID clsid{};
    Require(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid) == S_OK, "no geocoder class");
    ComPtr<IGeocoder> geocoder;
    Require(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder,
                             geocoder.PutVoid()) == S_OK,
            "the geocoder is not created");
    OwnedVariant map;
    map.Get().vt = VT_BSTR;
    map.Get().bstrVal = SysAllocString(ExtBSTR(TheHost().Map().folder.c_str()).Get());
    Require(geocoder->SetMap(map.Get()) == S_OK, "the geocoder does not take the map");
    return geocoder;
}

void BM_FindCoordinates(benchmark::State& state) {
    TheHost();
    const ComPtr<IGeocoder> geocoder = BoundGeocoder();
    const Bstr empty(u"");
    const Bstr town(u"Berlin");
    const Bstr street(u"Hauptstraße 12");
    for (auto _ : state) {
        OwnedVariant rows;
        const HRESULT hr =
            geocoder->FindCoordinates(empty.value, empty.value, town.value, empty.value,
                                      street.value, empty.value, cfMERCATOR, &rows.Get());
        if (hr != S_OK || VariantArray(rows.Get()).Columns() < 1) {
            state.SkipWithError("Hauptstraße 12 is not found");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindCoordinates)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The request the geocoder hands the town layer for a town and a street: kinds 2 and 4 with
// their texts, and kind 8 with the search options (fuzzy search on).
void AddressRequest(VARIANT& out) {
    constexpr LONG kTownKind = 2;
    constexpr LONG kStreetKind = 4;
    constexpr LONG kOptionsKind = 8;
    constexpr ULONG kFuzzySearch = 0x04;
    VariantArray pairs(out, 3, 0, 2, 0);
    const std::pair<LONG, const char16_t*> texts[] = {{kTownKind, u"Berlin"},
                                                      {kStreetKind, u"Hauptstraße 12"}};
    for (LONG i = 0; i < 2; ++i) {
        OwnedVariant key;
        key.Get().vt = VT_I4;
        key.Get().lVal = texts[i].first;
        pairs.SetAt(key.Get(), i, 0);
        OwnedVariant value;
        value.Get().vt = VT_BSTR;
        value.Get().bstrVal = SysAllocString(texts[i].second);
        pairs.SetAt(value.Get(), i, 1);
    }
    OwnedVariant key;
    key.Get().vt = VT_I4;
    key.Get().lVal = kOptionsKind;
    pairs.SetAt(key.Get(), 2, 0);
    OwnedVariant options;
    options.Get().vt = VT_UI4;
    options.Get().ulVal = kFuzzySearch;
    pairs.SetAt(options.Get(), 2, 1);
}

void BM_KernelAddressSearch(benchmark::State& state) {
    TheHost();
    ComPtr<IGeoConnection> connection;
    Require(CoCreateInstance(CLSID_TownModel, nullptr, CLSCTX_INPROC_SERVER, IID_IGeoConnection,
                             connection.PutVoid()) == S_OK,
            "no town model");
    const Bstr path(ExtBSTR((TheHost().Map().townLayer + "/").c_str()).Get());
    Require(connection->Open(path.value, nullptr, nullptr, 0) == S_OK, "the town layer is closed");
    ComPtr<_ILocatingEngineProvider> engine;
    Require(connection->QueryInterface(IID__ILocatingEngineProvider, engine.PutVoid()) == S_OK,
            "no address search");
    OwnedVariant request;
    AddressRequest(request.Get());
    OwnedVariant none;
    none.Get().vt = VT_ERROR;
    none.Get().scode = DISP_E_PARAMNOTFOUND;
    for (auto _ : state) {
        ComPtr<IGeoRecordset> rows;
        OwnedVariant block;
        if (engine->executeSearch(1, request.Get(), rows.ReleaseAndGetAddressOf()) != S_OK ||
            !rows || FAILED(rows->GetRows(1, none.Get(), none.Get(), &block.Get()))) {
            state.SkipWithError("the town layer finds nothing");
            break;
        }
    }
    engine.Reset();
    connection->Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelAddressSearch)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace
