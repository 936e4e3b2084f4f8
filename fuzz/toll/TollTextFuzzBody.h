#pragma once
// The toll library's text files from arbitrary bytes: the input is written as one file of a
// temporary folder and read by the file's reader; each target below picks one file.

#include "routing/toll/CostFactorFiles.h"
#include "routing/toll/Currency.h"
#include "routing/toll/TollScenarios.h"
#include "testing/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tollfuzz {

// The folder of this process; it goes with everything in it when the fuzzer exits.
inline const std::string& Folder() {
    static const ScratchFolder folder("toll-text-fuzz", ScratchFolder::kInMemory);
    return folder.Path();
}

inline void Write(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream(Folder() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The currency file is read; a changed list is saved through the temporary file and read again.
inline void Currencies(const uint8_t* data, size_t size) {
    Write("Currencies.ini", data, size);
    unlink((Folder() + "/Currencies.ini.tmp").c_str());
    toll::TollError status;
    toll::CCurrencyFileAccess access(Folder(), "Currencies.ini", status);
    toll::CurrencyRecord record;
    for (int32_t i = 0; i < access.Count(); ++i) {
        access.GetCurrencyFactorByTableIndex(i, record, status);
    }
    if (access.Count() > 0 && access.SetCurrencyFactorByTableIndex(0, 2.5f, status)) {
        access.SaveModifiedCurrencies(status);
        access.Initialize(status);
    }
}

// The modified cost factors file (binary records) is read and asked; a change is saved through
// the temporary file and read again.
inline void ModifiedCostFactors(const uint8_t* data, size_t size) {
    Write("ModifiedCostFactors.bin", data, size);
    unlink((Folder() + "/ModifiedCostFactors.bin.tmp").c_str());
    toll::TollError status;
    toll::CModifiedCostFactorFileAccess access(Folder(), "ModifiedCostFactors.bin", status);
    for (const toll::ModifiedCostFactor& record : access.Records()) {
        float factor = 0.0f;
        access.GetCostFactor(record.country, record.classId, record.specialFactorId, factor);
    }
    access.SetCostFactor(49, 3, 0, 0.25f);
    if (access.SaveModifiedCostFactors(status)) {
        access.Initialize(status);
    }
}

inline void Types(const uint8_t* data, size_t size) {
    Write("Types.ini", data, size);
    toll::TollError status;
    toll::CTypesFileAccess access(Folder(), "Types.ini", status);
    for (int32_t type = 1; type <= 6; ++type) {
        for (const auto& item : access.ListByNameType(type)) {
            (void)item.name.Text(50);
        }
    }
}

// The scenario file is read and asked; the date parser gets the input as text and format.
inline void Scenarios(const uint8_t* data, size_t size) {
    Write("TollScenarios.ini", data, size);
    toll::TollError status;
    toll::TollScenarioStore store;
    store.Read(status, Folder(), "TollScenarios.ini");
    for (int32_t country : store.Countries()) {
        store.Choose(1700000000, country);
        for (const auto& scenario : store.ScenariosOf(country)) {
            toll::TollError text;
            (void)scenario.Name(50, text);
        }
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t half = text.size() / 2;
    std::tm fields{};
    toll::ParseDateTime(text.substr(0, half).c_str(), text.substr(half).c_str(), fields);
    toll::ParseScenarioDate(text);
}

} // namespace tollfuzz
