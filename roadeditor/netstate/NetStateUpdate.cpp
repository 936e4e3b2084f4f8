// The net state's update: one layer file per considered attribute set at the time of
// consideration, combined into the final layer that the routing module's road-editor layer
// cache holds and activates. A final layer with the same source list is taken from the cache,
// then from the kept "REFinal_RCE_*.bin" files, and built only when neither has it.
//
// The final layer is assembled under temporary names in the layer folder and renamed into
// place only when the generator's writes, the copies and the info file all succeeded, so a
// failure never hands routing a partial layer: the update then ends with E_FAIL and its text,
// and the previously active layer stays active.

#include "roadeditor/netstate/NetState.h"

#include "common/log/LogClient.h"
#include "common/time/OleDate.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/profile/ProfileStrings.h"
#include "roadeditor/layers/LayerGenerator.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "roadeditor/netstate/NetStateSupport.h"
#include "routing/engine/layers/LayerManagement.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using netstate::Log;
using netstate::StepError;
using netstate::Utf8;

// Kept final layers carry this prefix. The working name "REFinal.bin" lacks it, so the scan for
// kept layers does not pick up the layer being moved into the cache.
constexpr const char* kRceLayerPrefix = "REFinal_RCE_";
// Appended after the whole name, giving "REFinal.bin.part" and "REFinal.bin.lif.part", so an
// unfinished file never ends in ".bin" or ".lif".
constexpr const char* kPartialSuffix = ".part";
constexpr const char* kFinalIdentifier = "RTELayerID";

// An AnsiString can hold a null pointer, and building a std::string from null is undefined, so
// null becomes the empty text.
std::string Text(const AnsiString& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

// Both separators count as an ending, so "C:\layers\" stays as it is and "/layers" becomes
// "/layers/". Callers append file names directly to the result.
std::string WithSeparator(std::string folder) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
        folder += '/';
    }
    return folder;
}

// The error_code overload does not throw for a path that cannot be examined; such a path counts as
// no file, like a missing one.
bool IsFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A missing file is no error and a failed removal is ignored. The cleanup destructor in
// BuildFinalLayer relies on no filesystem error being thrown from here.
void RemoveFile(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
}

// The kept final layers of the folder ("REFinal_RCE_*.bin", extension exactly ".bin"), by name
// so that the search does not depend on the order of the folder's entries.
std::vector<std::string> KeptFinalLayers(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // A folder that is missing or cannot be opened ends the loop at once and gives an empty list,
    // which callers treat as no kept layers.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The comparison of the last four characters leaves out the info files:
        // "REFinal_RCE_1.bin.lif" ends in ".lif".
        if (name.rfind(kRceLayerPrefix, 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".bin") == 0 && it->is_regular_file(error)) {
            // The folder is joined as it stands, so it must end with a separator, as LayerFolder
            // provides.
            found.push_back(folder + name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The time tag of a layer file name: the seconds sign-extended to 64 bits, its upper and lower
// 32 bits unsigned, "0_" and the seconds for the years 1970 to 2038.
std::string TimeTag(int32_t seconds) {
    // Seconds of 86400 give "0_86400". Seconds of -1 widen to 64 one bits and give
    // "4294967295_4294967295", so times before 1970 have distinct names without a minus sign.
    const auto wide = static_cast<uint64_t>(int64_t{seconds});
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%u_%u", static_cast<unsigned>(wide >> 32),
                  static_cast<unsigned>(wide & 0xFFFFFFFFU));
    return text.data();
}

// Only negative results are failures; zero and positive ones pass. A result of -7 with the text
// "Failed to merge layer a.bin" is thrown as "Failed to merge layer a.bin (-7)".
void CheckGenerator(int32_t result, const std::string& text) {
    if (result < 0) {
        throw StepError(text + " (" + std::to_string(result) + ")");
    }
}

// Turns the filesystem error into a StepError, so that Update reports E_FAIL with the file's name
// instead of the aborted-update text used for other exceptions.
void CopyOver(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        throw StepError("Failed to copy layer " + from + ": " + error.message());
    }
}

// Callers pass two names in the same layer folder, so this is a plain rename and no layer data is
// copied.
void MoveInPlace(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        throw StepError("Failed to move final layer " + from + ": " + error.message());
    }
}

} // namespace

