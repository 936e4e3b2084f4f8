#pragma once
// A generated network written as routing data files in a scratch folder and opened as a routing
// map data set (Set), for the tests and benchmarks of the route search. Construction throws
// std::runtime_error when a file cannot be written or the set cannot be opened. Header only;
// one thread.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtgtest {

class GeneratedRoutingFiles {
public:
    explicit GeneratedRoutingFiles(const fixtures::GeneratedNetwork& network)
        : m_scratch("routing-files"),
          m_manager(WideString::FromUtf8(m_scratch.File("none.ini").c_str())) {
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(network, m_stored)) {
            std::string name("c");
            name += std::to_string(file.code);
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            if (!WriteSectionFile(*m_manager.GetFileCache(),
                                  WideString::FromUtf8(m_scratch.File(name + ".rtg").c_str()),
                                  sections)) {
                throw std::runtime_error("writing a routing file failed");
            }
            names.push_back(WideString::FromUtf8(m_scratch.File(name).c_str()));
        }
        if (m_set.OpenCountryFiles(&m_manager, names, WideString(), true) != 0) {
            throw std::runtime_error("opening the routing files failed");
        }
    }
    ~GeneratedRoutingFiles() = default;
    GeneratedRoutingFiles(const GeneratedRoutingFiles&) = delete;
    GeneratedRoutingFiles& operator=(const GeneratedRoutingFiles&) = delete;

    RtgMapData& Set() { return m_set; }
    // Where each edge of the network is stored.
    const std::vector<fixtures::StoredEdge>& Stored() const { return m_stored; }

private:
    ScratchFolder m_scratch;
    CDataAccessManager_Impl m_manager;
    RtgMapData m_set{RtgMapData::modeRoutingOnly};
    std::vector<fixtures::StoredEdge> m_stored;
};

} // namespace rtgtest
