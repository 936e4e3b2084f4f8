// Arbitrary text as "render.ini" through ReadConfig (counts, lists, font lines, groups), then
// the view state derived at scales taken from the input. The configuration is made once (with
// its defaults) and reset to them after each input, so that each input frees what it added and
// libFuzzer has no reason to run it again looking for a leak. Region counts, font tables and
// priority bands stay inside their arrays; a crash or a sanitizer report is the failure.

#include "common/ini/IniDocument.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "testing/writers/RenderIniText.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRenderConfiguration configuration;
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniDocument document;
    // The first inputs start from a full file, so the mutations begin with every section.
    document.LoadText(size == 0 ? fixtures::RenderIniText(2).c_str() : text.c_str());
    configuration.ReadConfig(document, (size & 1U) != 0, WideString(u""));

    double scale = 10;
    for (size_t i = 0; i + sizeof(double) <= size && i < 8 * sizeof(double); i += sizeof(double)) {
        std::memcpy(&scale, data + i, sizeof(double));
        configuration.SetViewport((i & 8U) != 0, {0, 0, 640, 480}, scale);
        configuration.SelectAreaConfiguration((i & 16U) != 0, configuration.GetLevel(),
                                              static_cast<int32_t>(data[i]));
        configuration.StreetNameTypeOfScale(scale);
    }
    configuration.SetViewport(false, {0, 0, 640, 480}, scale);
    const int32_t key = size > 0 ? data[0] : 0;
    configuration.AddPriorityBound(key);
    configuration.RemovePriorityBound(key + 1);
    configuration.RemovePriorityBound(key);
    configuration.SetDefaults(false);
    return 0;
}

// Whole files of one and of two countries (an empty input reads the latter too), and a few
// lines of the sections.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({fixtures::RenderIniText(1), fixtures::RenderIniText(2),
                      "[Global]\nRegions=3\nFont1=Arial,12,700,0\n[Region1]\nScale=0-5000\n"});
    return 0;
}
