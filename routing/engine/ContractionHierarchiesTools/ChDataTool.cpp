// The data tool: builds the ".chData" file of a map folder's routing map data set for the
// contraction-hierarchies query program.
//
//   ChDataTool <map folder> <output .chData> [<engine parameter file>]
//
// The router parameters come from the engine parameter file's router section (the defaults
// without one). Exit code 0 on success; otherwise the code of the failed step is printed and
// the exit code is 1 (2 for a wrong command line).

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"
#include "routing/engine/params/EngineParameterHolder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s <map folder> <output .chData> [<engine parameter file>]\n",
                     argv[0]);
        return 2;
    }
    const std::string output = argv[2];
    rtg::EngineParameterHolder parameters;
    if (argc == 4) {
        if (const int32_t r = parameters.ReadFile(WideString::FromUtf8(argv[3])); r != 0) {
            std::fprintf(stderr, "reading the engine parameter file failed: %d\n", r);
            return 1;
        }
    }
    CDataAccessManager_Impl manager;
    RtgMapData map(RtgMapData::modeRoutingOnly);
    if (const int32_t r = map.Open(&manager, WideString::FromUtf8(argv[1])); r != 0) {
        std::fprintf(stderr, "opening the routing map data failed: %d\n", r);
        return 1;
    }
    rtg::CRouterImpl router;
    if (const int32_t r = router.Init(&map); r != 0) {
        std::fprintf(stderr, "starting the router failed: %d\n", r);
        return 1;
    }
    chtools::ChDataReport report;
    const int32_t r = chtools::BuildChData(router, parameters.RouterParams(), output, &report);
    router.Exit();
    RtgMapData::SetCurrent(nullptr);
    if (r != 0) {
        std::fprintf(stderr, "generating %s failed: %d\n", output.c_str(), r);
        return 1;
    }
    std::printf("%s: %u graph nodes, %llu edges, %llu shortcuts\n", output.c_str(),
                report.graphNodes, static_cast<unsigned long long>(report.edges),
                static_cast<unsigned long long>(report.shortcuts));
    return 0;
}
