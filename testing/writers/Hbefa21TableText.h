#pragma once
// Writes HBEFA 2.1 factor table lines for tests: the factor key, two unused fields, then the
// values in the table's field order (HC, CO, NOx, fuel consumption, particulate mass, CO2,
// CH4, NMHC, Pb, SO2, N2O, NH3, benzene, toluene, xylene), 18 fields separated by ';'.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct Hbefa21Row {
    int32_t key = 0;
    double hc = 0, co = 0, nox = 0, fuel = 0, pm = 0, co2 = 0, ch4 = 0, nmhc = 0, pb = 0, so2 = 0,
           n2o = 0, nh3 = 0, benzene = 0, toluene = 0, xylene = 0;
};

std::string Hbefa21Line(const Hbefa21Row& row);
// The lines joined by the separator, without one after the last.
std::string Hbefa21TableText(const std::vector<Hbefa21Row>& rows,
                             const std::string& separator = "\n");

} // namespace fixtures
