/*
 * Builds layer files from the attribute sets of a database or from other layer files, and finds,
 * limits and exports them. A layer file has an info file beside it, named by adding ".lif", and a
 * layer counts as present only when both exist. For a database build, MakeLayerInfoFromDB collects
 * the set and its periods, WriteLayer turns the attributes into generator properties and flushes
 * them, and the info is written last. Init or InitWithDBAccess must come first and SetLayerPath
 * after it, because the folder is handed to the generator they create. Operations wrapped in Run
 * share one lock and report exceptions as result codes.
 */
#include "roadeditor/layers/RELayerBuilder.h"

#include "common/ini/IniDocument.h"
#include "common/text/Utf8String.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "platform/ado/ConnectionString.h"
#include "platform/base/Utf.h"
#include "roadeditor/core/NetworkChainSearch.h"
#include "roadeditor/core/REError.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The code below cuts this extension off with a literal 4, its length, so a longer or shorter one
// needs those places changed too.
constexpr const char* kInfoExtension = ".lif";

// An empty text is answered without touching CStr, since std::string must not be built from a null
// pointer.
std::string Str(const AnsiString& text) {
    return text.IsEmpty() ? std::string() : std::string(text.CStr());
}

// With the error_code overload, a missing or unreadable path gives false instead of an exception.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A missing file is no error here, and a failed removal is ignored.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The file name of a path: after its last "\", then after its last "/".
std::string FileNameOf(const std::string& path) {
    // The second cut works on what the first one left: "a\b/c.bin" becomes "b/c.bin" and then
    // "c.bin".
    std::string name = path;
    const size_t back = name.rfind('\\');
    if (back != std::string::npos) {
        name = name.substr(back + 1);
    }
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    return name;
}

// An empty folder stays empty, so that a name appended to it remains relative to the current
// directory instead of landing in the root.
std::string WithSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') {
        return folder;
    }
    return folder + "/";
}

// The names of the files of a folder that end in ".lif", in the order the folder lists them.
std::vector<std::string> InfoFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An empty folder name lists the current directory. A folder that cannot be opened gives an
    // empty list, and an error while advancing ends the listing with the names found so far.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test leaves out a file called just ".lif", which would have no layer name
        // once the extension is cut off. The comparison is case-sensitive.
        if (it->is_regular_file(ec) && name.size() > 4 &&
            name.compare(name.size() - 4, 4, kInfoExtension) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// The database text as info files keep it: without password values.
AnsiString StoredForm(const AnsiString& initString) {
    // The text goes through UTF-8 to UTF-16 because the masking works on UTF-16; a null UTF-8
    // pointer is treated as empty text.
    const Utf8String utf8(initString);
    const std::u16string masked = MaskConnectionPasswords(
        platform::base::Utf8ToUtf16(utf8.CStr() == nullptr ? "" : utf8.CStr()));
    return AnsiString(masked.c_str());
}

// The typed queries: their failures become -5504 "Error on querying '<table>'".
template <typename Statement>
auto Querying(REDBAccessADO& db, const std::string& table, Statement statement)
    -> decltype(statement()) {
    return RunStatement(db, reerr::kQuery,
                        AnsiString(("Error on querying '" + table + "'").c_str()), statement);
}

// A row of another entity type makes the cast throw std::bad_cast, which the callers' catch-all
// turns into kUnknown. The reference points into the row, so the list must outlive it.
template <typename Entity> const Entity& As(const std::unique_ptr<REEntityADO>& p) {
    return dynamic_cast<const Entity&>(*p);
}

// Extended codes, those above 255, all share property code 254, so several of them on one element
// fall on the same property. The cast keeps the low eight bits: 200 is passed as -56 and 254 as
// -2.
int8_t PropertyCode(int16_t code) {
    return static_cast<int8_t>(code > 255 ? 254 : code);
}

// For an extended code the value is just the flag 1, whatever the row holds. Otherwise integers
// are cut to 16 bits (70000 becomes 4464, -1 becomes 65535), and null values and other value types
// give 0, so a null cannot be told from a stored 0.
uint16_t PropertyValue(const REAttributeValues& a, bool first) {
    if (a.Code > 255) {
        return 1;
    }
    switch (a.ValueType) {
    case revaluetype::kInt: {
        const Nullable<int32_t>& v = first ? a.Dir1ValueInt : a.Dir2ValueInt;
        return v.isNull ? 0 : static_cast<uint16_t>(v.value);
    }
    case revaluetype::kBool: {
        const Nullable<bool>& v = first ? a.Dir1ValueBool : a.Dir2ValueBool;
        return !v.isNull && v.value ? 1 : 0;
    }
    default:
        return 0;
    }
}

} // namespace