std::vector<std::string> CoNetState::ReadSourceLayers(const std::string& infoPath) {
    std::vector<std::string> sources;
    if (!IsFile(infoPath)) {
        return sources;
    }
    std::vector<char> value(4096);
    for (int key = 1;; ++key) {
        const std::string name = "SourceLayer" + std::to_string(key);
        const DWORD length =
            GetPrivateProfileStringA("Data", name.c_str(), "", value.data(),
                                     static_cast<DWORD>(value.size()), infoPath.c_str());
        // A missing key and an empty value look the same and end the list. With
        // SourceLayer1=a.bin, SourceLayer2=b.bin and SourceLayer3 empty, the result is a.bin,
        // b.bin. BuildFinalLayer writes such an empty key as the terminator.
        if (length == 0) {
            return sources;
        }
        sources.emplace_back(value.data(), length);
    }
}

// Dereferences the borrowed layer management, so callers need an attached one; UpdateNetState
// checks that before anything reaches this.
std::string CoNetState::LayerFolder() const {
    return WithSeparator(m_pLayerManagement->m_RELayerPath);
}

namespace {

// An update's failure: the core's with its last error, a step's or the layer management's and
// the cache's with their texts, any other refusal as an aborted update.
HRESULT ReportUpdateFailure(const com::ErrorSource& source, HRESULT /*code*/,
                            const OLECHAR* /*text*/) noexcept {
    try {
        // Rethrows the exception being handled in order to sort it by type. This works only when
        // called from inside a catch handler; with no active exception the process would end.
        // StepError derives from std::exception, so its handler has to stay ahead of the general
        // one.
        throw;
    } catch (const reobjects::CoreFailure&) {
        return reobjects::ReportCaught(source.iid);
    } catch (const StepError& e) {
        return reobjects::Report(E_FAIL, source.iid, e.what());
    } catch (const com::SystemError& e) {
        return reobjects::Report(e.Code(), source.iid, e.what());
    } catch (const std::exception& e) {
        // Joining the texts can itself run out of memory, and an exception leaving this noexcept
        // function would end the process. The inner handler then reports the bare text, which
        // needs no joined string.
        try {
            return reobjects::Report(E_ABORT, source.iid,
                                     std::string("Can't update net state -> ") + e.what());
        } catch (...) {
            return reobjects::Report(E_ABORT, source.iid, e.what()); // no memory for the text
        }
    } catch (...) {
        return reobjects::Report(E_FAIL, source.iid, "Unknown error");
    }
}
// The same function fills both reporting slots, so each path of the guard sorts exceptions alike.
constexpr com::ErrorReporting kUpdateReporting{&ReportUpdateFailure, &ReportUpdateFailure};

} // namespace

HRESULT CoNetState::Update() {
    const com::ErrorSource source{IID_INetState, u"", S_OK, &kUpdateReporting};
    // The locks are locals of UpdateNetState, so on a failure they have been unwound before the
    // exception is turned into error info here.
    return com::Guarded(source, [&] {
        UpdateNetState();
        return S_OK;
    });
}

