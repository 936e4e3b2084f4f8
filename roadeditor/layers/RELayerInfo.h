#pragma once
// The info file beside every layer file (its path with ".lif" appended): with which attribute
// set, database, consideration time and validity periods the layer was built, and when it was
// last used; and the rule that decides whether an existing layer can be reused.
//
// Reading never fails: a missing file, section or key gives the defaults of RELayerInfo, and a
// value that is not a number reads as 0. Writing reports nothing: a file that cannot be written
// leaves no file, whose defaults then fail the up-to-date rule, so the layer is rebuilt. The
// callers serialise their use of one layer folder (the net state's mutex).

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "roadeditor/core/SegmentAttributeExtra.h"

#include <cstdint>
#include <ctime>
#include <vector>

struct RELayerInfo {
    static constexpr int32_t kAllPeriods = -1;
    static constexpr int32_t kNoPeriod = 0;

    AnsiString layerPath; // the layer file itself; not stored in the info file
    int32_t AttributeSetID = 0;
    AnsiString AttributeSetName;
    AnsiString DBInitStr; // the database text without password values
    int32_t ConsiderationTime = 0;
    int32_t LastModifiedTime = 0;
    int32_t LastUsedTime = 0;
    std::vector<SegmentAttributeExtra> periods;
    int32_t OnlyValidPeriodID = kAllPeriods;

    // kAllPeriods: every period is active at t exactly when it is at ConsiderationTime.
    // kNoPeriod: valid. Another ID: every period of that ID is active at t.
    bool IsValidAt(time_t t) const;
};

// Reads the info file of a layer file (layerPath + ".lif").
RELayerInfo ReadLayerInfo(const WideString& layerPath);
// Sets info.LastUsedTime to the current time and re-creates the info file of info.layerPath,
// so no key it does not write survives.
void WriteLayerInfo(RELayerInfo& info);
// Whether a layer built with info a serves a request described by b at t: the same database
// text, attribute set name and ID and modification time, and both valid at t.
bool LayerInfoMatches(const RELayerInfo& a, const RELayerInfo& b, time_t t);