// The caller owns the result. It has no database access until one of the Init methods has run.
RELayerBuilder* CreateLayerBuilder() {
    return new RELayerBuilder(); // NOLINT(cppcoreguidelines-owning-memory): handed to
                                 // DestroyLayerBuilder
}

// The caller's pointer is cleared, so a second call deletes null and does nothing.
void DestroyLayerBuilder(RELayerBuilder*& builder) {
    delete builder; // NOLINT(cppcoreguidelines-owning-memory): made by CreateLayerBuilder
    builder = nullptr;
}

RELayerBuilder::RELayerBuilder() = default;
RELayerBuilder::~RELayerBuilder() = default;

// Holds the lock for the whole body and lets no exception of the body out: an internal error gives
// its own code and description, anything else kUnknown. The bodies below call WriteLayer,
// MakeLayerInfoFromDB and FindMatching, which rely on this lock and take none themselves. A
// successful body does not clear the last error description.
template <typename Body> int32_t RELayerBuilder::Run(Body&& body) {
    const std::lock_guard lock(m_mutex);
    try {
        return body();
    } catch (const kx::CREInternalError& e) {
        CREError::SetLastErrorDescription(e.GetDescription());
        return e.GetCode();
    } catch (...) {
        CREError::SetLastErrorDescription(reerr::TextOf(reerr::kUnknown));
        return reerr::kUnknown;
    }
}

// Before an Init method and after Exit there is no access; the exception then ends the operation
// with kUnknown instead of a null dereference.
REDBAccessADO& RELayerBuilder::Db() {
    if (m_access == nullptr) {
        throw kx::CREInternalError(reerr::kUnknown, "Unknown Error");
    }
    return m_access->ADO();
}

// A folder set earlier is passed on to the new generator, which does not know it yet. A null
// generator is accepted; later builds that need one then fail with kInitLayer.
void RELayerBuilder::SetGeneratorForTesting(std::unique_ptr<CLayerGeneratorFunc> generator) {
    const std::lock_guard lock(m_mutex);
    m_generator = std::move(generator);
    if (m_generator && !m_folder.IsEmpty()) {
        m_generator->SetLayerPath(m_folder);
    }
}

// Opens a database access of its own, which Exit closes. The map data is kept as a plain pointer,
// here and for the segment lookups, so it must stay alive while the builder uses it.
int32_t RELayerBuilder::Init(const AnsiString& initString, const RtgMapData* mapData) {
    return Run([&] {
        m_owned = std::make_unique<REDBAccess>();
        m_access = m_owned.get();
        m_borrowed = false;
        m_access->Init(initString, 1);
        m_generator = std::make_unique<CLayerGeneratorFunc>();
        m_net = std::make_unique<NetAccess>();
        m_net->SetMapData(mapData);
        m_mapData = mapData;
        return 0;
    });
}

// Works on the caller's access, which must outlive its use here and is neither closed nor deleted
// by Exit. An access owned from an earlier Init is released first.
int32_t RELayerBuilder::InitWithDBAccess(REDBAccess* access, const RtgMapData* mapData) {
    const std::lock_guard lock(m_mutex);
    m_owned.reset();
    m_access = access;
    m_borrowed = true;
    m_generator = std::make_unique<CLayerGeneratorFunc>();
    m_net = std::make_unique<NetAccess>();
    m_net->SetMapData(mapData);
    m_mapData = mapData;
    return 0;
}

