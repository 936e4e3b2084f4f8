// Feeds random text to the address-field readers: the field list of an address input (every
// field key, with options and code type from the first bytes), the street and house-number
// splitting, the house-number grammar and the combined postcode split. Every input must end in
// a filled record, never in undefined behaviour. Bytes are read as characters, with the bytes
// above 0x7F taken as Latin-1 and a few spread over other scripts and blanks.
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/AddressParsers.h"
#include "kernel/geoquery/HouseNumber.h"
#include "kernel/geoquery/StreetAddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 11> kFields = {
    "COUNTRYLIST", "COUNTRYSHORTCUT", "DEFAULTCOUNTRY",   "POSTCODE", "TOWN",  "TOWNPART",
    "STREETNAME",  "HOUSENUMBERS",    "COMBINEDPOSTCODE", "ADDRESS",  "STREET"};

char16_t Character(uint8_t byte) {
    switch (byte) {
    case 0:
        return u' ';
    case 0x7F:
        return u'\u00A0';
    case 0x81:
        return u'\u0416';
    case 0x8D:
        return u'\u4E2D';
    default:
        return static_cast<char16_t>(byte);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint16_t options = static_cast<uint16_t>(data[0] | data[1] << 8);
    const int32_t codeType = data[2] % 4;
    std::u16string text;
    for (size_t i = 3; i < size; ++i) {
        text.push_back(Character(data[i]));
    }
    std::vector<geoquery::TextCondition> fields;
    for (const char* field : kFields) {
        fields.push_back({text, field, 0, options});
        geoquery::CAddressInput single;
        single.Build({{text, field, 0, options}}, codeType);
    }
    geoquery::CAddressInput all;
    all.Build(fields, codeType);

    std::u16string street;
    std::u16string number;
    int32_t position = 0;
    geoquery::SplitStreetAndHouseNumber(text, &street, &number, &position);
    std::u16string normalised = text;
    geoquery::NormaliseStreetAddress(normalised);
    int32_t first = 0;
    int32_t last = 0;
    geoquery::HouseNumberRange(text, &first, &last, u"-");
    std::u16string country;
    std::u16string postcode;
    geoquery::SplitCombinedPostcode(text, codeType, &country, &postcode);
    for (const uint16_t countryNumber : {0, 31, 44, 48, 51, 56, 100, 200, 49}) {
        geoquery::CAddressInput input;
        input.m_country = countryNumber;
        geoquery::AddressCursor cursor = text.c_str();
        geoquery::ParsePostcode(input, cursor, options);
    }
    return 0;
}

// The options (16 bits) and the code type, then the text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x00\x00\x00"
        "D-80331 M\xFCnchen, Marienplatz 8a-12",
        "\x01\x02\x01"
        "Hauptstr. 5/7 b, 1010 Wien",
        "\xFF\xFF\x03"
        "12 Rue de la Paix 75002 Paris \x81\x8D",
        "\x04\x00\x02"
        "NL-1012 AB,Damrak 1-3 II",
    });
    return 0;
}
