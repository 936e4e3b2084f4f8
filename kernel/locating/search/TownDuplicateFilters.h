#pragma once
// Three filters of the result list chain that remove town results repeating another result of
// the same list with less information: a district or postcode result without the postcode its
// twin carries, district results beside their town, and all but one result per postcode and
// town among the street-less town results. Names compare byte for byte; two empty names are
// equal. One search thread.

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/search/ResultFilter.h"

// Drops a City2- or Postcode-level entry without postcode when an entry of those levels with a
// postcode has the same country, admin region, city and city2; counts each in the duplicates'
// "Postcode".
class PostcodelessDuplicateFilter : public ResultListFilter {
public:
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

private:
    using Key = std::tuple<Utf8String, Utf8String, Utf8String, Utf8String>;
    bool m_bRestart = true; // the next Collect starts a new marking run
    std::vector<Key> m_keys;
};

// With "City.OmitCity2": drops a City2- or Postcode-level entry with a city2 when a City-,
// City2- or Postcode-level entry without city2 has the same country, state, city and postcode.
// Its calls count their time in "City filtering".
class CityFilter : public ResultListFilter {
public:
    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

private:
    using Key = std::tuple<Utf8String, Utf8String, Utf8String, Utf8String>;
    std::set<Key> m_keys;
};

// Keeps one entry per postcode and town names among the entries with a town-level hit, a
// postcode, no street and a level other than 12: the first collected, unless it is of
// Postcode level and a City or City2 one follows. Relaxes when it would remove every entry.
class PostcodeDuplicateFilter : public ResultListFilter {
public:
    void Finish() override { m_representatives.clear(); }
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;
    bool Relax() override { return true; }

private:
    // Postcode, City2, city, country, state, admin region.
    using Key = std::tuple<Utf8String, Utf8String, Utf8String, Utf8String, Utf8String, Utf8String>;
    std::map<Key, std::pair<uint32_t, int32_t>> m_representatives; // serial number and level
};
