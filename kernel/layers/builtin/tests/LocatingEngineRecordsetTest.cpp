// The locating-engine recordset of the town layer: its connection checks, a fill on an open
// recordset, the fields after a fill and a search without rows, over a town model whose engine
// is the address search library's own (no address database on the fixture map, so every search
// ends without results), and the searches over a data set that was left out for want of
// descriptors.

#include "kernel/layers/builtin/LocatingEngineRecordset.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "platform/com/Variant.h"
#include "testing/LayerMapFixture.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/AddressIndexDamage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using namespace builtinlayers;
using namespace layermap;

class EngineFactoryScope {
public:
    EngineFactoryScope() {
        layers::SetLocatingEngineFactory(&m_engines);
        layers::SetReverseLocatorFactory(&m_locators);
    }
    ~EngineFactoryScope() {
        layers::SetLocatingEngineFactory(nullptr);
        layers::SetReverseLocatorFactory(nullptr);
    }
    EngineFactoryScope(const EngineFactoryScope&) = delete;
    EngineFactoryScope& operator=(const EngineFactoryScope&) = delete;

private:
    AddressEngineFactory m_engines;
    ReverseLocatorHolderFactory m_locators;
};

class LocatingRecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, m_connection.PutVoid()),
            S_OK);
        ASSERT_EQ(m_map.Open(*m_connection.Get()), S_OK);
        m_recordset = MakeComObject<CLocatingEngineGeoRecordset>();
    }
    void TearDown() override {
        m_recordset = nullptr;
        m_connection->Close();
    }

    HRESULT Bind() {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH;
        value.pdispVal = m_connection.Get();
        return m_recordset->put_ActiveConnection(value);
    }
    HRESULT Fill(LONG baseProfile) {
        VARIANT info;
        VariantInit(&info);
        return m_recordset->openAndFill(baseProfile, info, m_connection.Get(), 50);
    }
    bool AtEnd() {
        VARIANT_BOOL eof = VARIANT_FALSE;
        EXPECT_EQ(m_recordset->get_EOF(&eof), S_OK);
        return eof == VARIANT_TRUE;
    }
    LONG State() {
        LONG state = -1;
        EXPECT_EQ(m_recordset->get_State(&state), S_OK);
        return state;
    }

    EngineFactoryScope m_factories;
    LayerMap m_map;
    ComPtr<IGeoConnection> m_connection;
    ComPtr<CLocatingEngineGeoRecordset> m_recordset;
};

TEST_F(LocatingRecordsetTest, AFillNeedsAnOpenConnection) {
    EXPECT_EQ(Fill(0), E_FAIL);
    EXPECT_EQ(ErrorText(), "ILocatingEngineGeoRecordset::openAndFill: Connection is invalid");
    EXPECT_EQ(m_recordset->openAndFillNative(NativeAddress{}, 10), E_FAIL);
    EXPECT_EQ(ErrorText(), "ILocatingEngineGeoRecordset::openAndFillNative: Connection is invalid");

    ASSERT_EQ(Bind(), S_OK);
    m_connection->Close();
    EXPECT_EQ(Fill(0), E_FAIL);
    EXPECT_EQ(ErrorText(), "CLocatingEngineGeoRecordset::openAndFill: Connection is not open");
}

TEST_F(LocatingRecordsetTest, ASearchWithoutResultsIsAnEmptyOpenRecordset) {
    ASSERT_EQ(Bind(), S_OK);
    for (const LONG profile : {0, 200}) {
        SCOPED_TRACE(profile);
        EXPECT_EQ(Fill(profile), S_OK) << ErrorText();
        EXPECT_TRUE(AtEnd());
        EXPECT_EQ(State(), geoStateOpen);
        m_recordset->Close();
    }
}

