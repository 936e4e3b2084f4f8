/*
 * Reads, checks and writes the member of a ".chData" file that ties contraction-hierarchies data
 * to the map, road-editor layer and router parameters it was made from. The usual path is read,
 * which fills the body buffer and hands it to parse, then checkCompatibility against the map in
 * use. The GUID list for that check comes from RoutingFileIdentities and the layer id from
 * RoadEditorLayerId. getRouterParameters turns the stored text back into parameters, and write
 * produces the byte layout that read takes apart.
 */
#include "routing/engine/ch/ChMetaInfo.h"

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/params/ParamManager.h"

#include <zlib.h>

#include <cstring>

namespace kx {
namespace {

constexpr uint32_t kHeadBytes = 8;
constexpr uint32_t kTailBytes = 16;

// The first error of a run of reads.
class KeyReader {
public:
    explicit KeyReader(const KeyValueData& data) : m_data(data) {}

    // A failed lookup comes back as NotFound whatever code Find gave, and the value then keeps
    // what it held before. The callers rely on this: the defaults set by reset stay in place for a
    // missing key.
    int32_t Int(const char* key, int32_t& value) const {
        KeyValuePair pair;
        const int32_t found = m_data.Find(key, pair);
        return found != 0 ? chcode::NotFound : pair.GetInt(value);
    }
    int32_t Bool(const char* key, bool& value) const {
        KeyValuePair pair;
        const int32_t found = m_data.Find(key, pair);
        return found != 0 ? chcode::NotFound : pair.Value().GetBool(value);
    }
    int32_t Text(const char* key, std::string& value) const {
        KeyValuePair pair;
        if (m_data.Find(key, pair) != 0) {
            return chcode::NotFound;
        }
        Utf8String text;
        const int32_t result = pair.GetString(text);
        if (result == 0) {
            const char* bytes = text.CStr();
            // A null text becomes an empty string, since assigning a null pointer to std::string
            // is undefined.
            value = bytes != nullptr ? bytes : "";
        }
        return result;
    }
    int32_t Guid(const char* key, GUID& value) const {
        KeyValuePair pair;
        const int32_t found = m_data.Find(key, pair);
        return found != 0 ? chcode::NotFound : pair.Value().GetGuid(value);
    }
    int32_t Guids(const char* key, std::vector<GUID>& value) const {
        KeyValuePair pair;
        const int32_t found = m_data.Find(key, pair);
        return found != 0 ? chcode::NotFound : pair.Value().GetGuidArray(value);
    }

private:
    const KeyValueData& m_data;
};

} // namespace

ChMetaInfo::ChMetaInfo() : m_body(kBodyBufferSize, 0) {
    reset();
}

// The values parse falls back on when an optional key is missing, so read calls this before
// anything can fail. After a failed read the object holds these defaults, plus the fields parsed
// up to the error.
void ChMetaInfo::reset() {
    formatVersion = kSupportedFormatVersion;
    chDataGuid = GUID{};
    date = 20010101;
    time = 45030;
    kxRouterVersion.clear();
    rtgGuidList.clear();
    roadEditorLayerID = 0;
    glLayerID = 0;
    routerParameterString.clear();
    roadEditorPropertiesString.clear();
    contractDegreeTwoNodes = true;
    neighbourhoodRadiusExtension = 0;
    mapperVersion = 1;
}

int32_t ChMetaInfo::read(std::istream* stream) {
    reset();
    // parse gets the whole buffer and not the body's length, so bytes left from a longer earlier
    // member would otherwise follow the new list.
    std::fill(m_body.begin(), m_body.end(), uint8_t{0});
    if (stream == nullptr || !stream->good()) {
        return chcode::NotOpen;
    }
    uint8_t head[kHeadBytes] = {};
    if (!stream->read(reinterpret_cast<char*>(head), kHeadBytes)) {
        return chcode::NotOpen;
    }
    uint32_t length = 0;
    std::memcpy(&length, head, sizeof length);
    // Bounds the copy into m_body: the largest accepted length, 65535, gives a body of 65511
    // bytes, which leaves at least 25 zero bytes behind it. A length of 100 gives 76 bytes of
    // list.
    if (length >= kBodyBufferSize) {
        return chcode::SectionTooSmall;
    }
    // A length below the head and tail leaves the body empty; the parse then fails.
    const uint32_t body = length > kHeadBytes + kTailBytes ? length - kHeadBytes - kTailBytes : 0;
    stream->read(reinterpret_cast<char*>(m_body.data()), body);
    // Moves the stream past the tail, so that it stands at the end of the member for whoever reads
    // on.
    stream->ignore(kTailBytes);
    return parse();
}

int32_t ChMetaInfo::parse() {
    KeyValueData data;
    const int32_t listed = data.Read(m_body.data(), m_body.data() + m_body.size());
    if (listed != 0) {
        return listed;
    }
    const KeyReader keys(data);
    const int32_t version = keys.Int("formatVersion", formatVersion);
    // Tested before the result of the lookup, so that a newer format is reported as such and not
    // as some key this code fails to find in it. With the key missing, the default 2 passes here
    // and NotFound is returned further down.
    if (formatVersion > kSupportedFormatVersion) {
        return chcode::FormatTooNew;
    }
    // From here each key is read only while the result is still 0, so the first error is the one
    // returned and later fields keep their earlier values.
    int32_t result = version;
    if (result == 0) {
        result = keys.Guid("chDataGuid", chDataGuid);
    }
    if (result == 0) {
        result = keys.Int("date", date);
    }
    if (result == 0) {
        result = keys.Int("time", time);
    }
    if (result == 0) {
        result = keys.Text("kxRouterVersion", kxRouterVersion);
    }
    if (result == 0) {
        result = keys.Guids("rtgGuidList", rtgGuidList);
    }
    if (result == 0) {
        result = keys.Int("roadEditorLayerID", roadEditorLayerID);
    }
    if (result == 0) {
        result = keys.Int("glLayerID", glLayerID);
        // Only a missing key is forgiven, and the id then keeps its value, 0 after a reset. A key
        // that is present but unreadable still ends the parse.
        if (result == chcode::NotFound) {
            result = 0;
        }
    }
    if (result == 0) {
        result = keys.Text("routerParameterString", routerParameterString);
    }
    if (result == 0) {
        result = keys.Text("roadEditorPropertiesString", roadEditorPropertiesString);
    }
    if (result == 0) {
        result = keys.Bool("contractDegreeTwoNodes", contractDegreeTwoNodes);
    }
    if (result != 0) {
        return result;
    }
    // A missing, unreadable, zero or negative extension counts as 0 and is not an error, which is
    // why the value goes through a local first.
    neighbourhoodRadiusExtension = 0;
    int32_t extension = 0;
    if (keys.Int("neighbourhoodRadiusExtension", extension) == 0 && extension > 0) {
        neighbourhoodRadiusExtension = extension;
    }
    mapperVersion = 1;
    KeyValuePair pair;
    if (data.Find("mapperVersion", pair) != 0) {
        return 0;
    }
    // Without the key the version is 1 and the parse succeeds; with the key, a value that cannot
    // be read makes the whole parse fail.
    return pair.GetInt(mapperVersion);
}

// The lists are compared position by position, so the same files in another country order count as
// different. Two empty lists match.
int32_t ChMetaInfo::checkRoutingMapFiles(const std::vector<GUID>& mapRoutingGuids) const {
    if (mapRoutingGuids.size() != rtgGuidList.size()) {
        return chcode::MapFilesDiffer;
    }
    for (size_t i = 0; i < rtgGuidList.size(); ++i) {
        if (std::memcmp(&rtgGuidList[i], &mapRoutingGuids[i], sizeof(GUID)) != 0) {
            return chcode::MapFilesDiffer;
        }
    }
    return 0;
}

// The tests run from the general to the special and the first mismatch is returned: format, map
// files, then layers. A null GUID list counts as differing map files. Without a layer in use the
// data must have been made without one, and glLayerID is not looked at; it matters only once the
// road-editor layer matches.
int32_t ChMetaInfo::checkCompatibility(std::optional<uint32_t> roadEditorLayerId,
                                       const std::vector<GUID>* mapRoutingGuids) const {
    if (formatVersion > kSupportedFormatVersion) {
        return chcode::FormatTooNew;
    }
    if (mapRoutingGuids == nullptr || checkRoutingMapFiles(*mapRoutingGuids) != 0) {
        return chcode::MapFilesDiffer;
    }
    if (!roadEditorLayerId) {
        return roadEditorLayerID != 0 ? chcode::RoadEditorLayerDiffers : 0;
    }
    // The id is a full 32-bit checksum kept in a signed field, so it is compared as unsigned:
    // 0xFFFFFFFE is stored as -2 and must still match.
    if (static_cast<uint32_t>(roadEditorLayerID) != *roadEditorLayerId) {
        return chcode::RoadEditorLayerDiffers;
    }
    return glLayerID != 0 ? chcode::GlLayerInUse : 0;
}

int32_t ChMetaInfo::getRouterParameters(rtg::RouterParameter& parameters) const {
    rtg::params::ParamManager manager;
    // The stored text is only the body of a section, so the version and section headings are put
    // around it before the parameter reader can take it.
    manager.ReadText(std::string("[Version]\nVersion = ") + rtg::params::kFormatVersion +
                         "\n\n[RouterParameter]\n" + routerParameterString + "\n",
                     true);
    parameters = manager.Router().Parameter();
    return 0;
}

std::vector<uint8_t> ChMetaInfo::write() const {
    KeyValueData data;
    data.SetInt("formatVersion", formatVersion);
    data.SetGuid("chDataGuid", chDataGuid);
    data.SetInt("date", date);
    data.SetInt("time", time);
    data.SetString("kxRouterVersion", kxRouterVersion.c_str());
    data.SetGuidArray("rtgGuidList", rtgGuidList);
    data.SetInt("roadEditorLayerID", roadEditorLayerID);
    data.SetInt("glLayerID", glLayerID);
    data.SetString("routerParameterString", routerParameterString.c_str());
    data.SetString("roadEditorPropertiesString", roadEditorPropertiesString.c_str());
    data.SetBool("contractDegreeTwoNodes", contractDegreeTwoNodes);
    data.SetInt("neighbourhoodRadiusExtension", neighbourhoodRadiusExtension);
    data.SetInt("mapperVersion", mapperVersion);
    const int32_t size = data.GetSize();
    if (size < 0) {
        return {};
    }
    // The stored length counts head and tail too: a list of 76 bytes gives a member of 100. The
    // four bytes after the length and the 16 at the end stay zero. An empty vector means that the
    // list could not be sized or written.
    const uint32_t length = kHeadBytes + static_cast<uint32_t>(size) + kTailBytes;
    std::vector<uint8_t> member(length, 0);
    std::memcpy(member.data(), &length, sizeof length);
    if (data.Write(member.data() + kHeadBytes, member.data() + kHeadBytes + size) != 0) {
        return {};
    }
    return member;
}

// The sums depend on the order and width of the fields put below, so a change to either gives each
// file a new identity and stored lists stop matching in checkRoutingMapFiles.
std::vector<GUID> RoutingFileIdentities(const RtgMapData& map) {
    std::vector<GUID> identities;
    identities.reserve(map.CountryCount());
    for (uint16_t i = 0; i < map.CountryCount(); ++i) {
        std::vector<uint8_t> bytes;
        // Appends the low bytes of the value, lowest first, so the sums do not depend on the
        // machine's byte order: 0x0102 in two bytes becomes 02, 01.
        const auto put = [&bytes](int64_t value, int count) {
            for (int k = 0; k < count; ++k) {
                bytes.push_back(
                    static_cast<uint8_t>((static_cast<uint64_t>(value) >> (8 * k)) & 0xFFU));
            }
        };
        put(map.GetCountryCode(i), 2);
        const CRtgDataAccess* file = map.GetRtgData(i);
        if (file != nullptr && file->GetCommonMetaInfo().IsOpen()) {
            const CommonMetaInfo& meta = file->GetCommonMetaInfo();
            put(meta.GetFormatVersion(), 4);
            for (int32_t k = 0; k < 8; ++k) {
                put(meta.GetValue(k), 4);
            }
            put(meta.GetDataSetId(), 2);
            uint16_t rect[4] = {};
            meta.GetTileRect(rect[0], rect[1], rect[2], rect[3]);
            for (const uint16_t side : rect) {
                put(side, 2);
            }
            for (const AnsiString* text : {&meta.GetVersionText(), &meta.GetValueFText()}) {
                // The length goes before the characters so that the border between the two texts
                // counts: "ab" with "c" and "a" with "bc" give different bytes.
                put(text->Length(), 4);
                const char* chars = text->CStr();
                bytes.insert(bytes.end(), chars, chars + text->Length());
            }
        }
        const auto fnv = [&bytes](uint64_t sum) {
            for (const uint8_t byte : bytes) {
                sum = (sum ^ byte) * 0x100000001B3ULL;
            }
            return sum;
        };
        const uint64_t low = fnv(0xCBF29CE484222325ULL);
        // The second sum runs over the same bytes from a start value with the two halves of the
        // first one swapped, which yields another 64 bits for Data4.
        const uint64_t high = fnv(0x84222325CBF29CE4ULL);
        GUID guid{};
        guid.Data1 = static_cast<uint32_t>(low);
        guid.Data2 = static_cast<uint16_t>(low >> 32);
        guid.Data3 = static_cast<uint16_t>(low >> 48);
        for (int k = 0; k < 8; ++k) {
            guid.Data4[k] = static_cast<uint8_t>(high >> (8 * k));
        }
        identities.push_back(guid);
    }
    return identities;
}

// A layer whose body cannot be fetched or is empty gives 0, the same id that stands for data made
// without a layer.
uint32_t RoadEditorLayerId(const rtg::LayerAccess& layer) {
    const uint8_t* body = nullptr;
    int32_t size = 0;
    if (layer.GetActiveLayerBody(body, size) != 0 || size <= 0) {
        return 0;
    }
    return static_cast<uint32_t>(crc32(0, body, static_cast<uInt>(size)));
}

} // namespace kx
