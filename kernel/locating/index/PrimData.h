#pragma once
// The primary data records of the address levels: what a hit's handle entry resolves to (its
// name in the chosen language, phonetic name, postcode names, or a house-number range), with
// their one-line log dump and their visitor dispatch. The index side calls them name records
// (RegionNameRecord ... TownNameRecord); they are the same classes.
//
// Values; Dump logs on "ZudoradaZev" at level 50 and returns the logging client's result.

#include <cstdint>

#include "common/text/Utf8String.h"

class StreetPrimData;
class RegionPrimData;
class HNrPrimData;
class TownPrimData;
class City2PrimData;
class CityPrimData;

// One operation per record kind, in the order the address fields implement them.
class PrimDataVisitor {
public:
    virtual void VisitStreet(StreetPrimData& record) = 0;
    virtual void VisitRegion(RegionPrimData& record) = 0;
    virtual void VisitHouseNumber(HNrPrimData& record) = 0;
    virtual void VisitTown(TownPrimData& record) = 0;
    virtual void VisitCity2(City2PrimData& record) = 0;
    virtual void VisitCity(CityPrimData& record) = 0;

protected:
    ~PrimDataVisitor() = default;
};

class PrimData {
public:
    virtual ~PrimData() = default;
    virtual void Accept(PrimDataVisitor& visitor) = 0;
    virtual uint8_t Dump(const char* prefix, int32_t width) const = 0;
    uint8_t Dump(int32_t width) const { return Dump("", width); }
};

class LanguagePrimData : public PrimData {
public:
    static constexpr int16_t kUnknownLanguage = 57;
    int16_t Language = kUnknownLanguage;
};

class RegionPrimData : public LanguagePrimData {
public:
    Utf8String Name;
    void Accept(PrimDataVisitor& visitor) override { visitor.VisitRegion(*this); }
    uint8_t Dump(const char* prefix, int32_t width) const override;
    using PrimData::Dump;
};

class PhoneticPrimData : public LanguagePrimData {
public:
    Utf8String Name;
    Utf8String PhonName;
    const void* Reserved = nullptr; // carried, not used here
    void Accept(PrimDataVisitor&) override {}
    uint8_t Dump(const char* prefix, int32_t width) const override;
    using PrimData::Dump;
};

class CityPrimData : public PhoneticPrimData {
public:
    void Accept(PrimDataVisitor& visitor) override { visitor.VisitCity(*this); }
};

class StreetPrimData : public PhoneticPrimData {
public:
    Utf8String RepPostcode;
    void Accept(PrimDataVisitor& visitor) override { visitor.VisitStreet(*this); }
    uint8_t Dump(const char* prefix, int32_t width) const override;
    using PrimData::Dump;
};

class City2PrimData : public PhoneticPrimData {
public:
    Utf8String Postcode;
    Utf8String RepPostcode;
    void Accept(PrimDataVisitor& visitor) override { visitor.VisitCity2(*this); }
    uint8_t Dump(const char* prefix, int32_t width) const override;
    using PrimData::Dump;
};

class TownPrimData : public City2PrimData {
public:
    void Accept(PrimDataVisitor& visitor) override { visitor.VisitTown(*this); }
};

class HNrPrimData : public PrimData {
public:
    Utf8String HNrStart;
    Utf8String HNrEnd;
    int32_t HNrStartFormat = 0;
    int32_t HNrEndFormat = 0;
    int32_t HNrStructure = 0;
    void Accept(PrimDataVisitor& visitor) override { visitor.VisitHouseNumber(*this); }
    uint8_t Dump(const char* prefix, int32_t width) const override;
    using PrimData::Dump;
};

using RegionNameRecord = RegionPrimData;
using CityNameRecord = CityPrimData;
using StreetNameRecord = StreetPrimData;
using City2NameRecord = City2PrimData;
using TownNameRecord = TownPrimData;
