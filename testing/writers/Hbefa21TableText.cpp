/*
 * Turns each row into one line of text and joins the lines with a separator.
 */
#include "testing/writers/Hbefa21TableText.h"

#include <cstdio>

namespace fixtures {

std::string Hbefa21Line(const Hbefa21Row& row) {
    std::string line = std::to_string(row.key) + ";x;y";
    for (double v : {row.hc, row.co, row.nox, row.fuel, row.pm, row.co2, row.ch4, row.nmhc, row.pb,
                     row.so2, row.n2o, row.nh3, row.benzene, row.toluene, row.xylene}) {
        char number[64];
        // Fifteen significant digits print 0.1 as "0.1", without binary rounding noise, and fit
        // easily in the buffer.
        std::snprintf(number, sizeof number, ";%.15g", v);
        line += number;
    }
    return line;
}

std::string Hbefa21TableText(const std::vector<Hbefa21Row>& rows, const std::string& separator) {
    std::string text;
    // The separator goes before each line but the first, so no rows give an empty text.
    for (size_t k = 0; k < rows.size(); ++k) {
        text += (k == 0 ? "" : separator) + Hbefa21Line(rows[k]);
    }
    return text;
}

} // namespace fixtures
