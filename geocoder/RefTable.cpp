/*
 * Builds and tears down a reference table around the COM object of a town layer. The constructor
 * first has the alias files loaded, then asks the provider for the search interface; either may
 * come back empty and the table still exists under its name. The alias manager is made on the
 * first alias file found, so a null manager means that no aliases apply. Trace lines mark both
 * ends of a table's life.
 */
#include "geocoder/RefTable.h"

#include "common/bstr/ExtPath.h"
#include "common/log/LogClient.h"
#include "geocoder/FileFinder.h"
#include "geocoder/ResultList.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/OwnedBstr.h"

#include <string>

namespace geocoder {
namespace {

constexpr int32_t kTraceLevel = 300;

// Writes "<prefix><name>" as a trace line; the table's life never depends on the log.
void TraceTable(const char* prefix, const ExtBSTR& name) noexcept {
    try {
        ExtBSTR copy(name);
        const char* narrow = copy.ToNarrow();
        const std::string line = std::string(prefix) + (narrow != nullptr ? narrow : "");
        LogText(kGeocoderLogChannel, kTraceLevel, line.c_str());
    } catch (...) {
        // The line is lost; the table is not.
    }
}

} // namespace

CRefTable::CRefTable(const ExtBSTR& name, IUnknown* provider, CGeocoder* geocoder)
    : CRefTableBase(name), m_pGeocoder(geocoder) {
    TraceTable("RefTable erzeugt: ", name);
    // Without a provider the table has only its name: Engine() and AliasManager() stay null, and
    // the searches throw.
    if (provider == nullptr) {
        return;
    }
    LoadAliasFiles(provider);
    provider->QueryInterface(IID__ILocatingEngineProvider, m_pEngine.PutVoid());
}

CRefTable::~CRefTable() {
    TraceTable("RefTable zerstört: ", m_strName);
    m_pEngine.Reset();
    m_pAliasManager.Reset();
}

void CRefTable::LoadAliasFiles(IUnknown* provider) {
    try {
        ComPtr<ILayerModel> layer;
        if (FAILED(provider->QueryInterface(IID_ILayerModel, layer.PutVoid())) || !layer) {
            return;
        }
        OwnedBstr path;
        if (FAILED(layer->get_Path(path.Out()))) {
            return;
        }
        const ExtPath layerPath{ExtBSTR(path.Get())};
        ExtPath folder = layerPath.GetDirectory();
        folder.AddTrailingBackslash();
        CFileFinder finder(folder + ExtBSTR(u"*.mga"), CFileFinder::kFiles);
        ExtBSTR file;
        while (finder.Next(file)) {
            // The manager is created once, at the first match, and takes the later files too; a
            // folder without matches creates none.
            if (!m_pAliasManager &&
                FAILED(CoCreateInstance(CLSID_AliasManager, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IAliasManager, m_pAliasManager.PutVoid()))) {
                m_pAliasManager.Reset();
                return;
            }
            m_pAliasManager->InsertFile(-1, file.Get());
        }
    } catch (...) {
        // The table works without aliases.
    }
}

} // namespace geocoder
