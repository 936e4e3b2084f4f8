#pragma once
// The sort order of the result list: sort fields in priority order, each a result field id
// (the field id table of ResultFields.h) with a direction. It starts empty, and an empty order
// leaves the result list in its own order.
//
// SetSortFields and GetSortFields return 0, or -4018 when a name or id is not in the field id
// table (the order or the out list then stays unchanged). Threads: one thread at a time.

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"

struct ResultAddress;
class XmlNode;
class XmlWriter;

// A sort field as clients exchange it: the result field name and the direction.
struct SortFieldDescription {
    Utf8String name;
    bool ascending = false;
};

class ISortingOrder {
public:
    virtual ~ISortingOrder() = default;
    virtual int32_t SetSortFields(const std::vector<SortFieldDescription>& fields) = 0;
    virtual int32_t GetSortFields(std::vector<SortFieldDescription>& fields) const = 0;
    virtual int32_t Count() const = 0;
};

class CSortingOrder : public ISortingOrder {
public:
    struct SortField {
        int32_t id = 0;
        bool ascending = false;
    };

    int32_t SetSortFields(const std::vector<SortFieldDescription>& fields) override;
    int32_t GetSortFields(std::vector<SortFieldDescription>& fields) const override;
    int32_t Count() const override { return static_cast<int32_t>(m_sortFields.size()); }

    const std::vector<SortField>& Fields() const noexcept { return m_sortFields; }
    // Replaces the order with fields whose ids came from the field id table.
    void SetResolvedSortFields(const std::vector<SortField>& fields) { m_sortFields = fields; }

    // The "SortingOrder" section of a profile (ParameterProfile.cpp). WriteXml returns -4018
    // at the first field whose id has no name (the fields before it stay written). ReadXml
    // replaces the order through SetSortFields once the section is complete and returns 0;
    // -4019 with the order unchanged when the section, its count or a field is missing or the
    // count is negative.
    int32_t WriteXml(XmlWriter& writer) const;
    int32_t ReadXml(const XmlNode& root);

    // Whether a comes before b: the first sort field on which they differ decides; fields
    // that are not comparable and ids above 110 are skipped. A strict weak order.
    bool Precedes(const ResultAddress& a, const ResultAddress& b) const;

    // The three-way comparison of two results on one field: negative, 0 or positive; 0 for a
    // field that is not comparable.
    static int CompareField(int32_t id, const ResultAddress& a, const ResultAddress& b);

private:
    std::vector<SortField> m_sortFields;
};