int32_t RELayerBuilder::Exit() {
    return Run([&] {
        m_generator.reset();
        m_net.reset();
        // Only an access made by Init is closed; a borrowed one is merely forgotten below.
        if (!m_borrowed && m_owned) {
            m_owned->Close();
            m_owned.reset();
        }
        m_access = nullptr;
        m_mapData = nullptr;
        return 0;
    });
}

int32_t RELayerBuilder::SetLayerPath(const AnsiString& folder) {
    return Run([&] {
        // The separator is added once here because the other methods append file names directly:
        // "layers" is kept as "layers/".
        m_folder = AnsiString(WithSeparator(Str(folder)).c_str());
        if (!m_generator || m_generator->SetLayerPath(m_folder) != 0) {
            throw kx::CREInternalError(reerr::kSetLayerPath,
                                       AnsiString("Failed to set layer path ") + folder);
        }
        return 0;
    });
}

// Describes the layer that the database would give now: the set's name and modification stamp, the
// masked database text and the periods its attributes refer to. The layer path is left for the
// caller to fill in.
RELayerInfo RELayerBuilder::MakeLayerInfoFromDB(int32_t attributeSet, int32_t time) {
    REDBAccessADO& db = Db();
    RELayerInfo info;
    info.AttributeSetID = attributeSet;
    info.ConsiderationTime = time;
    info.DBInitStr = StoredForm(db.GetInitString());
    db.RefreshCache();

    REAttributeSetADO setTemplate;
    setTemplate.AutoID = attributeSet;
    // The identifier 0 would put no condition on the queries below: the layer would carry the
    // first set's name and stamp and the segments of every set. It is reported as missing.
    if (attributeSet == 0) {
        throw kx::CREInternalError(reerr::kAttributeSetMissing, AnsiString());
    }
    const EntityList sets = Querying(db, REAttributeSet::kTableName,
                                     [&] { return db.Query(setTemplate, {}, AnsiString()); });
    if (sets.empty()) {
        throw kx::CREInternalError(reerr::kAttributeSetMissing, AnsiString());
    }
    const auto& set = As<REAttributeSet>(sets.front());
    info.AttributeSetName = AnsiString(set.Name);
    info.LastModifiedTime = set.LastModifiedTime;

    // The periods of the set's segment attributes and, so that ferry attributes of periods of
    // their own are not dropped, of its teleporter attributes too.
    std::set<int32_t> used;
    {
        RESegmentADO segment;
        segment.REAttributeSetAutoID = attributeSet;
        RESegmentAttributeADO attribute;
        SqlCondition extra;
        // Rows without a period are excluded in the query, which is why the period value is read
        // below without a null check.
        extra.AndText("not RESegmentAttribute.REPeriodAutoID is NULL");
        const EntityPairList rows = Querying(db, "RESegment/RESegmentAttribute", [&] {
            return db.QueryJoined(segment, attribute, extra, "RESegmentAttribute.REPeriodAutoID");
        });
        for (const auto& row : rows) {
            used.insert(As<RESegmentAttribute>(row.second).REPeriodAutoID.value);
        }
    }
    {
        RETeleporterADO teleporter;
        teleporter.REAttributeSetAutoID = attributeSet;
        RETeleporterAttributeADO attribute;
        SqlCondition extra;
        extra.AndText("not RETeleporterAttribute.REPeriodAutoID is NULL");
        const EntityPairList rows = Querying(db, "RETeleporter/RETeleporterAttribute", [&] {
            return db.QueryJoined(teleporter, attribute, extra,
                                  "RETeleporterAttribute.REPeriodAutoID");
        });
        for (const auto& row : rows) {
            used.insert(As<RETeleporterAttribute>(row.second).REPeriodAutoID.value);
        }
    }
    REPeriodADO periodTemplate;
    const EntityList periods = Querying(db, REPeriod::kTableName,
                                        [&] { return db.Query(periodTemplate, {}, AnsiString()); });
    for (const auto& row : periods) {
        SegmentAttributeExtra period;
        EntityToPeriod(As<REPeriod>(row), period);
        // Periods enter the info in the order of the query. An identifier with no period row is
        // passed over silently.
        if (used.count(period.ID) != 0) {
            info.periods.push_back(period);
        }
    }
    return info;
}

