/*
 * Parses station text into map points, has the map control's routing layer calculate a route
 * through them, and prints the itinerary when asked. CalculateRoute finds the layer, switches
 * automatic toll scenarios off, adds the stations, calculates, and only then reads the route list.
 * Every failure on that path becomes a std::runtime_error. Its text comes from RouteErrorText,
 * which combines the result code with the description from the thread's COM error object. That
 * object can be fetched only once per failure, so the order in which the error helpers are called
 * matters.
 */
#include "tools/mapdemo/MapDemoRoute.h"

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "routing/base/EngineErrors.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace mapdemo {

namespace {

// The columns of a route-list row that the itinerary prints.
constexpr LONG kColumnDescription = 3;
constexpr LONG kColumnDirection = 5;
constexpr LONG kColumnKm = 6;

// GetErrorInfo hands over the thread's error object and clears it, so a second call after the same
// failure gives an empty text. The caller owns the object and must release it.
std::string ErrorInfoText() {
    IErrorInfo* info = nullptr;
    std::string text;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        OwnedBstr description;
        if (SUCCEEDED(info->GetDescription(description.Out())) && description.Get() != nullptr) {
            text = platform::base::Utf16ToUtf8(description.Get());
        }
        info->Release();
    }
    return text;
}

// Passes no station list, so stations named in the text carry their numbers but no positions. When
// there is no description and the code is not a known one, the result is the bare code, for
// example "error 0x80004005" for E_FAIL.
std::string ErrorText(HRESULT hr) {
    std::string text = RouteErrorText(hr, ErrorInfoText(), {});
    if (text.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "error 0x%08X", static_cast<unsigned>(hr));
        text = code;
    }
    return text;
}

std::string Cell(SAFEARRAY* rows, LONG column, LONG row) {
    OwnedVariant value;
    // The column is the first index and the row the second, matching the array's dimensions. A
    // cell that cannot be read gives an empty text, so one bad cell does not stop the listing.
    std::array<LONG, 2> at{column, row};
    std::string text;
    if (SUCCEEDED(SafeArrayGetElement(rows, at.data(), &value.Get()))) {
        OwnedVariant converted;
        // Doubles are formatted here, before the general conversion, to get a fixed two decimals:
        // 1.234 gives "1.23" and 5 gives "5.00".
        if (value.Get().vt == VT_R8) {
            char number[32];
            std::snprintf(number, sizeof number, "%.2f", value.Get().dblVal);
            text = number;
        } else if (SUCCEEDED(VariantChangeType(&converted.Get(), &value.Get(), 0, VT_BSTR)) &&
                   converted.Get().bstrVal != nullptr) {
            text = platform::base::Utf16ToUtf8(converted.Get().bstrVal);
        }
    }
    return text;
}

// The routing layer of the control: the first layer view of its map view that answers
// IRoutingDispatch.
ComPtr<IRoutingDispatch> RoutingLayer(IMapControl& control, ComPtr<IUnknown>& viewOut) {
    ComPtr<IMapViewManager> manager;
    ComPtr<IEnumUnknown> views;
    if (FAILED(control.QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
        FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return {};
    }
    IUnknown* view = nullptr;
    ULONG fetched = 0;
    while (views->Next(1, &view, &fetched) == S_OK && fetched == 1) {
        ComPtr<IUnknown> held;
        // Next returns a reference that the caller owns. Attach takes it over without adding
        // another, so views that do not match are released at the end of each pass.
        held.Attach(view);
        ComPtr<IRoutingDispatch> routing;
        if (SUCCEEDED(held->QueryInterface(IID_IRoutingDispatch, routing.PutVoid()))) {
            // The caller needs the view itself as well, to reach the layer's model. It is set only
            // when a routing layer is found.
            viewOut = held;
            return routing;
        }
    }
    return {};
}

} // namespace

