// Emission value records and the EmissionValues object: which pollutants each kind of record
// gives, the index rules of Item, the enumerator, and the record arithmetic.

#include "routing/lister/results/EmissionValuesObject.h"

#include "platform/com/EnumVariant.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using emissions::EmissionValues;

// Value i of the record becomes first + i. The arithmetic tests rely on this: Record(4, 10) holds
// 14 at index 4.
std::unique_ptr<EmissionValues> Record(int32_t type, double first = 1.0) {
    std::unique_ptr<EmissionValues> record = EmissionValues::Create(type);
    for (int32_t i = 0; i < record->Count(); ++i) {
        (*record)[i] = first + i;
    }
    return record;
}

// The number goes into the 64-bit member of the union, and the narrower integer types read its low
// bytes on a little-endian machine. A double has another bit pattern and needs its own member.
VARIANT Index(VARTYPE vt, int64_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.llVal = value;
    if (vt == VT_R8) {
        v.dblVal = static_cast<double>(value);
    }
    return v;
}

// Finds the present pollutants by asking for each key in turn. The loop runs two keys past
// eemAmountFields, so a value offered beyond the known range would also appear in the set.
std::set<int32_t> Keys(CEmissionValues& values) {
    std::set<int32_t> keys;
    for (int32_t key = 0; key < eemAmountFields + 2; ++key) {
        DOUBLE value = 0;
        if (values.get_Item(Index(VT_I4, key), &value) == S_OK) {
            keys.insert(key);
        }
    }
    return keys;
}

TEST(EmissionValues, EachKindOfRecordGivesItsPollutants) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t version;
        std::set<int32_t> keys;
    };
    const std::set<int32_t> cen = {7, 18, 19, 20, 21, 22, 23};
    // The version does not influence the keys: type 3 gives the same set with version 2 and 4, and
    // type 4 with 8 and 16. HBEFA 2.1 has keys 1 and 2, which 3.1 lacks; 3.1 adds 5, 12 and 14.
    const Case cases[] = {
        {"HBEFA 2.1", 1, 0, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17}},
        {"HBEFA 3.1", 2, 1, {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"CEN 2011", 3, 2, cen},
        {"CEN 2011 with HBEFA 3.1 consumption", 3, 4, cen},
        {"CEN 2012", 4, 8, cen},
        {"CEN 2012 with HBEFA 3.1 consumption", 4, 16, cen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<CEmissionValues> values =
            MakeComObject<CEmissionValues>(c.version, FillEmissionValues(*Record(c.type)));
        EXPECT_EQ(Keys(*values), c.keys);
        LONG count = 0;
        EXPECT_EQ(values->get_Count(&count), S_OK);
        EXPECT_EQ(count, static_cast<LONG>(c.keys.size()));
        LONG version = -1;
        EXPECT_EQ(values->get_Version(&version), S_OK);
        EXPECT_EQ(version, c.version);

        // The enumerator yields exactly Count values, in ascending key order.
        ComPtr<IUnknown> unknown;
        ASSERT_EQ(values->get__NewEnum(unknown.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IEnumVARIANT> items;
        ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT,
                                          reinterpret_cast<void**>(items.ReleaseAndGetAddressOf())),
                  S_OK);
        // One place more than there are values, so that a surplus value would be fetched and
        // counted.
        std::vector<VARIANT> got(c.keys.size() + 1);
        ULONG fetched = 0;
        // Asking for more items than remain gives S_FALSE, with the number actually delivered in
        // fetched.
        EXPECT_EQ(items->Next(static_cast<ULONG>(got.size()), got.data(), &fetched), S_FALSE);
        EXPECT_EQ(fetched, c.keys.size());
        // A std::set is walked in ascending order, so comparing in step with it also checks the
        // order of the enumerator.
        auto key = c.keys.begin();
        for (ULONG i = 0; i < fetched; ++i, ++key) {
            EXPECT_EQ(got[i].vt, VT_R8);
            DOUBLE expected = 0;
            values->get_Item(Index(VT_I4, *key), &expected);
            EXPECT_EQ(got[i].dblVal, expected);
        }
    }
}