// Gives 1 when the existing layer was kept, 0 when it was rebuilt, or a negative code. The
// database is read even when both files exist, because the stored info has to be compared with the
// current state of the set.
int32_t RELayerBuilder::BuildLayer(const AnsiString& name, int32_t attributeSet, int32_t time,
                                   uint8_t force, int32_t extendedCodes) {
    return Run([&] {
        RELayerInfo fresh = MakeLayerInfoFromDB(attributeSet, time);
        const std::string layerPath = Str(m_folder) + Str(name);
        const bool haveInfo = IsFile(layerPath + kInfoExtension);
        const bool haveLayer = IsFile(layerPath);
        RELayerInfo old = ReadLayerInfo(WideString(AnsiString(layerPath.c_str())));
        fresh.layerPath = AnsiString(layerPath.c_str());
        // Any nonzero force skips the comparison and rebuilds. A kept layer has its info written
        // again.
        if (force == 0 && haveInfo && haveLayer && LayerInfoMatches(old, fresh, time)) {
            WriteLayerInfo(old);
            return 1;
        }
        // Both files go before the build starts, so a build that fails early leaves no old pair
        // that a later request could take for current.
        RemoveFile(layerPath);
        RemoveFile(layerPath + kInfoExtension);
        return WriteLayer(fresh, time, extendedCodes, Mode::kNormal, 0);
    });
}

