// Random text as a coding file: reading it must not crash, hang or read out of bounds, and
// the tables written from it must read back with the same number of countries and currencies.

#include "common/bstr/ExtPath.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/tools/CodingTool.h"
#include "testing/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// Counts stay at -1 until a read succeeds, so a refused file (-1, -1) differs from an empty one
// (0, 0).
struct Tables {
    LONG countries = -1;
    LONG currencies = -1;
    bool operator==(const Tables&) const = default;
};

// Fills the caller's two collections through a short-lived configuration built over them, so the
// caller can still write out what was read.
Tables Read(const std::string& path, ComPtr<kernel::CCountries>& countries,
            ComPtr<kernel::CCurrencies>& currencies) {
    ComPtr<kernel::CConfiguration> configuration =
        MakeComObject<kernel::CConfiguration>(countries, currencies);
    const std::u16string wide(path.begin(), path.end());
    BSTR text = SysAllocString(wide.c_str());
    const HRESULT hr = configuration->ReadFile(text);
    SysFreeString(text);
    Tables tables;
    if (SUCCEEDED(hr)) {
        countries->get_count(&tables.countries);
        currencies->get_count(&tables.currencies);
    }
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder serves all inputs of the process, so files from the previous input are still
    // there when the next begins.
    static ScratchFolder folder("codingfuzz", ScratchFolder::kInMemory);
    const std::string input = folder.File("input.ini");
    const std::string output = folder.File("output.ini");
    // The temporary stream closes at the end of this statement, which puts the bytes in the file
    // before Read opens it.
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Otherwise a leftover output could be read back in place of this input's tables.
    std::remove(output.c_str());

    ComPtr<kernel::CCountries> countries = MakeComObject<kernel::CCountries>();
    ComPtr<kernel::CCurrencies> currencies = MakeComObject<kernel::CCurrencies>();
    const Tables first = Read(input, countries, currencies);
    // Refused reads end here too. One filled table is enough to go on: 0 countries and 1 currency
    // are still written.
    if (first.countries <= 0 && first.currencies <= 0) {
        return 0; // empty tables write no file
    }
    ComPtr<kernel::CConfiguration> configuration =
        MakeComObject<kernel::CConfiguration>(countries, currencies);
    const std::u16string wide(output.begin(), output.end());
    BSTR text = SysAllocString(wide.c_str());
    const HRESULT written = configuration->WriteFile(text);
    SysFreeString(text);
    // A refused write is accepted; only a write reported as successful must read back.
    if (FAILED(written)) {
        return 0;
    }
    // Fresh collections, so the second counts come from the output file alone.
    ComPtr<kernel::CCountries> againCountries = MakeComObject<kernel::CCountries>();
    ComPtr<kernel::CCurrencies> againCurrencies = MakeComObject<kernel::CCurrencies>();
    // A failed second read traps as well: it gives -1 twice, while at least one first count is
    // above zero.
    if (!(Read(output, againCountries, againCurrencies) == first)) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The first seed links two countries by parent code; the second has CRLF line ends, a gap in
    // the section numbers and code 45 twice.
    fuzzseeds::Write({
        "[Country1]\nCode=49\nParentCode=0\nName=Germany,Deutschland\nName1=7 | Deutschland,BRD\n"
        "Plate=D\nISO2=DE\nISO3=DEU\n\n[Country2]\nCode=900\nParentCode=49\nName=Bavaria,Bayern\n\n"
        "[Currency1]\nCode=978\nName=Euro,EUR\nShortcut=EUR\n",
        "[Country1]\r\nCode=45\r\nName=Denmark\r\n[Country3]\r\nCode=45\r\n[Currency2]\r\n"
        "Code=208\r\nName=Danish krone,Krone\r\nShortcut=DKK\r\n",
    });
    return 0;
}
