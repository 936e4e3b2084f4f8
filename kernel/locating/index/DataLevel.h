#pragma once
// A searchable data level of an address index database: an index that turns a query into hits.
// The alias index sits in front of one and hands every query on to another. Implementations
// belong to their database; one thread at a time per object.

#include <cstdint>

class IndexSearchQuery;
class IndexHitSet;

class CDataLevel {
public:
    virtual ~CDataLevel() = default;
    CDataLevel() = default;
    CDataLevel(const CDataLevel&) = delete;
    CDataLevel& operator=(const CDataLevel&) = delete;

    // Adds the hits of the query to `hits`; 0 or a negative locating code.
    virtual int32_t Search(const IndexSearchQuery& query, IndexHitSet& hits) = 0;
};