// Catches its own exceptions instead of leaving them to Run, so that GenerateLayerFiles gets a
// code back and can go on with the next period. The caller must hold the lock and have pointed the
// generator at the folder of info.layerPath.
int32_t RELayerBuilder::WriteLayer(RELayerInfo& info, int32_t time, int32_t extendedCodes,
                                   Mode mode, int32_t period) {
    try {
        REDBAccessADO& db = Db();
        if (!m_generator) {
            throw kx::CREInternalError(reerr::kInitLayer,
                                       AnsiString("Failed to init layer ") + info.layerPath);
        }
        std::vector<int32_t> valid;
        if (mode == Mode::kNormal) {
            for (const SegmentAttributeExtra& p : info.periods) {
                if (p.IsActive(time)) {
                    valid.push_back(p.ID);
                }
            }
            // The filter below uses binary_search, which needs ascending identifiers.
            std::sort(valid.begin(), valid.end());
        } else {
            info.OnlyValidPeriodID = period;
            if (period > 0) {
                valid.push_back(period);
            }
        }
        // Decides which attributes enter the layer. In normal mode, time 0 keeps everything; at
        // another time with periods 3 and 7 active, an attribute of period 7 or of no period is
        // kept and one of period 5 is dropped. In single-period mode, period 0 keeps just the
        // attributes without a period, and period 5 just those of period 5.
        auto keep = [&](const REAttributeValues& a) {
            if (mode == Mode::kNormal) {
                return time == 0 || a.REPeriodAutoID.isNull ||
                       std::binary_search(valid.begin(), valid.end(), a.REPeriodAutoID.value);
            }
            if (valid.empty()) {
                return a.REPeriodAutoID.isNull;
            }
            return !a.REPeriodAutoID.isNull && a.REPeriodAutoID.value == valid.front();
        };

        // Just the bare name is passed, since the generator puts relative names after the layer
        // path it was given.
        const AnsiString fileName(FileNameOf(Str(info.layerPath)).c_str());
        if (m_generator->Create(fileName, info.AttributeSetName, time) != 0) {
            throw kx::CREInternalError(reerr::kInitLayer,
                                       AnsiString("Failed to init layer ") + info.layerPath);
        }

        // Segment pass: rows sorted by snippet, so each segment's links are searched once.
        {
            RESegmentADO segment;
            segment.REAttributeSetAutoID = info.AttributeSetID;
            RESegmentAttributeADO attribute;
            EntityPairList rows = Querying(db, "RESegment/RESegmentAttribute", [&] {
                return db.QueryJoined(segment, attribute, {}, AnsiString());
            });
            // Sorting brings the rows of one segment together, which the one-entry cache below
            // depends on. The stable sort keeps the query's order among the attributes of a
            // segment.
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                return SegmentKeyLess(As<RESegment>(a.first), As<RESegment>(b.first));
            });
            NetworkChainSearch search;
            search.SetMapData(m_mapData);
            RESegment previous;
            bool havePrevious = false;
            std::vector<CUniqueID> elements;
            for (const auto& row : rows) {
                const auto& g = As<RESegment>(row.first);
                const auto& r = As<RESegmentAttribute>(row.second);
                if (extendedCodes == 0 && r.Code > 255) {
                    continue;
                }
                if (!keep(r)) {
                    continue;
                }
                // The elements found for a segment are reused for its following rows. When the
                // search finds none, the list stays empty and those rows set nothing.
                if (!havePrevious || !(g == previous)) {
                    elements.clear();
                    std::vector<CUniqueEdge> edges;
                    uint32_t least = 0;
                    search.Search(g.GetSnippetEdge(), edges, least, nullptr);
                    for (const CUniqueEdge& edge : edges) {
                        UniqueGeoID a;
                        UniqueGeoID b;
                        edge.GetNodes(a, b);
                        a.Normalize();
                        b.Normalize();
                        CUniqueID element;
                        // The link may be known in the opposite direction, so the reversed node
                        // pair is tried before the edge is skipped.
                        if (m_net->FindSegment(a, b, element) != 0 &&
                            m_net->FindSegment(b, a, element) != 0) {
                            continue;
                        }
                        // A default identifier means no element, even when the lookup returned 0.
                        if (element != CUniqueID()) {
                            elements.push_back(element);
                        }
                    }
                    previous = g;
                    havePrevious = true;
                }
                // An exception ends the loop over the elements of this one attribute; the pass
                // continues with the next row.
                try {
                    for (const CUniqueID& element : elements) {
                        m_generator->SetSegmentProperty(element, PropertyCode(r.Code),
                                                        PropertyValue(r, true),
                                                        PropertyValue(r, false), 2);
                    }
                } catch (
                    ...) { // NOLINT(bugprone-empty-catch): a refused segment property is left out
                }
            }
        }

        // Ferry pass.
        std::string failures;
        {
            RETeleporterADO teleporter;
            teleporter.REAttributeSetAutoID = info.AttributeSetID;
            RETeleporterAttributeADO attribute;
            const EntityPairList rows = Querying(db, "RETeleporter/RETeleporterAttribute", [&] {
                // The order by both end nodes puts equal ferries next to each other, so each is
                // looked up once.
                return db.QueryJoined(teleporter, attribute, {},
                                      "FromNodeCountryCode, FromNodeTileID, FromNodeX, FromNodeY, "
                                      "FromNodeN, ToNodeCountryCode, ToNodeTileID, ToNodeX, "
                                      "ToNodeY, ToNodeN");
            });
            RETeleporter previous;
            bool havePrevious = false;
            CUniqueID element;
            for (const auto& row : rows) {
                const auto& f = As<RETeleporter>(row.first);
                const auto& r = As<RETeleporterAttribute>(row.second);
                if (extendedCodes == 0 && r.Code > 255) {
                    continue;
                }
                if (!havePrevious || !(f == previous)) {
                    // The identifier is reset because the lookup's result is not checked: a ferry
                    // that is not found keeps the default value and its rows are skipped below.
                    element = CUniqueID();
                    const auto [from, to] = f.GetTeleporterNodes();
                    m_net->FindTeleporter(from, to, element);
                    previous = f;
                    havePrevious = true;
                }
                if (!keep(r) || element == CUniqueID()) {
                    continue;
                }
                bool refused = false;
                try {
                    // Only negative results count as refusals, since the generator gives 1 when it
                    // replaced an existing property. A ferry property has a single value, so the
                    // first direction's value is used.
                    refused = m_generator->SetTeleporterProperty(element, PropertyCode(r.Code),
                                                                 PropertyValue(r, true)) < 0;
                } catch (...) {
                    refused = true;
                }
                if (refused) {
                    // Collects the attribute identifiers for the description, such as "12,15,"; a
                    // refusal does not stop the build.
                    failures += std::to_string(r.AutoID) + ",";
                }
            }
        }

        const int32_t flushed = m_generator->Flush();
        info.ConsiderationTime = time;
        // The info says the layer file is current; a file that was not written in full must
        // not get one, or the next request would keep it.
        if (flushed == 0) {
            WriteLayerInfo(info);
        }
        if (flushed != 0) {
            throw kx::CREInternalError(reerr::kInitLayer,
                                       AnsiString("Failed to create layer file ") + info.layerPath);
        }
        // By now the layer and its info are both written, so kAddProperty reports an incomplete
        // layer and not a missing file.
        if (!failures.empty()) {
            CREError::SetLastErrorDescription(
                AnsiString(("Failed to add property for segment(s): " + failures).c_str()));
            return reerr::kAddProperty;
        }
        return 0;
    } catch (const kx::CREInternalError& e) {
        CREError::SetLastErrorDescription(e.GetDescription());
        return e.GetCode();
    } catch (...) {
        CREError::SetLastErrorDescription(reerr::TextOf(reerr::kUnknown));
        return reerr::kUnknown;
    }
}

