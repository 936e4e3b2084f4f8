#pragma once
// What the town text search uses of the address search engine: its parameter set, its input
// address, one search run, the stop request and the result list with its hits. The engine
// itself lives with the address search; the town layer holds it through these classes.
//
// Field reads and writes answer 0 or an address search error code. Texts are UTF-8. One search
// runs at a time; Stop may come from another thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace builtinlayers {

class LocatingHit {
public:
    virtual ~LocatingHit() = default;
    virtual int32_t GetText(const char* key, std::string& value) const = 0;
    virtual int32_t GetLong(const char* key, int32_t& value) const = 0;
};

class LocatingResultList {
public:
    virtual ~LocatingResultList() = default;
    virtual bool GetBool(const char* key) const = 0;
    // The hit with the index (below the count the search wrote), or null.
    virtual const LocatingHit* Hit(size_t index) const = 0;
};

class LocatingInputAddress {
public:
    virtual ~LocatingInputAddress() = default;
    virtual int32_t SetField(const char* key, const std::string& value) = 0;
    virtual std::string GetField(const char* key) const = 0;
};

class LocatingParameterSet {
public:
    virtual ~LocatingParameterSet() = default;
    virtual void SetLong(const char* key, int32_t value) = 0;
};

class LocatingEngine {
public:
    virtual ~LocatingEngine() = default;
    virtual LocatingParameterSet& Parameters() = 0;
    virtual LocatingInputAddress& Input() = 0;
    // One search; count receives the hits. 0 on success, an error code otherwise.
    virtual int32_t Search(int32_t& count) = 0;
    virtual void Stop() = 0;
    virtual const LocatingResultList& Results() const = 0;
};

} // namespace builtinlayers
