#pragma once
// CDetail: the zoom-dependent settings of a layer view. The ranges (scale thresholds, expected
// descending) cut the scale axis into intervals; each zoom property row holds one value per
// interval (number of ranges + 1 values: value i applies below range i - 1 and at or above
// range i). A value is read at a scale: the interval index is shifted by the detail level
// (clamped to the intervals) and the value multiplied by the factor, rounded half away from
// zero. Rows may be absent; their slots stay.
//
// Changing the number of ranges resizes every row (the first values kept, added places
// repeating the old last value). The level is clamped to +- the effective maximal level (the
// number of ranges, or the stored maximal level when that is set and smaller) when it is set.
//
// Settings, under the name "IDetail": "NumRanges", "Ranges" ("%.10g," per range),
// "NumZoomProperties" (row slots, absent ones included), "ZoomProperty<n>" for each present
// row ("%d" values joined by ","), "Level", "Factor". Loading makes every row slot read a
// present row, absent rows from the current values (zeros for rows that did not exist).
// A stored "NumRanges" above kMaxDetailRanges or "NumZoomProperties" above
// kMaxDetailZoomProperties is a damaged store: the ranges (or the rows) stay as they are, and
// a warning line names the key on "CVN.KE". For the same reason put_ZoomProperty refuses a
// property number of kMaxDetailZoomProperties or more (E_INVALIDARG): such a row would be lost
// at the next load. A factor must be a finite number above 0; a value that the factor carries
// beyond 32 bits is held at the end of the range.
//
// Threads: one thread at a time.

#include "common/settings/PropertyStore.h"
#include "interfaces/map/MapInterfaces.h"

#include <optional>
#include <vector>

// The largest stored counts that loading takes: far above any layer's zoom settings, and
// small enough that the rows of a damaged store are read in a moment.
inline constexpr int32_t kMaxDetailRanges = 1024;
inline constexpr int32_t kMaxDetailZoomProperties = 1024;

class CDetail final : public PropertyStore, public IDetail3 {
public:
    CDetail();
    ~CDetail() override;

    // The creator for the class's factory.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    // IUnknown: the detail's interfaces, then the store's.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return PropertyStore::AddRef(); }
    ULONG Release() override { return PropertyStore::Release(); }

    // IDetail
    HRESULT get_NumRanges(LONG* out) override;
    HRESULT get_Ranges(double** ranges, LONG* count) override;
    HRESULT put_Ranges(double* ranges, LONG count) override;
    HRESULT get_ZoomProperty(LONG property, LONG** values, LONG* count) override;
    HRESULT put_ZoomProperty(LONG property, LONG* values, LONG count) override;
    HRESULT get_Level(LONG* out) override;
    HRESULT put_Level(LONG level) override;
    HRESULT get_ZoomPropertyByRange(LONG property, double scale, LONG* out) override;
    HRESULT get_ZoomPropertyByScale(LONG property, INavigate* navigate, LONG* out) override;
    // IDetail3
    HRESULT get_Factor(double* out) override;
    HRESULT put_Factor(double factor) override;
    HRESULT get_MaximalLevel(LONG* out) override;
    HRESULT put_MaximalLevel(LONG level) override;

protected:
    void SaveProperties() override;
    void LoadProperties() override;
    void GetSectionName(ExtBSTR& name) override;
    void GetDefaultFilePath(ExtBSTR& path) override;

private:
    using Row = std::optional<std::vector<int32_t>>;

    LONG EffectiveMaximalLevel() const;
    // The present row of a slot; null for an absent row or a slot past the end.
    const std::vector<int32_t>* RowAt(LONG property) const;

    std::vector<double> m_ranges;
    std::vector<Row> m_rows;
    LONG m_level = 0;
    LONG m_maximalLevel = 0;
    double m_factor = 1.0;
};