// Builds a layer from existing layer files, with the same results 1, 0 or negative as the database
// build. The first source stands for the whole list: its info is compared with the stored one and
// saved for the new file. With no sources, an existing pair is kept, and otherwise an empty layer
// is written.
int32_t RELayerBuilder::BuildLayer(const AnsiString& name, const std::vector<RELayerInfo>& sources,
                                   int32_t time, int32_t /*unused*/) {
    return Run([&] {
        const std::string layerPath = Str(m_folder) + Str(name);
        const bool haveInfo = IsFile(layerPath + kInfoExtension);
        const bool haveLayer = IsFile(layerPath);
        RELayerInfo old = ReadLayerInfo(WideString(AnsiString(layerPath.c_str())));
        RELayerInfo reference;
        if (!sources.empty()) {
            reference = sources.front();
        }
        reference.layerPath = AnsiString(layerPath.c_str());
        const bool rebuild = !haveInfo || !haveLayer ||
                             (!sources.empty() && !LayerInfoMatches(reference, old, time));
        if (!rebuild) {
            WriteLayerInfo(old);
            return 1;
        }
        int32_t only = -1;
        int32_t validCount = 0;
        // The search stops at the second valid source, because all that matters is whether there
        // is exactly one. The index found is used only in that case.
        for (size_t i = 0; i < sources.size() && validCount < 2; ++i) {
            if (sources[i].IsValidAt(time)) {
                ++validCount;
                only = static_cast<int32_t>(i);
            }
        }
        if (validCount == 1) {
            // A copy that fails leaves the old file; no info may then call it built.
            std::error_code ec;
            fs::copy_file(Str(sources[static_cast<size_t>(only)].layerPath), layerPath,
                          fs::copy_options::overwrite_existing, ec);
            if (ec) {
                throw kx::CREInternalError(reerr::kInitLayer,
                                           AnsiString("Failed to create layer file ") +
                                               AnsiString(layerPath.c_str()));
            }
        } else {
            // Reached with no valid source, which gives an empty layer, or with two or more, which
            // are merged in list order.
            if (!m_generator || m_generator->Create(name, "RTELayerID", time) != 0) {
                throw kx::CREInternalError(reerr::kInitLayer, AnsiString("Failed to init layer ") +
                                                                  AnsiString(layerPath.c_str()));
            }
            for (const RELayerInfo& source : sources) {
                if (source.IsValidAt(time)) {
                    m_generator->Merge(source.layerPath, 2);
                }
            }
            if (m_generator->Flush() != 0) {
                throw kx::CREInternalError(reerr::kInitLayer,
                                           AnsiString("Failed to create layer file ") +
                                               AnsiString(layerPath.c_str()));
            }
        }
        // Written only once the layer file is in place, since every failure above throws first.
        WriteLayerInfo(reference);
        return 0;
    });
}

