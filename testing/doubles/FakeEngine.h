/*
 * Google Mock classes for the two engine interfaces, with no behaviour of their own. A test sets
 * answers and expectations with ON_CALL and EXPECT_CALL and hands the mock to the code under test
 * as a Router or RouteLister. A member without an action returns 0 and leaves its output arguments
 * untouched.
 */
#pragma once
// Scripted stand-ins of the router and the engine route lister for the facade's tests.

#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/Router.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/lister/RouteLister.h"
#include "routing/engine/search/ferry/FerryAccess.h"

#include <gmock/gmock.h>

namespace rtg::testing {

// Expectations must be set before the code under test makes the calls, and they are verified when
// the mock is destroyed.
class MockRouter : public Router {
public:
    MOCK_METHOD(int32_t, Init, (RtgMapData * mapData), (override));
    MOCK_METHOD(int32_t, Exit, (), (override));
    MOCK_METHOD(int32_t, SetParams, (const RouterParameter* parameters), (override));
    MOCK_METHOD(int32_t, SetViaFunction, (const ViaFunction& function), (override));
    MOCK_METHOD(int32_t, ClearViaFunction, (), (override));
    // To report progress during a later CalcRoute, a test's action has to keep the callback passed
    // here, as the mock does not store it.
    MOCK_METHOD(int32_t, SetProgressCallback,
                (uint32_t frequency, const ProgressCallback& callback), (override));
    MOCK_METHOD(int32_t, ClearProgressCallback, (), (override));
    MOCK_METHOD(int32_t, AddExceptionList, (const CExceptionListElem* list), (override));
    MOCK_METHOD(int32_t, ClearExceptionLists, (), (override));
    MOCK_METHOD(int32_t, SetLayerAccess, (LayerAccess * layer), (override));
    MOCK_METHOD(int32_t, SetIsochronParams, (const CIsochroneRoutingParam* parameters), (override));
    MOCK_METHOD(int32_t, CalcIsochrone,
                (const CIsochroneRouteRequest* request, CIsochroneRouteResponse* response),
                (override));
    // Both results are reference parameters, so an action fills them with SetArgReferee, not
    // SetArgPointee.
    MOCK_METHOD(int32_t, GetRouteTotals, (int32_t & first, int32_t& second), (const, override));
    MOCK_METHOD(int32_t, CalcRoute,
                (const CRouteRequest* request, CRouteResponse* response, int32_t progress),
                (override));
    MOCK_METHOD(int32_t, Set1ToNParams, (const C1ToNRoutingParam* parameters), (override));
    MOCK_METHOD(int32_t, CalcMatrix,
                (const CMatrixRequest* request, CMatrixResult* result, int32_t progress),
                (override));
    // Differs from the overload above only in the type of the second argument. An expectation with
    // a bare wildcard there is ambiguous; a typed matcher such as An<const CMatrixRowSink*>()
    // picks the overload.
    MOCK_METHOD(int32_t, CalcMatrix,
                (const CMatrixRequest* request, const CMatrixRowSink* sink, int32_t progress),
                (override));
};

// The lister's counterpart of MockRouter, scripted separately; an order of calls across both mocks
// is checked only if the test puts their expectations into one sequence.
class MockRouteLister : public RouteLister {
public:
    MOCK_METHOD(int32_t, Init, (RtgMapData * mapData), (override));
    MOCK_METHOD(int32_t, SetAttributeProvider, (LayerAccess * provider), (override));
    MOCK_METHOD(int32_t, Exit, (), (override));
    MOCK_METHOD(int32_t, SetParameters, (const ListerDetailParameter& parameters), (override));
    MOCK_METHOD(int32_t, GetParameters, (ListerDetailParameter * parameters), (const, override));
    MOCK_METHOD(int32_t, SetProgressCallback, (const ProgressCallback& callback), (override));
    MOCK_METHOD(int32_t, Calc, (const RouteListRequest* request, CRouteListResponse* response),
                (override));
    // The pointer comes by value, so an action that saves it shares ownership and keeps the object
    // alive.
    MOCK_METHOD(int32_t, SetFerryAccess, (std::shared_ptr<FerryAccess> access), (override));
};

} // namespace rtg::testing
