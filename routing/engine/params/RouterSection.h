#pragma once
// The "RouterParameter" section: the text form of the router's RouterParameter, plus the
// matrix flag "MatrixFillCostFields" that the section keeps beside the block (a reset leaves
// that flag alone). Start times are read and written in the process's local time zone.
//
// Maluses (the single ones and the network-class list) are limited to the scale -99..2501 as
// the whole number read, before they take their 16 bits: a hand-written 40000 blocks and 65536
// blocks, where narrowing first would make them the strongest bonus and 0. Every value inside
// 16 bits reads as before, and the section never writes one outside the scale.

#include "routing/engine/RouterParameter.h"
#include "routing/engine/params/ParamSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rtg::params {

class RouterSection : public ParamSection {
public:
    RouterSection() : ParamSection("RouterParameter") {}
    void Reset() override { m_parameter.Reset(); }

    RouterParameter& Parameter() noexcept { return m_parameter; }
    const RouterParameter& Parameter() const noexcept { return m_parameter; }
    bool MatrixFillCostFields() const noexcept { return m_matrixFillCostFields; }
    void SetMatrixFillCostFields(bool value) noexcept { m_matrixFillCostFields = value; }

    // The text of a speed-table row: the pair of its ends when every row is linear, else the
    // eight speeds.
    std::string WriteSpeedRow(int32_t networkClass) const;
    void ReadSpeedRow(int32_t networkClass, const std::string& text);

protected:
    void Items(ItemIo& io) override;

private:
    RouterParameter m_parameter;
    bool m_matrixFillCostFields = false;
};

// The vehicle type names shared with the linker section ("PKW", "LKW", "PEDESTRIAN",
// "BIKE"; read also "CAR", "TRUCK", "BICYCLE") and the green-zone names.
const std::vector<EnumName>& VehicleTypeNames();
const std::vector<EnumName>& GreenZoneNames();

// "%i,%i,%i,%i,%i,%i,%i,%i" of eight 16-bit values, and its reading (missing fields read 0;
// clamp limits each value to the malus scale).
std::string WriteEight(const int16_t* values);
void ReadEight(const std::string& text, int16_t* values, bool clamp);
// Country codes separated by ","; reading replaces the list only when every field is a
// decimal 16-bit number.
std::string WriteCountries(const std::vector<uint16_t>& codes);
void ReadCountries(const std::string& text, std::vector<uint16_t>& codes);
// "YYYY-MM-DD hh:mm:ss" of seconds since 1970 in local time, and its reading (0 for a text
// out of range).
std::string WriteStartTime(int32_t seconds);
int32_t ReadStartTime(const std::string& text);

} // namespace rtg::params