// Returns the bare name of the first matching layer in the order the folder lists them, or an
// empty text. An info "a.bin.lif" is considered only when "a.bin" exists beside it.
AnsiString RELayerBuilder::FindMatching(const RELayerInfo& reference, int32_t time) const {
    const std::string folder = Str(m_folder);
    for (const std::string& infoName : InfoFiles(folder)) {
        const std::string infoPath = folder + infoName;
        const std::string layerPath = infoPath.substr(0, infoPath.size() - 4);
        if (!IsFile(layerPath)) {
            continue;
        }
        const RELayerInfo info = ReadLayerInfo(WideString(AnsiString(layerPath.c_str())));
        if (LayerInfoMatches(info, reference, time)) {
            return AnsiString(FileNameOf(layerPath).c_str());
        }
    }
    return AnsiString();
}

// The result is 0 whether or not a layer was found, and name is left untouched when there is none,
// so the caller should pass it in empty to tell the two apart.
int32_t RELayerBuilder::SearchLayerForDB(int32_t attributeSet, int32_t time, AnsiString& name) {
    return Run([&] {
        const AnsiString found = FindMatching(MakeLayerInfoFromDB(attributeSet, time), time);
        if (!found.IsEmpty()) {
            name = found;
        }
        return 0;
    });
}

int32_t RELayerBuilder::SearchLayerForLayerFiles(const std::vector<RELayerInfo>& sources,
                                                 int32_t time, AnsiString& name) {
    return Run([&] {
        // Only the first source is compared; an empty list searches with a default info.
        const AnsiString found =
            FindMatching(sources.empty() ? RELayerInfo() : sources.front(), time);
        if (!found.IsEmpty()) {
            name = found;
        }
        return 0;
    });
}

// Looks in the given folder, not in the builder's own, and replaces the previous contents of the
// list.
int32_t RELayerBuilder::FindAttributeSetLayers(const AnsiString& folder, const AnsiString& setName,
                                               std::vector<RELayerInfo>& list) {
    return Run([&] {
        list.clear();
        const std::string base = WithSeparator(Str(folder));
        for (const std::string& infoName : InfoFiles(base)) {
            const std::string layerPath = base + infoName.substr(0, infoName.size() - 4);
            if (!IsFile(layerPath)) {
                continue;
            }
            const RELayerInfo info = ReadLayerInfo(WideString(AnsiString(layerPath.c_str())));
            if (info.AttributeSetName != setName) {
                continue;
            }
            // The first layer with the set's name fixes the database, set, modification stamp and
            // consideration time; later ones that differ in any of these are left out, so the
            // result depends on the folder's order.
            if (list.empty() || (info.AttributeSetID == list.front().AttributeSetID &&
                                 info.DBInitStr == list.front().DBInitStr &&
                                 info.LastModifiedTime == list.front().LastModifiedTime &&
                                 info.ConsiderationTime == list.front().ConsiderationTime)) {
                list.push_back(info);
            }
        }
        return 0;
    });
}