TEST_F(LocatingRecordsetTest, EveryFieldOfTheResultRecordIsSelected) {
    ASSERT_EQ(Bind(), S_OK);
    ASSERT_EQ(Fill(0), S_OK);
    ComPtr<IGeoFields> fields;
    ASSERT_EQ(m_recordset->get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    ASSERT_EQ(fields->get_count(&count), S_OK);
    EXPECT_EQ(count, 31);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = 0;
    ComPtr<IGeoField> first;
    ASSERT_EQ(fields->get_Item(index, first.ReleaseAndGetAddressOf()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(first->get_name(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"IDHigh");
    SysFreeString(name);
}

TEST_F(LocatingRecordsetTest, AFillOnAnOpenRecordsetClosesItAndFails) {
    ASSERT_EQ(Bind(), S_OK);
    ASSERT_EQ(Fill(0), S_OK);
    EXPECT_EQ(Fill(0), E_FAIL);
    EXPECT_EQ(ErrorText(), "IGeoRecordset::Execute: Recordset is not closed");
    EXPECT_EQ(State(), geoStateClosed);
    EXPECT_EQ(Fill(0), S_OK);
    EXPECT_EQ(State(), geoStateOpen);
}

TEST_F(LocatingRecordsetTest, BaseProfile100AloneAsksForTheReverseLocator) {
    layers::SetReverseLocatorFactory(nullptr);
    ASSERT_EQ(Bind(), S_OK);
    EXPECT_EQ(Fill(100), E_FAIL);
    EXPECT_EQ(ErrorText(), "IGeoRecordset::openAndFill: Error accessing LocatingEngine");
    EXPECT_EQ(State(), geoStateClosed);
    for (const LONG profile : {0, 200}) {
        SCOPED_TRACE(profile);
        EXPECT_EQ(Fill(profile), S_OK) << ErrorText();
        m_recordset->Close();
    }
}

TEST_F(LocatingRecordsetTest, TheReverseSearchOfAPositionWithoutAddressesIsEmpty) {
    ASSERT_EQ(Bind(), S_OK);
    EXPECT_EQ(Fill(100), S_OK) << ErrorText();
    EXPECT_TRUE(AtEnd());
}

// The reverse search borrows the town model's locator, so it holds the model for its own life:
// a recordset bound to another connection since still keeps the lender alive. The address
// search holds no such reference.
TEST_F(LocatingRecordsetTest, TheReverseSearchHoldsTheModelThatLendsItsLocator) {
    const auto references = [this] {
        m_connection->AddRef();
        return m_connection->Release();
    };
    ASSERT_EQ(Bind(), S_OK);
    const ULONG bound = references();
    ASSERT_EQ(Fill(0), S_OK) << ErrorText();
    EXPECT_EQ(references(), bound);
    m_recordset->Close();
    ASSERT_EQ(Fill(100), S_OK) << ErrorText();
    EXPECT_EQ(references(), bound + 1);
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_DISPATCH;
    none.pdispVal = nullptr;
    m_recordset->put_ActiveConnection(none);
    EXPECT_EQ(references(), bound) << "the recordset let go of its connection, the node did not";
    m_recordset = nullptr;
    EXPECT_EQ(references(), bound - 1);
}

TEST_F(LocatingRecordsetTest, TheTimeLimitIsTheConnectionsCommandTimeout) {
    ASSERT_EQ(m_connection->put_CommandTimeout(7), S_OK);
    ASSERT_EQ(Bind(), S_OK);
    EXPECT_EQ(m_recordset->TimeLimit(), 7);
}

// A town layer over the sample map with its address index, whose engine is made when the
// connection opens; there the fifth index file finds no descriptor left (the test seam): the
// data set is left out, and the address searches fail with the text that names the file
// rather than answer no rows.
TEST(LocatingRecordsetDescriptors, SearchesOverADataSetLeftOutForWantOfDescriptorsNameTheFile) {
    EngineFactoryScope factories;
    TempTree tree;
    const std::string folder = tree / "map";
    std::filesystem::create_directories(folder);
    {
        CDataAccessManager_Impl manager{WideString::FromUtf8((folder + "/none.ini").c_str())};
        mapfixture::BuildSampleMap(folder + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(folder, addressindex::kSampleMapDataSets, manager,
                                        addressindex::RelationFilesOf(manager));
    }
    ComPtr<IGeoConnection> connection;
    ASSERT_EQ(CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, connection.PutVoid()),
              S_OK);
    LocFileAccessSeam::FailOpensFrom(5, EMFILE);
    const ExtBSTR path((folder + "/").c_str());
    const HRESULT opened = connection->Open(path.Get(), nullptr, nullptr, 0);
    LocFileAccessSeam::FailOpensFrom(0, 0);
    ASSERT_EQ(opened, S_OK) << ErrorText();
    ComPtr<CLocatingEngineGeoRecordset> recordset = MakeComObject<CLocatingEngineGeoRecordset>();
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = connection.Get();
    ASSERT_EQ(recordset->put_ActiveConnection(value), S_OK);
    VARIANT info;
    VariantInit(&info);
    EXPECT_EQ(recordset->openAndFill(0, info, connection.Get(), 50), E_FAIL);
    std::string text = ErrorText();
    EXPECT_EQ(text.rfind("IGeoRecordset::openAndFill: The database ", 0), 0U) << text;
    EXPECT_NE(text.find(" could not be opened: "), std::string::npos) << text;
    EXPECT_NE(text.find(": cannot be opened: too many open files"), std::string::npos) << text;
    EXPECT_NE(text.find(folder), std::string::npos) << text;
    EXPECT_EQ(recordset->openAndFillNative(NativeAddress{}, 10), E_FAIL);
    text = ErrorText();
    EXPECT_EQ(text.rfind("CLocatingEngineGeoRecordset::openAndFillNative: The database ", 0), 0U)
        << text;
    recordset = nullptr;
    connection->Close();
}

// An index file whose own header does not hold together (its lengths, its record length, its
// version) is refused by name, and with it its data set: the town layer's address searches fail
// with the text that names the file rather than answer from what is left as if it were all.
TEST(LocatingRecordsetDamage, SearchesOverADataSetWithADamagedIndexFileNameTheFile) {
    constexpr const char* kDamaged = ": damaged address index file: ";
    const struct {
        const char* file;
        fixtures::IndexDamage damage;
        const char* reason;
    } cases[] = {
        {"City.Street.SN.idx", fixtures::IndexDamage::DataLengthPastEnd, kDamaged},
        {"City.N.nam", fixtures::IndexDamage::HeaderLength, kDamaged},
        {"City.Street.SN.lst", fixtures::IndexDamage::DataLengthShort, kDamaged},
        {"City.City2.MN.mwe", fixtures::IndexDamage::FileCutInHalf, kDamaged},
        {"City.S.hdl", fixtures::IndexDamage::ExtensionLength, kDamaged},
        {"City.Street.SN.con", fixtures::IndexDamage::RecordLength, kDamaged},
        // Once left out, the index emptied every search in silence.
        {"City.City2.SN.idx", fixtures::IndexDamage::DataVersion,
         ": address index file refused: data version 4294901761.65535, this software reads up "
         "to 1.1"},
    };
    LocatingEngineRecordsetMaker maker;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + fixtures::IndexDamageName(c.damage));
        EngineFactoryScope factories;
        TempTree tree;
        const std::string folder = tree / "map";
        std::filesystem::create_directories(folder);
        {
            CDataAccessManager_Impl manager{WideString::FromUtf8((folder + "/none.ini").c_str())};
            mapfixture::BuildSampleMap(folder + "/", *manager.GetFileCache());
            addressindex::BuildAddressIndex(folder, addressindex::kSampleMapDataSets, manager,
                                            addressindex::RelationFilesOf(manager));
        }
        ASSERT_TRUE(fixtures::DamageIndexFile(folder + "/" + c.file, c.damage, 1));
        ComPtr<IGeoConnection> connection;
        ASSERT_EQ(CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, connection.PutVoid()),
                  S_OK);
        const ExtBSTR path((folder + "/").c_str());
        ASSERT_EQ(connection->Open(path.Get(), nullptr, nullptr, 0), S_OK) << ErrorText();
        ComPtr<CLocatingEngineGeoRecordset> recordset =
            MakeComObject<CLocatingEngineGeoRecordset>();
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH;
        value.pdispVal = connection.Get();
        ASSERT_EQ(recordset->put_ActiveConnection(value), S_OK);
        VARIANT info;
        VariantInit(&info);
        EXPECT_EQ(recordset->openAndFill(0, info, connection.Get(), 50), E_FAIL);
        const std::string text = ErrorText();
        EXPECT_EQ(text.rfind("IGeoRecordset::openAndFill: The database ", 0), 0U) << text;
        EXPECT_NE(text.find(folder + "/" + c.file + c.reason), std::string::npos) << text;
        // The layer's own search fails with that text too, rather than hand out no rows.
        SetLocatingRecordsetMaker(&maker);
        ComPtr<_ILocatingEngineProvider> engine;
        ASSERT_EQ(connection->QueryInterface(IID__ILocatingEngineProvider, engine.PutVoid()), S_OK);
        ComPtr<IGeoRecordset> rows;
        EXPECT_EQ(engine->executeSearch(0, info, rows.ReleaseAndGetAddressOf()), E_FAIL);
        EXPECT_FALSE(rows);
        EXPECT_NE(ErrorText().find(folder + "/" + c.file + c.reason), std::string::npos);
        SetLocatingRecordsetMaker(nullptr);
        recordset = nullptr;
        connection->Close();
    }
}

} // namespace
