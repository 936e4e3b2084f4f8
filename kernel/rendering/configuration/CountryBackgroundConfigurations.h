#pragma once
// The background settings by country: code 0 is the default configuration and always exists;
// each code listed in "config.background.countrycode" gets a configuration of its own that
// starts as a copy of the default one and reads the sections whose names end with "." and the
// code. Get falls back to the default configuration for a code without an entry and for every
// negative code.
//
// Errors: none are reported; a gap in the "countrycode%d" keys ends the list. Ownership: the
// object owns every configuration; Get hands out a borrowed pointer that stays valid until
// Reset, DropCountries or destruction (the default one for the object's whole life). The
// owner and the change flag are borrowed from the render configuration. Threads: none of its
// own; the render configuration serialises the access.

#include "kernel/rendering/configuration/PolygonConfiguration.h"

#include <cstdint>
#include <map>
#include <memory>

class CountryBackgroundConfigurations {
public:
    CountryBackgroundConfigurations(IOutputScaleSource* owner, bool* changed);
    virtual ~CountryBackgroundConfigurations() = default;
    CountryBackgroundConfigurations(const CountryBackgroundConfigurations&) = delete;
    CountryBackgroundConfigurations& operator=(const CountryBackgroundConfigurations&) = delete;

    BackgroundConfiguration* Get(int32_t code) const;
    // Makes an entry for the code when it has none; with copyDefault the default
    // configuration is then copied into Get(code).
    void Ensure(int32_t code, bool copyDefault);
    // Keeps only the default entry (the same object).
    void DropCountries();

    virtual void Read(const IniDocument& document, const WideString& folder,
                      const AnsiString& name);
    virtual void Write(IniDocument& document, const AnsiString& name) const;
    // DropCountries, then the defaults of the default configuration.
    virtual void Reset();

    void UpdateForScale(double scale);
    void SetDimBase(uint32_t colour);
    void SetFont(int32_t font);

    // The codes with an entry, ascending (0 first).
    std::vector<int32_t> GetCodes() const;
    // The country's name for the written comments; empty for a code the table does not hold.
    static const char* CountryName(int32_t code);

private:
    IOutputScaleSource* m_owner; // borrowed
    bool* m_changed;             // borrowed
    std::map<int32_t, std::unique_ptr<BackgroundConfiguration>> m_entries;
};
