#include "testing/builders/RegionMapCache.h"

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The cache written once and reused: a second program finds the same routing nodes where the
// opened map has them, and a folder whose node list was cut short (a run that ended while
// writing) is written again rather than read.
TEST(RegionMapCache, WritesOnceReusesTheNodesAndWritesAgainAfterAnInterruptedRun) {
    ::setenv("CARTAVION_REGION_SIZE", "small", 1);
    ScratchFolder scratch("regioncache");
    const std::string root = scratch.File("bench");
    std::vector<mapfixture::BuiltCountry> first;
    {
        const mapfixture::CachedRegion region(root);
        EXPECT_FALSE(region.reused);
        EXPECT_EQ(region.Folder(), root + "-small");
        first = region.written.map.countries;
        ASSERT_EQ(first.size(), 2U);
    }
    const mapfixture::CachedRegion again(root);
    EXPECT_TRUE(again.reused);
    ASSERT_EQ(again.written.map.countries.size(), first.size());
    CDataAccessManager_Impl manager(WideString::FromUtf8(again.File("none.ini").c_str()));
    RtgMapData data(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(data.Open(&manager, WideString::FromUtf8(again.Folder().c_str())), 0);
    for (size_t c = 0; c < first.size(); ++c) {
        const mapfixture::BuiltCountry& country = again.written.map.countries[c];
        EXPECT_EQ(country.code, first[c].code);
        ASSERT_EQ(country.nodes.size(), first[c].nodes.size());
        for (size_t n = 0; n < country.nodes.size(); n += 97) {
            const mapfixture::BuiltNode& node = country.nodes[n];
            const POINT at =
                data.GetNodeGridPosition(CUniqueID(country.code, node.tile, node.index));
            EXPECT_EQ(std::make_pair(int32_t{at.x}, int32_t{at.y}), std::make_pair(node.x, node.y));
        }
    }
    EXPECT_EQ(again.Map().capital, again.Map().towns.front().name);
    data.Close();

    // Cut the node list short: the next program writes the region again.
    const std::string nodes = again.File("region-nodes.txt");
    std::filesystem::resize_file(nodes, std::filesystem::file_size(nodes) / 2);
    const mapfixture::CachedRegion rewritten(root);
    EXPECT_FALSE(rewritten.reused);
    EXPECT_EQ(rewritten.written.map.countries[0].nodes.size(), first[0].nodes.size());
    ::unsetenv("CARTAVION_REGION_SIZE");
}

} // namespace
