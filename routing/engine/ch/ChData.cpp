/*
 * Loads the search data in a fixed order: node mapping, optional edge links, then the search graph
 * through the client. load() copies the mapping member out of the archive, and importMapping()
 * reads the meta information to choose and configure the mapper. The edge links depend on that
 * mapper and are dropped with it. A mapping or graph error ends the load with a code, whereas
 * unusable edge links only cause a warning. m_loaded becomes true only after the last step.
 */
#include "routing/engine/ch/ChData.h"

#include "common/log/LogClient.h"
#include "common/text/WideString.h"
#include "platform/fs/FileSystem.h"
#include "routing/engine/ch/ChArchive.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace kx {
namespace {

constexpr const char* kChannel = "Router";

// The bytes of the member that `member` stands at the start of; false when its range does not
// lie within the file.
bool MemberBytes(const KxFile& archive, std::istream& member, const char16_t* name,
                 std::string& bytes) {
    uint16_t index = 0;
    int64_t begin = 0;
    int64_t end = 0;
    // Find works here without Parse because OpenMember has already read the member table of this
    // archive.
    if (archive.Find(name, index) != 0 || archive.GetBegin(index, begin) != 0 ||
        archive.GetEnd(index, end) != 0 || begin < 0 || end < begin) {
        return false;
    }
    const std::streampos here = member.tellg();
    member.seekg(0, std::ios::end);
    const std::streamoff size = member.tellg();
    member.seekg(here);
    // The size check comes before the buffer is allocated: a member from 1024 to 5000 in a file of
    // 4000 bytes is refused here.
    if (!member || end > size) {
        return false;
    }
    bytes.assign(static_cast<size_t>(end - begin), '\0');
    return static_cast<bool>(member.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

} // namespace

ChDataImpl::~ChDataImpl() {
    dropMapper();
}

void ChDataImpl::dropMapper() {
    // Parsed against this mapper's graph node count, so they must not outlive it.
    m_edgeLinks.reset();
    if (m_mapper) {
        m_mapper->Clear();
        m_mapper.reset();
    }
}

void ChDataImpl::setDataPath(const std::string& path) {
    m_dataPath = path;
    std::string absolute = path;
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    // A relative path is taken from the folder of the running program, not from the working
    // directory. An empty path stays empty, and load() answers it with NoDataPath.
    if (!absolute.empty() && absolute.front() != '/') {
        absolute = platform::fs::FolderOf(platform::fs::ProcessFileName()) + absolute;
    }
    m_absolutePath = absolute;
}

int32_t ChDataImpl::readMetaInfo(ChMetaInfo& info) const {
    KxFile archive(m_absolutePath, true);
    int32_t error = 0;
    std::istream& member = archive.OpenMember(u"MetaInfo", error);
    if (error != 0) {
        return error;
    }
    // The member stream belongs to the local archive, so everything needed has to be in info
    // before returning.
    return info.read(&member);
}

void ChDataImpl::reportPhase(int32_t phase, int32_t percent) const {
    if (m_progress != nullptr) {
        m_progress->phase = phase;
        m_progress->percent = percent;
        bool cancel = false;
        m_progress->Notify(cancel);
    }
}

void ChDataImpl::readEdgeLinks() {
    m_edgeLinks.reset();
    if (!m_mapper) {
        return;
    }
    KxFile archive(m_absolutePath, true);
    int64_t begin = 0;
    int64_t end = 0;
    if (archive.MemberRange(u"EdgeLinks", begin, end) != 0) {
        return; // written before the member existed
    }
    std::string why = "edge links that cannot be read";
    std::ifstream in(m_absolutePath, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The order of begin and end is tested before their difference is cast to unsigned, where a
    // negative length would look huge. Lengths of 4 GiB and above are refused.
    if (in && begin >= 0 && begin <= end && end <= size &&
        static_cast<uint64_t>(end - begin) < (uint64_t{1} << 32)) {
        std::string bytes(static_cast<size_t>(end - begin), '\0');
        in.seekg(begin);
        if (in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            m_edgeLinks = ChEdgeLinks::Parse(std::move(bytes), m_mapper->GetChNodeCount(), why);
        }
    }
    // Reached for a bad range, a failed read or a failed Parse alike; the load continues without
    // edge links.
    if (!m_edgeLinks) {
        const std::string text = "The contraction-hierarchies data hold " + why +
                                 "; routes walk the network between their graph nodes";
        LogText(kChannel, loglevel::Warning, text.c_str());
    }
}

int32_t ChDataImpl::importMapping(std::istream& member) {
    try {
        dropMapper();
        ChMetaInfo info;
        // Read before a mapper exists, since the parameters in it decide which mapper class is
        // created.
        const int32_t read = readMetaInfo(info);
        if (read != 0) {
            return read;
        }
        rtg::RouterParameter parameters;
        info.getRouterParameters(parameters);
        if (parameters.ConsiderBannedTurns) {
            auto banned = std::make_unique<BannedTurnMapper>();
            banned->SetMapperVersion(info.mapperVersion);
            banned->SetRouterParameters(parameters);
            m_mapper = std::move(banned);
        } else {
            m_mapper = std::make_unique<CompressedMapper>();
        }
        // ImportMappings runs with these settings in place, so new ones belong above that call.
        m_mapper->SetContractDegreeTwoNodes(info.contractDegreeTwoNodes);
        m_mapper->SetHalfUTurnCost(parameters.UTurnCost / 2);
        m_mapper->SetProgressCallback(m_progress);
        m_mapper->SetNodeSource(m_source);
        const int32_t imported = m_mapper->ImportMappings(member);
        if (imported != 0) {
            unload();
            dropMapper();
        }
        return imported;
    } catch (const std::exception&) {
        unload();
        dropMapper();
        return chcode::NoMapping;
    }
}

int32_t ChDataImpl::load() {
    LogText(kChannel, loglevel::Trace, "--> kx::ChDataImpl::load()");
    unload();
    if (m_absolutePath.empty()) {
        return chcode::NoDataPath;
    }
    {
        KxFile archive(m_absolutePath, true);
        int32_t error = 0;
        std::istream& member = archive.OpenMember(u"MapChKx", error);
        if (error != 0) {
            return chcode::NoMapping;
        }
        // The mapper reads up to the end of its stream, so it gets the member's bytes alone: a
        // member cut short then fails the import instead of being read on into the next one.
        std::string bytes;
        if (!MemberBytes(archive, member, u"MapChKx", bytes)) {
            return chcode::NoMapping;
        }
        std::istringstream alone(std::move(bytes));
        const int32_t imported = importMapping(alone);
        if (imported != 0) {
            return imported;
        }
    }
    readEdgeLinks();
    // Checked only now, so the imported mapping stays in place when no client is set, although
    // m_loaded remains false.
    if (m_client == nullptr) {
        return chcode::QueryClientMissing;
    }
    int64_t offset = 0;
    {
        // The archive closes with this block, before the client is given the path.
        KxFile archive(m_absolutePath, true);
        if (archive.MemberOffset(u"SearchGraph", offset) != 0) {
            return chcode::NoSearchGraph;
        }
    }
    reportPhase(2, 0);
    const WideString wide = WideString::FromUtf8(m_absolutePath.c_str());
    const char16_t* units = wide.CStr();
    const std::u16string path = units != nullptr ? std::u16string(units) : std::u16string();
    // The 64-bit offset travels as two 32-bit halves: 0x100000010 becomes low 0x10 and high 1.
    const int32_t loaded = m_client->LoadSearchGraph(
        path, static_cast<int32_t>(static_cast<uint64_t>(offset) & 0xFFFFFFFFU),
        static_cast<int32_t>(static_cast<uint64_t>(offset) >> 32), m_progress);
    if (loaded != 0) {
        return loaded;
    }
    reportPhase(3, 0);
    m_loaded = true;
    LogText(kChannel, loglevel::Trace, "<-- kx::ChDataImpl::load()");
    return 0;
}

void ChDataImpl::unload() {
    m_loaded = false;
    // load() and importMapping() both come here, also when nothing is loaded, so repeated calls
    // have to work.
    if (m_client != nullptr) {
        m_client->UnloadSearchGraph();
    }
    dropMapper();
}

} // namespace kx
