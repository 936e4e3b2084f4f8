// Connection strings of every provider kind through the provider's reading of them, and the
// same text as a SELECT statement through the file and embedded providers' select-list
// rewriting.
#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A provider object whose connection string the fuzzer sets, never opened.
template <class Provider> class Parsed : public Provider {
public:
    explicit Parsed(std::u16string text) { this->m_connectionString = std::move(text); }
    void Check() {
        (void)this->ParseConnectionString();
        (void)this->GetPath();
        (void)this->GetImagePath();
        (void)this->TableName(addressmonitor::gtINDEX);
        (void)this->QuoteName(this->m_layerName, true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8U)));
    }
    Parsed<addressmonitor::GeoIndexDBJet>(text).Check();
    Parsed<addressmonitor::GeoIndexDBSQLServer>(text).Check();
    Parsed<addressmonitor::GeoIndexDBOracle>(text).Check();
    Parsed<addressmonitor::GeoIndexDBDB2>(text).Check();
    Parsed<addressmonitor::GeoIndexDBEmbedded>(text).Check();
    addressmonitor::GeoIndexDBEmbedded embedded;
    (void)embedded.PrepareSelect(text);
    addressmonitor::GeoIndexDBJet jet;
    (void)jet.PrepareSelect(text);
    std::u16string narrow(reinterpret_cast<const char*>(data),
                          reinterpret_cast<const char*>(data) + size);
    (void)jet.PrepareSelect(narrow);
    Parsed<addressmonitor::GeoIndexDBSQLServer>(narrow).Check();
    Parsed<addressmonitor::GeoIndexDBJet>(narrow).Check();
    return 0;
}

// Connection strings of the provider kinds as UTF-16 text (low byte first), and a SELECT
// statement as narrow text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        fuzzseeds::Utf16(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\idx\\k.mdb;"
                         u"LAYERNAME=Kunden;IMAGEPATH=C:\\img;"),
        fuzzseeds::Utf16(u"SQL:Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=geo;"
                         u"LAYERNAME=[a b];OWNER=dbo"),
        fuzzseeds::Utf16(u"ORA:Provider=OraOLEDB.Oracle;Data Source=orcl;LAYERNAME=K\"x"),
        "SELECT ID, NAME, X, Y FROM [Kunden] WHERE NAME LIKE 'A%' ORDER BY NAME",
    });
    return 0;
}
