/*
 * Answers questions on an address database by asking the owning database at each call, with
 * nothing cached here. Only the house number test does work of its own: it reads the street's
 * record, then moves a second cursor over the street's line sections until one has numbers.
 */
#include "kernel/locating/index/AddressResultDatabase.h"

#include <vector>

#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/AddressDatabase.h"

Utf8String AddressResultDatabase::Name() const {
    Utf8String name;
    m_pDatabase->GetName(name);
    return name;
}

std::optional<int16_t> AddressResultDatabase::LanguageId(const Utf8String& code) const {
    return m_pDatabase->Languages().LanguageId(code);
}

bool AddressResultDatabase::StreetHasHouseNumbers(int32_t streetIndexHandle) const {
    PrimaryDataResult<StreetLevel>* record = nullptr;
    // Zero and negative handles stop here, before the cast to unsigned could turn -1 into
    // 4294967295.
    if (streetIndexHandle <= 0 ||
        m_pDatabase->Street().GetRecord(static_cast<uint32_t>(streetIndexHandle), 0, record) != 0 ||
        record == nullptr) {
        return false;
    }
    LineRecordCursor& street = record->PositionCursor();
    const uint64_t handle = street.GetHandle();
    // A separate cursor, so that trying sections leaves the street's own cursor in place for
    // CollectStreetRecords below.
    LineRecordCursor line(&m_pDatabase->Source());
    const auto numbered = [&line](uint64_t section) {
        // The section handle is passed as two halves, low one first: 0x0000000200000005 gives 5
        // and 2.
        if (line.MoveToRecord(static_cast<uint32_t>(section),
                              static_cast<uint32_t>(section >> 32)) != 0) {
            return false;
        }
        Utf8String first;
        Utf8String last;
        line.GetFirstHouseNumber(first);
        line.GetLastHouseNumber(last);
        return !first.IsEmpty() && !last.IsEmpty();
    };
    // The street's own record is one of its sections, and most numbered streets have numbers
    // on it: then the walk over the tiles around it for the other sections is not needed.
    if (numbered(handle)) {
        return true;
    }
    std::vector<uint64_t> sections;
    if (!street.CollectStreetRecords(static_cast<uint32_t>(handle),
                                     static_cast<uint32_t>(handle >> 32), sections)) {
        return false;
    }
    for (const uint64_t section : sections) {
        if (numbered(section)) {
            return true;
        }
    }
    return false;
}

GeoAccessSource* AddressResultDatabase::MapSource() const {
    return &m_pDatabase->Source();
}
