#pragma once
// The arguments of a late-bound GeocodeTable call as the early-bound method takes them. The
// last five are optional: a caller that leaves one out (absent, or VT_ERROR with
// DISP_E_PARAMNOTFOUND) gets VARIANT_TRUE, cfMERCATOR, 0, 100 and 100.
//
// Pure; any thread may call.

#include "platform/com/Dispatch.h"
#include "platform/com/OwnedVariant.h"

#include <array>

namespace geocoder {

struct GeocodeTableCall {
    OwnedVariant referenceTables;
    // providerStr, tableName, generalFilter, ungeocodedFilter, idField (VT_BSTR each).
    std::array<OwnedVariant, 5> texts;
    // refColNames, trgColNames, searchList.
    std::array<OwnedVariant, 3> columns;
    VARIANT_BOOL sortTableData = VARIANT_TRUE;
    LONG coordFormat = 0;
    LONG infoDistributionMask = 0;
    LONG progressNotifyInterval = 0;
    LONG progressBlockSize = 0;
};

// DISP_E_PARAMNOTFOUND when one of the nine required arguments is missing; conversion
// failures as DispGetParam gives them (argErr names the argument).
HRESULT ReadGeocodeTableCall(DISPPARAMS& params, UINT* argErr, GeocodeTableCall& call);

} // namespace geocoder