TEST(EmissionValues, CenWellToTankIsTheDifference) {
    // Well-to-tank values are not stored in the record but computed as WTW minus TTW: 12 - 10 = 2
    // for energy and 9 - 5 = 4 for gas.
    auto record = EmissionValues::Create(3);
    (*record)[emissions::EmissionValuesCEN::EnergyTTW] = 10;
    (*record)[emissions::EmissionValuesCEN::EnergyWTW] = 12;
    (*record)[emissions::EmissionValuesCEN::GasTTW] = 5;
    (*record)[emissions::EmissionValuesCEN::GasWTW] = 9;
    const EmissionValueMap map = FillEmissionValues(*record);
    EXPECT_EQ(map.at(eemEN_WTT), 2);
    EXPECT_EQ(map.at(eemCO2_WTT), 4);
}

TEST(EmissionValues, ItemTakesIntegerIndexesNamingAPresentPollutant) {
    ComPtr<CEmissionValues> values =
        MakeComObject<CEmissionValues>(2, FillEmissionValues(*Record(3)));
    struct Case {
        const char* name;
        VARIANT index;
        HRESULT expected;
    };
    // The reference leads to 7, a pollutant that is present, so the refusal is due to the type of
    // the index and not to its value.
    VARIANT byReference = Index(VT_BYREF | VT_I4, 0);
    LONG seven = 7;
    byReference.plVal = &seven;
    // 263 and -249 both have 7 as their low byte. A lookup that cut the index to a byte would find
    // pollutant 7 and wrongly succeed.
    const Case cases[] = {
        {"I4", Index(VT_I4, 7), S_OK},
        {"I2", Index(VT_I2, 18), S_OK},
        {"UI1", Index(VT_UI1, 19), S_OK},
        {"I8", Index(VT_I8, 20), S_OK},
        {"UI4", Index(VT_UI4, 21), S_OK},
        {"absent pollutant", Index(VT_I4, 3), E_INVALIDARG},
        {"R8 naming a pollutant", Index(VT_R8, 7), E_INVALIDARG},
        {"empty", Index(VT_EMPTY, 0), E_INVALIDARG},
        {"by reference", byReference, E_INVALIDARG},
        {"259 is not pollutant 3", Index(VT_I4, 256 + 7), E_INVALIDARG},
        {"negative", Index(VT_I4, -249), E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DOUBLE value = -1;
        EXPECT_EQ(values->get_Item(c.index, &value), c.expected);
    }
}

TEST(EmissionValues, RecordsCombineValueByValue) {
    // Two HBEFA 2.1 records: every one of the fifteen values.
    auto a = Record(1, 100);
    const auto b = Record(1, 1);
    // Value i is (100 + i) - (1 + i) = 99 at every index.
    a->Subtract(*b);
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ((*a)[i], 99) << i;
    }
    // The two HBEFA versions share their first ten values only.
    auto hbefa21 = Record(1, 0);
    // Index 9 is the last shared one and becomes 9 + 1009. Index 10 stays at 10 although both
    // records have a value there.
    hbefa21->Add(*Record(2, 1000));
    EXPECT_EQ((*hbefa21)[9], 1009 + 9);
    EXPECT_EQ((*hbefa21)[10], 10);
    // HBEFA and CEN never mix.
    auto cen = Record(3, 0);
    // Adding a record of the other family changes nothing and reports nothing.
    cen->Add(*Record(1, 1000));
    EXPECT_EQ((*cen)[0], 0);
    // CEN 2011 and 2012 combine; a copy takes the source's type.
    auto cen2011 = Record(3, 1);
    cen2011->Add(*Record(4, 10));
    EXPECT_EQ((*cen2011)[4], 5 + 14);
    EXPECT_TRUE(cen2011->CopyFrom(*Record(4, 7)));
    EXPECT_EQ(cen2011->Type(), 4);
    EXPECT_EQ((*cen2011)[0], 7);
    // A refused copy must leave the target as it was. The scaling below shows it: value 4 is still
    // 7 + 4 = 11 and doubles to 22.
    EXPECT_FALSE(cen2011->CopyFrom(*Record(2)));
    cen2011->Scale(2);
    EXPECT_EQ((*cen2011)[4], 22);
}

} // namespace
