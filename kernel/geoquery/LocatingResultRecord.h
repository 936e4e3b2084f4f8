#pragma once
// The row of every recordset filled by the address search: one found address with its handle,
// position, texts, country codes and the values the address search engine reports.
//
// Columns: the 31 named fields of its column table ("IDHigh" ... "HNrCharacteristics"), integers
// as VT_I4, texts as VT_BSTR, "HouseNoExact" as VT_BOOL. Byte form: the full form (flag 0)
// carries both handle halves, UTF-8 texts and the search flags; the compact form (any other
// flag) the low half and code page 1252 texts. GetSerializedSize answers more than Serialize
// writes (the recordset reserves that much per row). Deserialize reads untrusted bytes: it
// never reads past size and answers 0 for a cut-short or malformed form.
//
// A plain value; one thread at a time.

#include "kernel/layers/GeoRecordBase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace geoquery {

// A zero-terminated UTF-16 text of at most N - 1 units.
template <size_t N> class FixedText {
public:
    void Set(std::u16string_view text) noexcept {
        const size_t length = std::min(text.size(), N - 1);
        std::copy_n(text.begin(), length, m_units.begin());
        m_units[length] = 0;
    }
    std::u16string_view View() const noexcept {
        return {m_units.data(), std::char_traits<char16_t>::length(m_units.data())};
    }

private:
    std::array<char16_t, N> m_units{};
};

class CLocatingResultRecord : public layers::GeoRecordBase {
public:
    static constexpr int32_t kFieldCount = 31;

    int64_t m_handle = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    FixedText<41> m_city;
    FixedText<41> m_city2;
    int16_t m_countryCode = 0;
    int16_t m_secondCountryCode = -1;
    FixedText<11> m_postalCode;
    int32_t m_classification = 0;
    int32_t m_postalCodeClassification = 0;
    int32_t m_townClassification = 0;
    int32_t m_streetClassification = 0;
    int32_t m_houseNrClassification = 0;
    int32_t m_addressClassification = 0;
    int32_t m_foundByCity = -1;
    int32_t m_foundByCity2 = -1;
    int32_t m_foundByPostcode = -1;
    int32_t m_foundByStreet = -1;
    int32_t m_foundByHouseNr = -1;
    bool m_detailLevel9 = false;
    int32_t m_postalCodeCharacteristics = 0;
    int32_t m_townCharacteristics = 0;
    int32_t m_streetCharacteristics = 0;
    int32_t m_houseNrCharacteristics = 0;
    int32_t m_population = -1;
    FixedText<41> m_street;
    FixedText<20> m_houseNr;
    int16_t m_searchFlags = -1;
    int32_t m_detailLevel = 0;

    int64_t GetID() const override { return m_handle; }
    int32_t GetType() const override { return 0; }
    void GetMBR(GeoRect& out) const override;
    void GetReferencePoint(POINT& out) const override;
    void GetDescription(ExtBSTR& out) const override;
    int32_t GetSerializedSize(int32_t codePageFlag) const override;
    int32_t Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) override;
    void Serialize(uint8_t* buffer, int32_t codePageFlag) const override;
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override;
    bool GetColumnValue(int32_t column, VARIANT& out) const override;

    // The vehicle code of the second country code; empty while it is unset.
    std::u16string GetCountryText() const;
    // country text "-" postcode, or the bare postcode without country text.
    std::u16string GetPostcodeText() const;
    std::u16string Description() const;

private:
    bool HasStreet() const noexcept { return m_street.View().size() >= 2; }
};

} // namespace geoquery