int32_t RELayerBuilder::LimitLayers(int32_t maximum) {
    return Run([&] {
        // A negative maximum means no limit, while 0 removes every layer that has an info file.
        if (maximum < 0) {
            return 0;
        }
        const std::string folder = Str(m_folder);
        std::vector<std::pair<int32_t, std::string>> usage;
        for (const std::string& infoName : InfoFiles(folder)) {
            const std::string infoPath = folder + infoName;
            IniDocument ini(WideString(AnsiString(infoPath.c_str())));
            const AnsiString text = ini.GetString("LastUsedTime", "Usage", "0");
            const long long value = std::strtoll(Str(text).c_str(), nullptr, 10);
            // A missing or unreadable number counts as 0 and so sorts before positive times. The
            // value is cut to 32 bits and read as signed: 4294967295 becomes -1.
            usage.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(value)), infoPath);
        }
        std::stable_sort(usage.begin(), usage.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (usage.size() > static_cast<size_t>(maximum)) {
            // With five info files and a maximum of 3, the excess is 2 and the two with the lowest
            // times go. Equal times are removed in folder order.
            const size_t excess = usage.size() - static_cast<size_t>(maximum);
            for (size_t i = 0; i < excess; ++i) {
                const std::string& infoPath = usage[i].second;
                // The layer goes before its info: should the second removal fail, the info left
                // over has no layer and is passed over by the searches.
                RemoveFile(infoPath.substr(0, infoPath.size() - 4));
                RemoveFile(infoPath);
            }
        }
        return 0;
    });
}

// Exports one file per period of the set, plus one for the attributes without a period. Periods 3
// and 7 with the prefix "x" give x_0.bin, x_3.bin and x_7.bin.
int32_t RELayerBuilder::GenerateLayerFiles(const AnsiString& folder, const AnsiString& prefix,
                                           int32_t attributeSet, int32_t extendedCodes) {
    return Run([&] {
        // Points the generator back at the builder's own folder on every way out, exceptions
        // included. It runs inside the body, so the lock is still held and no other operation sees
        // the export folder.
        struct RestoreFolder {
            RELayerBuilder& builder;
            ~RestoreFolder() {
                if (builder.m_generator) {
                    builder.m_generator->SetLayerPath(builder.m_folder);
                }
            }
        };
        const RELayerInfo reference = MakeLayerInfoFromDB(attributeSet, 0);
        const auto now = static_cast<int32_t>(std::time(nullptr));
        const std::string target = WithSeparator(Str(folder));
        const RestoreFolder restore{*this};
        if (!m_generator || m_generator->SetLayerPath(AnsiString(target.c_str())) != 0) {
            throw kx::CREInternalError(reerr::kSetLayerPath,
                                       AnsiString("Failed to set layer path ") + folder);
        }
        // The leading 0 stands for the attributes without a period, as the single-period filter in
        // WriteLayer reads it.
        std::vector<int32_t> ids{0};
        for (const SegmentAttributeExtra& p : reference.periods) {
            ids.push_back(p.ID);
        }
        // Every period's file is attempted; the first that could not be written decides the
        // result and its description, so a failed export is not reported as done.
        int32_t result = 0;
        AnsiString description;
        for (const int32_t id : ids) {
            // WriteLayer changes the info it is given, so each period starts from a fresh copy.
            RELayerInfo copy = reference;
            copy.ConsiderationTime = now;
            copy.layerPath =
                AnsiString((target + Str(prefix) + "_" + std::to_string(id) + ".bin").c_str());
            const int32_t written = WriteLayer(copy, now, extendedCodes, Mode::kSinglePeriod, id);
            // kAddProperty is tolerated because that file was written, with some properties left
            // out. The description is saved at once, as a later failing period would overwrite it.
            if (written < 0 && written != reerr::kAddProperty && result == 0) {
                result = written;
                description = CREError::GetLastErrorDescription();
            }
        }
        if (result != 0) {
            // Run takes the code and the saved description from this exception, which puts the
            // first failure's text back as the last error.
            throw kx::CREInternalError(result, description);
        }
        return 0;
    });
}
