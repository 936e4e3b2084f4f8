/*
 * A test fills the layer and the progress sink and hands them over as objects, while the transform
 * is created through the class registry and is therefore steered by static members.
 * CorridorSearchExt first records what it was asked, then either breaks off, returns an error or
 * builds a nested array: one outer element per prepared rectangle, each holding a table of fields
 * by objects. The static settings of the transform outlast a test, so a test that changes them has
 * to set them back.
 */
#pragma once
// Doubles around the corridor object: an address-monitor layer whose corridor search answers
// from a table of objects per rectangle, a transform registered under the kernel's class id
// that reports one latitude for every point, and a progress sink that records the values and
// can ask to stop. Test threads only.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "testing/ClassRegistration.h"
#include "testing/doubles/FakeNotUsed.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corridortest {

// One object of a layer's answer.
struct Found {
    // In the answer the members become fields 1 to 6 in the order they are declared here.
    int32_t key = 0;
    int32_t distance = 0;
    std::u16string description;
    int32_t x = 0;
    int32_t y = 0;
    std::u16string additional;
};

// Takes the length from the string, so embedded zero characters are kept. The caller owns the
// result.
inline BSTR Alloc(const std::u16string& text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// An address-monitor layer: answers CorridorSearchExt with perRectangle[i] for rectangle i
// (fields numbered from 0 as the address monitor does; field 0 holds a marker), records the
// rectangles it was asked for, and gives its names.
class CorridorLayer final
    : public ComObject<CorridorLayer, ILayerCommando, IAMModel3, ILayerModel2> {
public:
    // Its size alone fixes the length of the answer: with three entries the answer has three
    // elements, even if the search was asked for one rectangle.
    std::vector<std::vector<Found>> perRectangle;
    // A flat list, so rectangle i starts at index 4 * i.
    std::vector<int32_t> rectangles; // left, top, right, bottom per point, as last asked
    std::u16string name = u"Hotels";
    std::u16string visibleName = u"Hotel layer";
    std::u16string geoIndexName = u"Shops";
    std::u16string geoIndexExternal = u"Shop index";
    // Any value but S_OK is returned as it is, with the result left untouched.
    HRESULT searchResult = S_OK;
    bool searchThrows = false; // the search breaks off with a C++ exception
    USHORT lastLanguage = 0;
    int searches = 0;

    HRESULT CorridorSearchExt(VARIANT* rects, VARIANT* result) override {
        // Counting and recording come before both kinds of failure, so a test can check the
        // request of a search that fails.
        ++searches;
        // Emptied even when the argument is null or of another type, so rectangles of an earlier
        // search are never mistaken for those of this one.
        rectangles.clear();
        if (rects != nullptr && rects->vt == (VT_ARRAY | VT_I4)) {
            LONG low = 0;
            // These start values make the loop run zero times if the bounds cannot be read.
            LONG high = -1;
            SafeArrayGetLBound(rects->parray, 1, &low);
            SafeArrayGetUBound(rects->parray, 1, &high);
            for (LONG i = low; i <= high; ++i) {
                LONG value = 0;
                SafeArrayGetElement(rects->parray, &i, &value);
                rectangles.push_back(value);
            }
        }
        // Checked before searchResult, so the exception wins when both are set.
        if (searchThrows) {
            throw std::runtime_error("search broke off");
        }
        if (searchResult != S_OK) {
            return searchResult;
        }
        const auto count = static_cast<ULONG>(perRectangle.size());
        // Counts from 0 and holds variants, because an element may be either a table or empty.
        SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, count);
        for (LONG r = 0; r < static_cast<LONG>(count); ++r) {
            const std::vector<Found>& objects = perRectangle[static_cast<size_t>(r)];
            VARIANT element;
            VariantInit(&element);
            // A rectangle without objects keeps an empty variant rather than a table with no
            // columns, so the reader has to check the element's type before using its array.
            if (!objects.empty()) {
                // Seven fields in the first dimension, objects in the second. Two objects give a 7
                // by 2 table, in which the second object's x is at index {4, 1}.
                SAFEARRAYBOUND bounds[2] = {{7, 0}, {static_cast<ULONG>(objects.size()), 0}};
                SAFEARRAY* fields = SafeArrayCreate(VT_VARIANT, 2, bounds);
                for (LONG o = 0; o < static_cast<LONG>(objects.size()); ++o) {
                    const Found& f = objects[static_cast<size_t>(o)];
                    Put(fields, 0, o, Int(0));
                    Put(fields, 1, o, Int(f.key));
                    Put(fields, 2, o, Int(f.distance));
                    Put(fields, 3, o, Text(f.description));
                    Put(fields, 4, o, Int(f.x));
                    Put(fields, 5, o, Int(f.y));
                    Put(fields, 6, o, Text(f.additional));
                }
                element.vt = VT_ARRAY | VT_VARIANT;
                element.parray = fields;
            }
            // The outer array takes a deep copy, inner table included. The clear that follows
            // frees the table built here, which would otherwise leak for each rectangle.
            SafeArrayPutElement(outer, &r, &element);
            VariantClear(&element);
        }
        // Set only once the array is complete. The old content is not released, so the caller must
        // pass an empty variant; from here on it owns the outer array and everything in it.
        result->vt = VT_ARRAY | VT_VARIANT;
        result->parray = outer;
        return S_OK;
    }
    // Hands out three separately allocated strings, each to be freed by the caller; the path is
    // fixed, the names come from the fields.
    HRESULT get_GeoIndexName(BSTR* internal, BSTR* external, BSTR* path) override {
        *internal = Alloc(geoIndexName);
        *external = Alloc(geoIndexExternal);
        *path = Alloc(u"C:\\AdrMon");
        return S_OK;
    }
    HRESULT get_Name(BSTR* out) override {
        *out = Alloc(name);
        return S_OK;
    }
    HRESULT get_VisibleName(BSTR* out) override {
        *out = Alloc(visibleName);
        return S_OK;
    }
    // The name is the same for every language; only the recorded number shows which one was asked
    // for.
    HRESULT get_VisibleNameExt(USHORT language, BSTR* out) override {
        lastLanguage = language;
        *out = Alloc(visibleName);
        return S_OK;
    }

    CARTAVION_FAKE_NOT_USED(PolygonSearch(POINT*, LONG, VARIANT*))
    CARTAVION_FAKE_NOT_USED(EllipseSearch(RECT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(NearestSearch(POINT, LONG, VARIANT*))
    CARTAVION_FAKE_NOT_USED(IntersectionSearch(POINT*, LONG, VARIANT*))
    CARTAVION_FAKE_NOT_USED(TextSearch(LONG, BSTR, VARIANT*))
    CARTAVION_FAKE_NOT_USED(GetDescription(LONG, LONG, LONG, BSTR*))
    CARTAVION_FAKE_NOT_USED(GetReferencePoint(LONG, LONG, POINT*))
    CARTAVION_FAKE_NOT_USED(GetMinimalBoundingRect(VARIANT, RECT*))
    CARTAVION_FAKE_NOT_USED(Open(BSTR, BSTR, BSTR, LONG))
    CARTAVION_FAKE_NOT_USED(Close())
    CARTAVION_FAKE_NOT_USED(InsertGeoRecord(VARIANT*))
    CARTAVION_FAKE_NOT_USED(UpdateGeoRecord(VARIANT*))
    CARTAVION_FAKE_NOT_USED(DeleteGeoRecord(VARIANT))
    CARTAVION_FAKE_NOT_USED(DeleteAllGeoRecords())
    CARTAVION_FAKE_NOT_USED(GetRecordSetByQuery(BSTR, IUnknown**))
    CARTAVION_FAKE_NOT_USED(SearchAddress(LONGLONG, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR,
                                          VARIANT*))
    CARTAVION_FAKE_NOT_USED(IDExists(VARIANT, SHORT*))
    CARTAVION_FAKE_NOT_USED(AutoMove(LONG))
    CARTAVION_FAKE_NOT_USED(get_Schema(IAMSchema**))
    CARTAVION_FAKE_NOT_USED(CorridorSearch(RECT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_SpecialMode(LONG))
    CARTAVION_FAKE_NOT_USED(get_SpecialMode(LONG*))
    CARTAVION_FAKE_NOT_USED(get_References(VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_ImagePath(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_InternalIDs(VARIANT*, IHandleSet2**))
    CARTAVION_FAKE_NOT_USED(SearchAddressExt(LONGLONG, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR,
                                             BSTR, VARIANT*))
    CARTAVION_FAKE_NOT_USED(GetGeoflags(LONG, LONG, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ClassID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))

private:
    // Owns no memory, so the clear in Put has nothing to free for it.
    static VARIANT Int(int32_t value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static VARIANT Text(const std::u16string& text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = Alloc(text);
        return v;
    }
    // Takes over the value: the array stores its own copy, and the clear frees the string that
    // came in. Callers therefore pass a fresh Int or Text and must not use that variant again.
    static void Put(SAFEARRAY* array, LONG field, LONG object, VARIANT value) {
        LONG index[2] = {field, object};
        SafeArrayPutElement(array, index, &value);
        VariantClear(&value);
    }
};

// The transform: every point lies at latitude (hundred-thousandths of a degree). With missing
// set, every conversion fails with that text as error info, as a transform whose coordinate
// library is missing does.
class LatitudeTransform final : public ComObject<LatitudeTransform, ITransform2> {
public:
    // The default 5000000 is 50 degrees (5000000 / 100000). Static, because the object is created
    // by class id and a test never holds it.
    static inline int32_t latitude = 5000000;
    // Borrowed text, which must stay valid as long as it is set; null means the transform works.
    static inline const char16_t* missing = nullptr;

    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override {
        // Comes before the format check, so while the text is set even a call with the wrong
        // formats reports the missing library.
        if (missing != nullptr) {
            return ReportErrorInfo(E_ABORT, IID_ITransform, u"Transform", missing);
        }
        // Only the conversion from logical to decimal geographic coordinates is answered; asking
        // for any other one is an error the test will notice.
        if (from != cfLOGICAL || to != cfGEODECIMAL) {
            return E_INVALIDARG;
        }
        for (LONG i = 0; i < count; ++i) {
            // Only y is replaced, x passes through unscaled: {1200, 3400} becomes {1200, 5000000}
            // with the default latitude.
            points[i] = {points[i].x, latitude};
        }
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    CARTAVION_FAKE_NOT_USED(Distance(POINT, POINT, double*))
};

// Registers LatitudeTransform under the kernel's class id for the life of the object.
class TransformRegistration : public mapfakes::ClassRegistration {
public:
    // Has to exist before the code under test creates its transform, since the lookup by class id
    // happens then.
    TransformRegistration()
        : ClassRegistration(CLSID_Transform, &CreateComInstance<LatitudeTransform>) {}
};

// Records every progress value; answers VARIANT_FALSE from stopAt on (never when -2).
class ProgressSink final : public ComObject<ProgressSink, IProgressCtrl> {
public:
    std::vector<LONG> values;
    std::u16string task;
    // A threshold, not an event number: it is compared with the progress value itself.
    LONG stopAt = -2;

    HRESULT OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) override {
        // Only the text of the latest event is kept; a null text is stored as empty.
        task = taskInfo == nullptr ? u"" : taskInfo;
        values.push_back(progress);
        // With stopAt = 50 a progress of 49 leaves *proceed as the caller set it, while 50 and any
        // higher value answer VARIANT_FALSE, so the request to stop is repeated if the caller goes
        // on.
        if (stopAt != -2 && progress >= stopAt) {
            *proceed = VARIANT_FALSE;
        }
        return S_OK;
    }
};

} // namespace corridortest
