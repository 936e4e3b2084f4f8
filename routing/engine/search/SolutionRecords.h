#pragma once
// Solution records: what the router's searches keep of a destination once they reach it. The
// one-to-one searches keep one record each (UnidacsSolutionInfo for the unidirectional,
// BidacsSolutionInfo for the bidirectional search); the one-to-many search keeps one
// OneToNSolutionInfo per destination in an ExpansionSolution.
//
// In a one-to-many solution: found says a solution exists, secondFlag that it is a direct
// connection along the start's segment; the first node is the reached node of a search
// solution, the second node the common segment of a direct one (with its two values and two
// flags); fieldIndex is the whole index of the reached calc field; distance (metres) and time
// (milliseconds) are the two values of OneToNSolutionInfo.
//
// ExpansionSolution::init fails with -3201 ("Not enough memory to create dynamic array
// m_pSolutions." on channel "Router", level 20) when the array cannot be allocated. Plain
// values of one thread.

#include <cstdint>
#include <memory>

namespace rtg {

struct SolutionNode {
    int16_t countryCode = -1;
    uint32_t tileNumber = 0;
    uint16_t index = 0;
};

class SolutionInfo {
public:
    SolutionInfo() = default;
    SolutionInfo(const SolutionInfo&) = default;
    SolutionInfo& operator=(const SolutionInfo&) = default;
    virtual ~SolutionInfo() = default;

    uint8_t found = 0;
    uint8_t secondFlag = 0;
    int32_t cost = 0;
    SolutionNode firstNode;
    uint8_t flag = 0;
    SolutionNode secondNode;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    uint8_t firstExtraFlag = 0;
    uint8_t secondExtraFlag = 0;
};

class UnidacsSolutionInfo : public SolutionInfo {
public:
    // Widened from 16 bits: the calc-field index of a solution in a large search does not fit.
    uint32_t fieldIndex = 0;
};

class BidacsSolutionInfo : public SolutionInfo {
public:
    int16_t firstWord = 0;
    int16_t secondWord = 0;
};

class OneToNSolutionInfo : public UnidacsSolutionInfo {
public:
    int32_t distance = 0;
    int32_t time = 0;
};

class ExpansionSolution {
public:
    ExpansionSolution() = default;
    ExpansionSolution(const ExpansionSolution&) = delete;
    ExpansionSolution& operator=(const ExpansionSolution&) = delete;
    ~ExpansionSolution() = default;

    // Frees the previous records and allocates count fresh ones; 0 or -3201.
    int32_t init(uint32_t count);
    // Frees the records; count 0 and the embedded record's found flag cleared. Returns 0.
    int32_t reset();

    OneToNSolutionInfo& operator[](uint32_t i) { return m_pSolutions[i]; }
    const OneToNSolutionInfo& operator[](uint32_t i) const { return m_pSolutions[i]; }

    int32_t m_nCount = 0;
    int32_t m_nDone = 0;        // destinations reached or counted as not linked
    int32_t m_nLargestCost = 0; // the largest solution cost recorded
    std::unique_ptr<OneToNSolutionInfo[]> m_pSolutions;
    BidacsSolutionInfo m_Embedded;
};

} // namespace rtg
