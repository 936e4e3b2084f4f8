#pragma once
// The predicate tree of a geo query's WHERE condition. Leaves are the layer's searches; the
// inner nodes are AND, OR and NOT. The recordset resets the root and asks it again and again
// to fill the layer's record with the next matching object. Right after parsing each logic
// node reduces itself (Reduce) using what its children know about each other (CombineAnd);
// an AND node enumerates through its cheapest child and filters with the others.
// A tree is owned by its recordset through the root; a node owns its children. It is walked
// by one thread at a time; Cancel may come from another thread and only sets flags.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace layers {
class GeoRecordBase;
}

namespace geoquery {

enum EPredicateKind : int32_t {
    epkType = 0,
    epkAttribute = 2,
    epkRange = 3,
    epkNearest = 4,
    epkText = 7,
    epkNot = 8,
    epkAnd = 9,
    epkOr = 10,
    epkAddressSearch = 12,
    epkReverseSearch = 13,
};

// Answers of CombineAnd (the left operand is the child that comes first in the AND node).
enum ECombine : int32_t {
    ecbExclusive = 0,   // both cannot hold: the AND selects nothing
    ecbIndependent = 1, // both stay
    ecbAbsorbOther = 2, // this one absorbed the other, the other goes
    ecbNarrowed = 3,    // both were narrowed, both stay
    ecbAbsorbThis = 4,  // the other absorbed this one, this one goes
};

using GeoRecord = layers::GeoRecordBase;

class GeoPredicate {
public:
    explicit GeoPredicate(int32_t kind) noexcept : m_kind(kind) {}
    GeoPredicate(const GeoPredicate&) = delete;
    GeoPredicate& operator=(const GeoPredicate&) = delete;
    GeoPredicate(GeoPredicate&&) = delete;
    GeoPredicate& operator=(GeoPredicate&&) = delete;
    virtual ~GeoPredicate() = default;

    int32_t Kind() const noexcept { return m_kind; }

    virtual double Cost();
    virtual void Reset();
    virtual bool HasNoLeaves();
    // Fills the record with the next matching object; false when there is none.
    virtual bool FetchNext(GeoRecord& record);
    virtual bool RecordHook(GeoRecord& record);
    virtual bool Matches(GeoRecord& record);
    // Takes ownership of the child (which may be null).
    virtual bool AddChild(std::unique_ptr<GeoPredicate> child);
    // Releases the child without deleting it; the caller owns it afterwards.
    virtual bool RemoveChild(GeoPredicate* child);
    // A simplified equivalent. The answer is this object (kept in place), a predicate released
    // from below it (the caller now owns it and deletes this one) or null (selects nothing).
    virtual GeoPredicate* Reduce();
    virtual int32_t CombineAnd(GeoPredicate& other);
    virtual int32_t CombineOr(GeoPredicate& other);
    virtual void SetFieldMask(int32_t mask);
    virtual int32_t GetFieldMask();
    // Writes this predicate to the plan dump (channel "CVN.KE", level 300).
    virtual void Print(int32_t indent);
    virtual void Cancel();
    virtual bool Execute();
    // Why the last Execute failed, when the failure must reach the recordset's caller instead of
    // reading as "nothing found" (its hits cannot be placed on the map); empty otherwise. A
    // logic node answers its first child's.
    virtual std::u16string Failure() const;

protected:
    // One plan line: max(indent, 1) spaces, "(kind)", the label and the cost. A failure while
    // building the line is swallowed.
    void PrintLine(int32_t indent, const std::string& label) noexcept;

    int32_t m_kind;
    int32_t m_fieldMask = -1;
    std::atomic<bool> m_cancelled{false};
    bool m_ready = false;
};

// The common base of the AND, OR and NOT nodes. Entries may be null until reduction.
class LogicPredicate : public GeoPredicate {
public:
    using GeoPredicate::GeoPredicate;

    double Cost() override;
    void Reset() override;
    bool HasNoLeaves() override;
    bool AddChild(std::unique_ptr<GeoPredicate> child) override;
    bool RemoveChild(GeoPredicate* child) override;
    void SetFieldMask(int32_t mask) override;
    void Cancel() override;
    void Print(int32_t indent) override;
    std::u16string Failure() const override;

    const std::vector<std::unique_ptr<GeoPredicate>>& Children() const noexcept {
        return m_children;
    }

protected:
    void PrintChildren(int32_t indent);

    std::vector<std::unique_ptr<GeoPredicate>> m_children;
};

class AndPredicate : public LogicPredicate {
public:
    AndPredicate() noexcept : LogicPredicate(epkAnd) {}
    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    bool Matches(GeoRecord& record) override;
    GeoPredicate* Reduce() override;
    void Print(int32_t indent) override;
};

class OrPredicate : public LogicPredicate {
public:
    OrPredicate() noexcept : LogicPredicate(epkOr) {}
    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    bool Matches(GeoRecord& record) override;
    GeoPredicate* Reduce() override;
    void Print(int32_t indent) override;
};

// Holds the layer's AllRecord predicate, through which it walks the whole layer.
class NotPredicate : public LogicPredicate {
public:
    explicit NotPredicate(std::unique_ptr<GeoPredicate> allRecords) noexcept
        : LogicPredicate(epkNot), m_allRecords(std::move(allRecords)) {}
    bool AddChild(std::unique_ptr<GeoPredicate> child) override;
    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    bool Matches(GeoRecord& record) override;
    GeoPredicate* Reduce() override;
    void Print(int32_t indent) override;

private:
    std::unique_ptr<GeoPredicate> m_allRecords;
};

} // namespace geoquery