// Runs at each update, so the set may well be registered from an earlier one. A refusal is
// therefore only logged and does not fail the update. It must run before UpdateNetState takes the
// state lock, since it locks for itself where it touches the list.
void CoNetState::RegisterDefaultLayer() {
    if (!m_pMapModel) {
        return;
    }
    OwnedBstr pathText;
    m_pMapModel->get_Path(pathText.Out());
    const std::u16string mapPath = com::BstrText(pathText.Get());
    // A map path of "/maps/eu" gives "/maps/eu/RoadEditor.bin" with the info file
    // "/maps/eu/RoadEditor.bin.lif". Both must exist, else the map simply has no default layer.
    const std::string layer =
        WithSeparator(Utf8(mapPath)) + kDefaultAttributeSetName + std::string(".bin");
    const std::string info = layer + ".lif";
    if (!IsFile(layer) || !IsFile(info)) {
        return;
    }
    std::string name = kDefaultAttributeSetName;
    std::vector<char> value(1024);
    const DWORD length =
        GetPrivateProfileStringA("Parameters", "attributeSetName", "", value.data(),
                                 static_cast<DWORD>(value.size()), info.c_str());
    if (length > 0) {
        name.assign(value.data(), length);
    }
    netstate::Debug("CoNetState::UpdateNetState default layer found: " + name);
    Log("CoNetState::UpdateNetState default layer found:  " + name, netstate::kDetail);
    HRESULT hr = S_OK;
    // The length is tested, not the name, because the name already holds the default. Only a set
    // name really present in the info file can be used for a lookup by name.
    if (length > 0) {
        OwnedBstr folder =
            OwnedBstr::Adopt(SysAllocStringLen(mapPath.data(), static_cast<UINT>(mapPath.size())));
        const std::u16string wideName = platform::base::Utf8ToUtf16(name);
        OwnedBstr setName = OwnedBstr::Adopt(
            SysAllocStringLen(wideName.data(), static_cast<UINT>(wideName.size())));
        // VARIANT_FALSE registers the default layer as not the most important set, so it does not
        // displace the sets configured by the host.
        hr = AddAdditionalAttributeSet(folder.Get(), setName.Get(), VARIANT_FALSE);
    } else {
        // A layer whose info names no set is found by no set name: it is registered as it
        // stands, under the default name, unless a set of that name is considered already.
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        const AnsiString setName(kDefaultAttributeSetName);
        const bool taken =
            std::any_of(m_AttributeSets.begin(), m_AttributeSets.end(),
                        [&](const AttributeSetEntry& entry) { return entry.name == setName; });
        // Without a layer builder nothing is attached, and the layer is refused in the same way as
        // a name already taken.
        if (taken || !m_pLayerBuilder) {
            hr = E_INVALIDARG;
        } else {
            AttributeSetEntry entry;
            entry.name = setName;
            entry.layerFileName = AnsiString(layer.c_str());
            entry.layerInfos.push_back(ReadLayerInfo(WideString(entry.layerFileName)));
            // The layer info keeps the full path of the map's own file as the source to build
            // from. The entry's layerFileName is only a starting value: the update replaces it
            // with the set's name and time tag.
            entry.layerInfos.back().layerPath = entry.layerFileName;
            // The list runs from most to least important, so appending makes the default layer the
            // weakest set. Its database flag stays false, which sends AssertLayer down the layer
            // files path.
            m_AttributeSets.push_back(std::move(entry));
        }
    }
    if (hr != S_OK) {
        netstate::Debug(
            "CoNetState::UpdateNetState default layer rejected (attribute set already in use)");
        Log("CoNetState::UpdateNetState default layer rejected (attribute set already in use)",
            netstate::kDetail);
    }
}