std::string RouteErrorText(HRESULT hr, const std::string& description,
                           const std::vector<POINT>& stations) {
    // The public codes of the routing module in a user's words.
    constexpr HRESULT kNotLinked = -18;
    constexpr HRESULT kNoRoute = -9;
    constexpr HRESULT kNoMapData = rtg::kMapNotInitialized;
    constexpr HRESULT kNoMemory = -5;
    constexpr HRESULT kInternal = -8;
    constexpr HRESULT kCancelled = -777;
    // The facade may answer E_FAIL and leave the module's code to the text's "(HRESULT: n)".
    const std::string codeMark = " (HRESULT: ";
    // Searches from the end, so the last code in the text counts. With hr E_FAIL and a text ending
    // in " (HRESULT: -18)", hr becomes -18 and the station branch below is taken. Without a
    // closing bracket right after the number, hr stays as passed.
    const size_t mark = description.rfind(codeMark);
    if (mark != std::string::npos) {
        char* end = nullptr;
        const long code = std::strtol(description.c_str() + mark + codeMark.size(), &end, 10);
        if (end != nullptr && *end == ')') {
            hr = static_cast<HRESULT>(code);
        }
    }
    if (hr == kNotLinked) {
        // The engine lists the stations it could not link between bars: "|2|", "|1,3|".
        std::string which;
        const size_t open = description.find('|');
        // Without a first bar, close is npos too, and the message falls back to "a station".
        const size_t close = open == std::string::npos ? open : description.find('|', open + 1);
        if (close != std::string::npos) {
            const std::string numbers = description.substr(open + 1, close - open - 1);
            size_t start = 0;
            while (start < numbers.size()) {
                const size_t comma = numbers.find(',', start);
                // For the last number comma is npos, and the huge length is cut by substr to the
                // rest of the text.
                const std::string number = numbers.substr(start, comma - start);
                char* end = nullptr;
                const long n = std::strtol(number.c_str(), &end, 10);
                if (end != number.c_str() && *end == 0 && n > 0) {
                    which += which.empty() ? "station " : ", station ";
                    which += std::to_string(n);
                    // Station numbers start at 1, the vector at 0. With "|1,3|" and two stations,
                    // station 1 gets its position and station 3 only its number.
                    if (static_cast<size_t>(n) <= stations.size()) {
                        const POINT& at = stations[static_cast<size_t>(n) - 1];
                        which += " (" + std::to_string(at.x) + "," + std::to_string(at.y) + ")";
                    }
                }
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        }
        return (which.empty() ? std::string("a station") : which) +
               " could not be linked to the road network: there is no road near enough";
    }
    switch (hr) {
    case kNoRoute:
        return "no route found between the stations";
    case kNoMapData:
        return "the map has no routing data";
    case kNoMemory:
        return "not enough memory to calculate the route";
    case kInternal:
        return "the routing engine failed";
    case kCancelled:
        return "the calculation was cancelled";
    default:
        break;
    }
    // Another failure: its message, without the location path in front and the codes behind.
    std::string text = description;
    const size_t codes = text.find(" (HRESULT: ");
    if (codes != std::string::npos) {
        text.erase(codes);
    }
    const size_t head = text.find(": ");
    // The part before the first ": " is dropped only if it contains no space, as a location path
    // does. "a/b: KX Error: bad file (HRESULT: 7)" loses its codes, then "a/b: ", then the engine
    // prefix, leaving "bad file". "cannot open: x" stays whole, because its first space comes
    // before the colon.
    if (head != std::string::npos && text.find(' ') == head + 1) {
        text.erase(0, head + 2);
    }
    const std::string engine = "KX Error: ";
    if (text.rfind(engine, 0) == 0) {
        text.erase(0, engine.size());
    }
    return text;
}

std::vector<POINT> ParseRouteStations(const std::string& text) {
    std::vector<POINT> stations;
    size_t start = 0;
    // The bound includes text.size(), so an empty text or a trailing ';' still yields an empty
    // pair, which is refused for its missing comma.
    while (start <= text.size()) {
        const size_t end = text.find(';', start);
        const std::string pair = text.substr(start, end == std::string::npos ? end : end - start);
        const size_t comma = pair.find(',');
        char* stop = nullptr;
        if (comma == std::string::npos) {
            throw std::invalid_argument("--route takes X,Y;X,Y[;...] in map units");
        }
        const long x = std::strtol(pair.c_str(), &stop, 10);
        if (stop != pair.c_str() + comma) {
            throw std::invalid_argument("--route takes X,Y;X,Y[;...] in map units");
        }
        const char* yText = pair.c_str() + comma + 1;
        const long y = std::strtol(yText, &stop, 10);
        // The second number needs at least one digit and must end the pair: "1," and "1,2,3" are
        // both refused.
        if (stop == yText || *stop != 0) {
            throw std::invalid_argument("--route takes X,Y;X,Y[;...] in map units");
        }
        stations.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (stations.size() < 2) {
        throw std::invalid_argument("--route needs at least two stations");
    }
    return stations;
}

void CalculateRoute(IMapControl& control, const RouteRequest& request) {
    ComPtr<IUnknown> layer;
    ComPtr<IRoutingDispatch> routing = RoutingLayer(control, layer);
    if (!routing) {
        throw std::runtime_error("the map has no routing layer; is the routing module registered?");
    }
    // No automatic toll scenario: the calculation then never needs a toll object.
    ComPtr<ILayerViewManager> manager;
    ComPtr<ILayerModel> model;
    ComPtr<IConfigureToll> toll;
    // This step is optional: if the layer lacks one of these interfaces, the calculation goes
    // ahead with the toll setting untouched.
    if (SUCCEEDED(layer->QueryInterface(IID_ILayerViewManager, manager.PutVoid())) &&
        SUCCEEDED(manager->get_LayerModel(model.ReleaseAndGetAddressOf())) && model &&
        SUCCEEDED(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()))) {
        toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE);
    }
    ComPtr<IStations> stations;
    HRESULT hr = routing->get_Stations(stations.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !stations) {
        throw std::runtime_error("the routing layer has no stations: " + ErrorText(hr));
    }
    for (size_t i = 0; i < request.stations.size(); ++i) {
        const std::u16string name =
            i == 0 ? u"Start" : u"Station " + platform::base::Utf8ToUtf16(std::to_string(i + 1));
        const OwnedBstr description = OwnedBstr::Adopt(SysAllocString(name.c_str()));
        hr = stations->Add(request.stations[i].x, request.stations[i].y, description.Get());
        if (FAILED(hr)) {
            throw std::runtime_error("a station is refused: " + ErrorText(hr));
        }
    }
    hr = routing->CalcRoute(VARIANT_FALSE);
    if (FAILED(hr)) {
        // This call uses up the error object. If it yields no text, ErrorText below finds no
        // description either and supplies the hexadecimal code.
        std::string text = RouteErrorText(hr, ErrorInfoText(), request.stations);
        if (text.empty()) {
            text = ErrorText(hr);
        }
        throw std::runtime_error("the route cannot be calculated: " + text);
    }
    if (!request.itinerary) {
        return;
    }
    OwnedVariant list;
    hr = routing->get_RouteList(0, 3, VARIANT_FALSE, &list.Get());
    // The type must be exactly an array of variants before parray may be read from the union.
    if (FAILED(hr) || list.Get().vt != (VT_ARRAY | VT_VARIANT) || list.Get().parray == nullptr) {
        throw std::runtime_error("the route list cannot be read: " + ErrorText(hr));
    }
    LONG last = -1;
    // Dimensions count from 1 here, so 2 is the row dimension, the second index in Cell. If the
    // bound cannot be read, last stays -1 and no line is printed.
    SafeArrayGetUBound(list.Get().parray, 2, &last);
    for (LONG row = 0; row <= last; ++row) {
        // The strings returned by Cell live until the whole printf call ends, so their c_str
        // pointers stay valid while it runs.
        std::printf("%8s km  %s  %s\n", Cell(list.Get().parray, kColumnKm, row).c_str(),
                    Cell(list.Get().parray, kColumnDescription, row).c_str(),
                    Cell(list.Get().parray, kColumnDirection, row).c_str());
    }
    std::fflush(stdout);
}

} // namespace mapdemo
