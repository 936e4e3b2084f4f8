#pragma once
// Doubles of the address search engine as the town layer uses it: hits with prepared fields,
// an input address that records what it was given, and a transform object registered in
// process that converts geographic points by a fixed factor.

#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/builtin/AddressSearchEngine.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Com.h"
#include "testing/ClassRegistration.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace enginedoubles {

class StubHit final : public builtinlayers::LocatingHit {
public:
    std::map<std::string, std::string> texts;
    std::map<std::string, int32_t> longs;
    int32_t GetText(const char* key, std::string& value) const override {
        const auto it = texts.find(key);
        value = it == texts.end() ? std::string() : it->second;
        return 0;
    }
    int32_t GetLong(const char* key, int32_t& value) const override {
        const auto it = longs.find(key);
        value = it == longs.end() ? 0 : it->second;
        return 0;
    }
};

class StubResults final : public builtinlayers::LocatingResultList {
public:
    std::vector<StubHit> hits;
    bool lengthExceeded = false;
    bool GetBool(const char* /*key*/) const override { return lengthExceeded; }
    const builtinlayers::LocatingHit* Hit(size_t index) const override {
        return index < hits.size() ? &hits[index] : nullptr;
    }
};

class StubInput final : public builtinlayers::LocatingInputAddress {
public:
    std::map<std::string, std::string> fields;
    int32_t SetField(const char* key, const std::string& value) override {
        fields[key] = value;
        return 0;
    }
    std::string GetField(const char* key) const override {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
};

// Geographic points times 10 in map units.
class ScaleTransform final : public ComObject<ScaleTransform, ITransform> {
public:
    HRESULT get_LogicalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT put_LogicalRect(RECT, ENavigateFlags) override { return E_NOTIMPL; }
    HRESULT get_PixelRect(RECT*) override { return E_NOTIMPL; }
    HRESULT put_PixelRect(RECT, ENavigateFlags) override { return E_NOTIMPL; }
    HRESULT get_RotationAngle(double*) override { return E_NOTIMPL; }
    HRESULT put_RotationAngle(double, ENavigateFlags) override { return E_NOTIMPL; }
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override {
        if (from != cfGEODECIMAL || to != cfMERCATOR) {
            return E_INVALIDARG;
        }
        for (LONG i = 0; i < count; ++i) {
            points[i].x *= 10;
            points[i].y *= 10;
        }
        return S_OK;
    }
    HRESULT ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*) override { return E_NOTIMPL; }
};

// Registers the transform double for the life of the object.
class TransformRegistration : public mapfakes::ClassRegistration {
public:
    TransformRegistration()
        : ClassRegistration(CLSID_Transform, &CreateComInstance<ScaleTransform>) {}
};

} // namespace enginedoubles

namespace enginedoubles {

// An address search engine that answers prepared searches in turn (code and hits) and records
// the request it was sent. The last answer repeats.
class StubEngine final : public builtinlayers::LocatingEngine {
public:
    struct Answer {
        int32_t code = 0;
        std::vector<StubHit> hits;
    };
    std::vector<Answer> answers;
    std::map<std::string, int32_t> parameters;
    StubInput input;
    StubResults results;
    int searches = 0;
    int stops = 0;
    // Runs inside each search (while the engine is busy).
    std::function<void()> duringSearch;

    builtinlayers::LocatingParameterSet& Parameters() override { return m_parameters; }
    builtinlayers::LocatingInputAddress& Input() override { return input; }
    int32_t Search(int32_t& count) override {
        if (duringSearch) {
            duringSearch();
        }
        const Answer& answer =
            answers.at(std::min<size_t>(static_cast<size_t>(searches), answers.size() - 1));
        ++searches;
        results.hits = answer.hits;
        count = static_cast<int32_t>(answer.hits.size());
        return answer.code;
    }
    void Stop() override { ++stops; }
    const builtinlayers::LocatingResultList& Results() const override { return results; }

private:
    class RecordedParameters final : public builtinlayers::LocatingParameterSet {
    public:
        explicit RecordedParameters(std::map<std::string, int32_t>& values) : m_values(values) {}
        void SetLong(const char* key, int32_t value) override { m_values[key] = value; }

    private:
        std::map<std::string, int32_t>& m_values;
    };
    RecordedParameters m_parameters{parameters};
};

} // namespace enginedoubles