// Expects the wanted file name in the entry, an existing layer builder and both locks held by the
// caller. The name may differ afterwards, so callers read entry.layerFileName again after the
// call.
bool CoNetState::AssertLayer(AttributeSetEntry& entry, int32_t seconds) {
    const bool fromDatabase = entry.fromDatabase;
    const char* source = fromDatabase ? "DB" : "files";
    AnsiString name = entry.layerFileName;
    Log(std::string("CoNetState::UpdateNetState BEGIN ") +
        (fromDatabase ? "SearchLayerForDB " : "SearchLayerForLayerFiles ") + Text(name));
    if (fromDatabase) {
        m_pLayerBuilder->SearchLayerForDB(entry.id, seconds, name);
    } else {
        m_pLayerBuilder->SearchLayerForLayerFiles(entry.layerInfos, seconds, name);
    }
    // Stored before the build, so the entry, the log lines and the source lists name the file that
    // the search settled on.
    entry.layerFileName = name;
    netstate::Debug(std::string("CoNetState::AssertLayer BEGIN BuildLayer from ") + source + " " +
                    Text(name));
    Log(std::string("CoNetState::UpdateNetState BEGIN BuildLayer from ") + source + " " +
        Text(name));
    const int32_t result = fromDatabase
                               ? m_pLayerBuilder->BuildLayer(name, entry.id, seconds, 0, 1)
                               : m_pLayerBuilder->BuildLayer(name, entry.layerInfos, seconds, 0);
    netstate::Debug(std::string("CoNetState::AssertLayer END   BuildLayer from ") + source + " " +
                    Text(name));
    Log(std::string("CoNetState::UpdateNetState END   BuildLayer from ") + source + " " +
        Text(name));
    // -5203: written, with some properties refused; the layer is new all the same.
    if (result == 0 || result == -5203) {
        return true;
    }
    // A positive result means that a fitting file was kept, so final layers made from it are still
    // usable. Any negative result other than -5203 aborts the whole update.
    if (result > 0) {
        return false;
    }
    throw StepError(std::string("Failed to create re layer from ") + source);
}

namespace {

// The routing module's cache after the layer management's update that precedes every use.
rtg::CLayerManagement::CLayerCache& CacheOf(rtg::CLayerManagement& management) {
    // Settings written to the layer management take effect in its Update, so the cache is fetched
    // through here for each use instead of being held across steps. The caller must hold the layer
    // management's lock.
    management.Update();
    if (!management.m_pLayerCache) {
        throw rtg::LayerManagementError("The road-editor layer cache is not available");
    }
    return *management.m_pLayerCache;
}

} // namespace

// Called after a set's layer was built anew. The file name may be the same as before while its
// content changed, so final layers that list it are outdated, both in the cache and among the kept
// files.
void CoNetState::DropFinalLayersWith(const std::string& layerFile) {
    for (const int16_t index : CacheOf(*m_pLayerManagement).FindLayersWithSource(layerFile)) {
        CacheOf(*m_pLayerManagement).RemoveLayer(index);
    }
    for (const std::string& kept : KeptFinalLayers(LayerFolder())) {
        const std::vector<std::string> sources = ReadSourceLayers(kept + ".lif");
        if (std::find(sources.begin(), sources.end(), layerFile) != sources.end()) {
            // Layer and info file go together; a layer left without its info would have an empty
            // source list and match nothing.
            RemoveFile(kept);
            RemoveFile(kept + ".lif");
        }
    }
}

int16_t CoNetState::FindFinalLayer(const std::vector<std::string>& sources, int32_t seconds) {
    const std::string folder = LayerFolder();
    for (const std::string& kept : KeptFinalLayers(folder)) {
        // The lists must agree in length and order, not just in content: a.bin, b.bin does not
        // match b.bin, a.bin. Order carries the importance of the sets, least important first.
        if (ReadSourceLayers(kept + ".lif") != sources) {
            continue;
        }
        netstate::Debug("CoNetState::UpdateNetState found RCE final layer");
        Log("CoNetState::UpdateNetState found RCE final layer");
        // Leftovers of an update that failed before its insert would block the move.
        const std::string final = folder + kFinalLayerName + ".bin";
        RemoveFile(final);
        RemoveFile(final + ".lif");
        // The kept pair is renamed, not copied, to the name handed to InsertLayer, so it no longer
        // exists as a kept layer afterwards.
        MoveInPlace(kept, final);
        MoveInPlace(kept + ".lif", final + ".lif");
        return CacheOf(*m_pLayerManagement).InsertLayer(seconds, kFinalLayerName, sources);
    }
    return -1;
}

// Assembles the layer from the least important set up to the most important one, then writes the
// source list, then publishes both files by renaming. Sets are asserted again here, because the
// search pass stops at the first layer it had to build.
int16_t CoNetState::BuildFinalLayer(const std::string& timeTag, int32_t seconds) {
    const std::string folder = LayerFolder();
    const std::string finalName = std::string(kFinalLayerName) + ".bin";
    const std::string final = folder + finalName;
    const std::string partialName = finalName + kPartialSuffix;
    const std::string partial = folder + partialName;
    const std::string partialInfo = final + ".lif" + kPartialSuffix;
    // Leftovers of an interrupted run go first, so that the new info file does not start with old
    // source keys.
    RemoveFile(partial);
    RemoveFile(partialInfo);
    // A failed assembly leaves no partial files behind.
    struct PartialFiles {
        // References to the enclosing function's path strings, which are declared earlier and so
        // outlive this guard. Copying is disabled because a second destructor would delete the
        // files too.
        const std::string& layer;
        const std::string& info;
        bool done = false;
        PartialFiles(const std::string& layerPath, const std::string& infoPath)
            : layer(layerPath), info(infoPath) {}
        PartialFiles(const PartialFiles&) = delete;
        PartialFiles& operator=(const PartialFiles&) = delete;
        ~PartialFiles() {
            if (!done) {
                RemoveFile(layer);
                RemoveFile(info);
            }
        }
    } partialFiles(partial, partialInfo);

    std::vector<std::string> sources;
    {
        // The generator lives only in this block, so it is destroyed before the info file is
        // written and the partial layer is renamed.
        std::unique_ptr<CLayerGeneratorFunc> generator =
            m_MakeGenerator ? m_MakeGenerator() : std::make_unique<CLayerGeneratorFunc>();
        CheckGenerator(generator->SetLayerPath(AnsiString(folder.c_str())),
                       "Failed to create the final layer");
        CheckGenerator(generator->Create(AnsiString(partialName.c_str()),
                                         AnsiString(kFinalIdentifier), seconds),
                       "Failed to create the final layer");
        // Strategy 0, the attribute set order, gives merge mode 1; any other strategy gives mode
        // 2.
        const int32_t mergeMode = m_CollisionStrategy == 0 ? 1 : 2;
        bool heldBack = false;
        // Counts down without underflow of the unsigned index: with three sets the body sees 2, 1,
        // 0. Merging upwards lets a more important set be applied over the weaker ones.
        for (size_t i = m_AttributeSets.size(); i-- > 0;) {
            AttributeSetEntry& entry = m_AttributeSets[i];
            const bool first = i + 1 == m_AttributeSets.size();
            // The most important set goes over a layer without countries as a plain copy.
            if (i == 0 && generator->GetCountryCount() == 0) {
                // Happens when the layers below contributed no countries, or with a single set
                // when the fresh layer has none. Merging would then add nothing over a copy, so
                // the set waits until the generator has flushed.
                heldBack = true;
                break;
            }
            // The set "DEU_A" with the tag "0_86400" asks for "DEU_A_0_86400.bin". The name is set
            // afresh because the search pass may have replaced it or never reached this set.
            entry.layerFileName = AnsiString((Text(entry.name) + "_" + timeTag + ".bin").c_str());
            AssertLayer(entry, seconds);
            const std::string file = Text(entry.layerFileName);
            if (first) {
                netstate::Debug("CoNetState::UpdateNetState BEGIN copy layer " + file +
                                " to REFinal.bin");
                Log("CoNetState::UpdateNetState BEGIN copy layer " + file);
                // The weakest set becomes the base: its file replaces the empty partial layer, and
                // Open makes the generator read it, so that the following sets merge into its
                // content.
                CopyOver(folder + file, partial);
                CheckGenerator(
                    generator->Open(AnsiString(partialName.c_str()), AnsiString(kFinalIdentifier)),
                    "Failed to read layer " + file);
                netstate::Debug("CoNetState::UpdateNetState END   copy layer " + file +
                                " to REFinal.bin");
                Log("CoNetState::UpdateNetState END   copy layer " + file);
            } else {
                netstate::Debug("CoNetState::UpdateNetState BEGIN MergeLayer " + file);
                Log("CoNetState::UpdateNetState BEGIN merge layer " + file);
                CheckGenerator(generator->Merge(AnsiString(file.c_str()), mergeMode),
                               "Failed to merge layer " + file);
                netstate::Debug("CoNetState::UpdateNetState END   MergeLayer " + file);
                Log("CoNetState::UpdateNetState END   merge layer " + file);
            }
            // Appended in the same order as in the search pass. A different order would keep later
            // updates from recognising this final layer.
            sources.push_back(file);
        }
        // The flush has to come before the held-back copy, which replaces the partial file as a
        // whole; the other way round, generator output could land on the copied layer.
        CheckGenerator(generator->Flush(), "Failed to write the final layer");
        if (heldBack) {
            // Its own layer as it is now: the search pass may have stopped before reaching it.
            AttributeSetEntry& entry = m_AttributeSets.front();
            entry.layerFileName = AnsiString((Text(entry.name) + "_" + timeTag + ".bin").c_str());
            AssertLayer(entry, seconds);
            const std::string file = Text(entry.layerFileName);
            CopyOver(folder + file, partial);
            netstate::Debug("CoNetState::UpdateNetState layer file copied to REFinal.bin " + file);
            Log("CoNetState::UpdateNetState layer file copied to REFinal.bin " + file);
            // Weaker sets without countries stay in the source list even though only this set's
            // content was copied. The list thus still equals the one the search pass collects from
            // all sets.
            sources.push_back(file);
        }
    }

    // Runs one step past the end on purpose. Two sources write SourceLayer1 and SourceLayer2, then
    // an empty SourceLayer3, at which ReadSourceLayers stops.
    for (size_t i = 0; i <= sources.size(); ++i) {
        const std::string key = "SourceLayer" + std::to_string(i + 1);
        const char* value = i < sources.size() ? sources[i].c_str() : "";
        if (WritePrivateProfileStringA("Data", key.c_str(), value, partialInfo.c_str()) == FALSE) {
            throw StepError("Failed to write the final layer's info file");
        }
    }
    // The old info goes before the new layer arrives, and the new info comes last. If a rename
    // fails in between, the new layer has no source list rather than a wrong one.
    RemoveFile(final + ".lif");
    MoveInPlace(partial, final);
    MoveInPlace(partialInfo, final + ".lif");
    // Set only after both renames; until then each exception makes the guard remove the partial
    // files.
    partialFiles.done = true;
    netstate::Debug("CoNetState::UpdateNetState final layer created " + finalName);
    Log("CoNetState::UpdateNetState final layer created " + finalName);
    return CacheOf(*m_pLayerManagement).InsertLayer(seconds, kFinalLayerName, sources);
}

void CoNetState::UpdateNetState() {
    netstate::Debug("CoNetState::UpdateNetState BEGIN ");
    Log("CoNetState::UpdateNetState BEGIN");
    // Without a layer management the update does nothing and still succeeds.
    if (m_pLayerManagement == nullptr) {
        return;
    }
    CSyncLock managementLock(m_pLayerManagement->m_Mutex);
    managementLock.Lock(INFINITE);
    // Comes before the test for an empty set list below, so a map's default layer alone is enough
    // to get a final layer.
    RegisterDefaultLayer();
    CSyncLock stateLock(m_StateLock);
    stateLock.Lock(INFINITE);

    // Without a builder (detached) there is nothing to build from; routing keeps its layer.
    if (m_Time != -1.0 && !m_AttributeSets.empty() && m_pLayerBuilder) {
        const int32_t seconds = OleDateToSeconds(m_Time, true);
        const std::string timeTag = TimeTag(seconds);

        rtg::CLayerManagement& management = *m_pLayerManagement;
        // The changed flag is raised only on a real switch, and ahead of the Update call below,
        // which applies it.
        if (!management.m_REEnabled) {
            management.m_REEnabled = true;
            management.m_REEnabledChanged = true;
        }
        // CacheOf ignores this return value, so the direct call has to come before the first
        // CacheOf; on true the builder receives the layer folder and the limit of files to keep in
        // it.
        if (management.Update()) {
            // Makes a nonzero code of either sign negative, the failure form, and leaves 0 alone:
            // 7 and -7 both become -7.
            reobjects::CheckCore(-std::abs(
                m_pLayerBuilder->SetLayerPath(AnsiString(management.m_RELayerPath.c_str()))));
            reobjects::CheckCore(-std::abs(m_pLayerBuilder->LimitLayers(m_LayersInLayerPath)));
        }

        // The search pass, from the least important set on: every set's layer, and the cached
        // final layers that list all of them.
        std::set<int16_t> candidates;
        std::vector<std::string> sources;
        bool everyLayerCached = true;
        const AttributeSetEntry* rebuilt = nullptr;
        for (size_t i = m_AttributeSets.size(); i-- > 0;) {
            AttributeSetEntry& entry = m_AttributeSets[i];
            entry.layerFileName = AnsiString((Text(entry.name) + "_" + timeTag + ".bin").c_str());
            if (AssertLayer(entry, seconds)) {
                rebuilt = &entry;
                // One rebuilt layer already rules out the existing final layers, so searching
                // further is pointless; BuildFinalLayer asserts the remaining sets.
                break;
            }
            const std::string file = Text(entry.layerFileName);
            const std::set<int16_t> holding = CacheOf(management).FindLayersWithSource(file);
            // An empty source list marks the first set. Testing the candidates instead would be
            // wrong, since they can run empty later and must then stay empty. Holding sets of 1, 4
            // and then 4, 7 leave 4.
            if (sources.empty()) {
                candidates = holding;
            } else {
                std::set<int16_t> both;
                std::set_intersection(candidates.begin(), candidates.end(), holding.begin(),
                                      holding.end(), std::inserter(both, both.begin()));
                candidates = std::move(both);
            }
            if (candidates.empty()) {
                everyLayerCached = false;
            }
            sources.push_back(file);
        }

        int16_t active = -1;
        if (rebuilt != nullptr) {
            DropFinalLayersWith(Text(rebuilt->layerFileName));
        } else {
            if (everyLayerCached) {
                for (const int16_t candidate : candidates) {
                    rtg::CLayerManagement::CLayerCache& cache = CacheOf(management);
                    // Holding every source is not enough: a cached layer made from a, b and c also
                    // holds a and b. Only an equal list in equal order counts.
                    if (cache.GetLayerSources(candidate) == sources) {
                        netstate::Debug("CoNetState::UpdateNetState found final layer in Cache");
                        Log("CoNetState::UpdateNetState found final layer in Cache");
                        // A matching entry whose last used time is not positive is passed over,
                        // and the kept files are tried next.
                        if (cache.GetLastUsedTime(candidate) > 0) {
                            active = candidate;
                        }
                    }
                }
            }
            if (active == -1) {
                active = FindFinalLayer(sources, seconds);
            }
        }
        // Reached with -1 both after a rebuilt layer and when neither the cache nor the kept files
        // had a match.
        if (active == -1) {
            active = BuildFinalLayer(timeTag, seconds);
        }
        // Activation is the last step that touches the cache, so an exception in any earlier step
        // leaves the previous layer active.
        CacheOf(management).SetActiveLayer(active);

        // -1 means that no attribute set was selected yet; the most important one is then chosen.
        // A selection made by the host is kept.
        if (m_AttributeSetID == -1) {
            put_AttributeSet(m_AttributeSets.front().id);
        }
    }
    netstate::Debug("CoNetState::UpdateNetState END");
    Log("CoNetState::UpdateNetState END");
}
