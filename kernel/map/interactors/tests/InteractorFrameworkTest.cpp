// The interactor framework in a kernel map view: the interactors the view creates and their
// order, attachment and the settings in the map's "map.ini", and their persistence.
#include "kernel/map/interactors/tests/InteractorViewFixture.h"

#include "platform/base/WholeFile.h"

#include <filesystem>

namespace interactortest {
namespace {

using interactors::CPanningInteractor;
using interactors::CPopupInteractor;
using interactors::CSelectInteractor;
using interactors::CTemporaryInteractor;
using interactors::CZoomInteractor;

using InteractorFrameworkTest = InteractorViewTest;

// Reads each interactor's priority in list order, then inserts two more to show where ties and
// changed priorities land. List positions are the order in which the view asks its interactors.
TEST_F(InteractorFrameworkTest, TheViewCreatesItsInteractorsInPriorityOrder) {
    Bind();
    std::vector<ULONG> priorities;
    for (const auto& interactor : Interactors()) {
        priorities.push_back(PriorityOf(interactor.Get()));
    }
    // Scroll and scale are not served here.
    EXPECT_EQ(priorities, (std::vector<ULONG>{0x6000000, 0x5000000, 0x4000000, 0x900000, 0}));

    // Equal priorities: the later one is asked first. Unsigned order: 0xFFFFFFFF first.
    auto later = MakeComObject<CZoomInteractor>();
    ASSERT_EQ(manager->InsertMapInteractor(later.Get()), S_OK);
    auto list = Interactors();
    // The new zoom interactor ties with the view's own at 0x4000000, so it takes index 2 and
    // pushes the older one to index 3.
    EXPECT_EQ(list[2].Get(), static_cast<IMapInteractor*>(later.Get()));
    auto high = MakeComObject<CPopupInteractor>();
    ASSERT_EQ(manager->InsertMapInteractor(high.Get()), S_OK);
    // SetPriority on an inserted interactor moves it within the view's list. Read as signed
    // numbers, 0x80000000 and 0xFFFFFFFF would be negative and sort behind the entry with priority
    // 0; as unsigned numbers they lead.
    EXPECT_EQ(high->SetPriority(0x80000000U), S_OK);
    EXPECT_EQ(later->SetPriority(interactors::kDragPriority), S_OK);
    list = Interactors();
    EXPECT_EQ(list[0].Get(), static_cast<IMapInteractor*>(later.Get()));
    EXPECT_EQ(list[1].Get(), static_cast<IMapInteractor*>(high.Get()));
    manager->RemoveMapInteractor(later.Get());
    manager->RemoveMapInteractor(high.Get());
}

TEST_F(InteractorFrameworkTest, AttachmentReadsTheMapsSettingsOrTheDefaults) {
    // Created directly and not inserted into the view, so only the put_MapView calls below attach
    // it, and each of them triggers one reading of the settings.
    auto zoom = MakeComObject<CZoomInteractor>();
    ComPtr<IMapView> attached;
    // Being unattached is no error: the getter succeeds and hands out null. Only a null out
    // pointer fails.
    EXPECT_EQ(zoom->get_MapView(attached.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(attached, nullptr);
    EXPECT_EQ(zoom->get_MapView(nullptr), E_POINTER);
    Bind();
    // No map.ini: the defaults, also over what was set before.
    zoom->put_ZoomFactor(0.25, 1);
    zoom->put_UseMouseWheel(0);
    EXPECT_EQ(zoom->put_MapView(view.Get()), S_OK);
    // The locals start at values other than the expected ones, so a getter that writes nothing
    // cannot pass.
    double factor = 0;
    char wheel = 0;
    zoom->get_ZoomFactor(&factor, 1);
    zoom->get_UseMouseWheel(&wheel);
    EXPECT_EQ(factor, 0.5);
    EXPECT_EQ(wheel, 1);
    EXPECT_EQ(zoom->get_MapView(attached.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(attached.Get(), static_cast<IMapView*>(view.Get()));
    // The map's values win over what was set before.
    WriteMapIni("[ZoomInteractor]\nZoomFactorIn=0.125\nWheelDirection=1\n"
                "[SelectInteractor]\nSelectMode=3\nNearestSearchPopupMenuVisible=1\n");
    zoom->put_ZoomFactor(0.75, 1);
    // The same view is set a second time, and the settings are read again. The file written after
    // Bind therefore counts, and 0.125 replaces the 0.75 set just before.
    EXPECT_EQ(zoom->put_MapView(view.Get()), S_OK);
    zoom->get_ZoomFactor(&factor, 1);
    EXPECT_EQ(factor, 0.125);
    auto select = MakeComObject<CSelectInteractor>();
    // The file names no mode for the shift key. SelectMode=3 changes the plain mode to smPOLYGON,
    // while the shift mode still reads smCUT after attachment.
    select->put_SelectModeExt(shSHIFT, smCUT);
    EXPECT_EQ(select->put_MapView(view.Get()), S_OK);
    ESelectMode mode = smNEAREST;
    char menu = 0;
    select->get_SelectMode(&mode);
    select->get_NearestSearchPopupMenuVisible(&menu);
    EXPECT_EQ(mode, smPOLYGON);
    EXPECT_EQ(menu, 1);
    select->get_SelectModeExt(shSHIFT, &mode);
    EXPECT_EQ(mode, smCUT);
    // The fixture's teardown removes only interactors in the view's list. These two were attached
    // by hand and must be detached by hand.
    zoom->put_MapView(nullptr);
    select->put_MapView(nullptr);
}

TEST_F(InteractorFrameworkTest, AMapWithoutAFolderGivesTheDefaultsNotTheWorkingFoldersFile) {
    // A map.ini in the working folder belongs to no map: a map model without a path must not
    // hand its settings to the interactors.
    const std::filesystem::path previous = std::filesystem::current_path();
    // A bare file name resolves against the working folder, so the bait file is put exactly where
    // a lookup without a map folder would find it.
    std::filesystem::current_path(m_host.Folder());
    {
        // The inner scope closes the file, so its text is written out before an interactor looks
        // for it.
        auto file = platform::base::OpenStdioFile((m_host.Folder() + "/map.ini").c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        std::fputs("[ZoomInteractor]\nZoomFactorIn=0.125\n", file.get());
    }
    // Bind would use the harness's map folder, so the model with the empty path is built and set
    // here. Reading the bait would give 0.125, the default is 0.5.
    model = MakeComObject<FolderMapModel>("", mapviewtest::kMapTotal, presenter.Get());
    ASSERT_EQ(view->put_MapModel(model.Get()), S_OK);
    m_host.PumpUntilIdle();
    auto zoom = MakeComObject<CZoomInteractor>();
    EXPECT_EQ(zoom->put_MapView(view.Get()), S_OK);
    double factor = 0;
    zoom->get_ZoomFactor(&factor, 1);
    std::filesystem::current_path(previous);
    EXPECT_EQ(factor, 0.5);
    zoom->put_MapView(nullptr);
}

TEST_F(InteractorFrameworkTest, SaveAndLoadThroughAFile) {
    const std::string file = m_host.Folder() + "/saved.ini";
    const ExtBSTR path(file.c_str());
    auto zoom = MakeComObject<CZoomInteractor>();
    zoom->put_LineStyle(lsDOT);
    zoom->put_WheelDirection(1);
    zoom->put_ZoomFactor(0.3, 1);
    zoom->put_ZoomFactor(3.5, 0);
    zoom->put_UseMouseWheel(0);
    auto temporary = MakeComObject<CTemporaryInteractor>();
    temporary->put_Shape(stCIRCLE);
    temporary->put_BlinkRate(300);
    // Three different bytes, so swapped colour channels would show up as 0x563412.
    temporary->put_SymbolColor(0x123456);
    temporary->put_Size(7);
    temporary->put_UseMiles(-1);
    temporary->put_Text(ExtBSTR(u"here").Get());
    ComPtr<IPersistFile> persist;
    ASSERT_EQ(zoom->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    EXPECT_EQ(persist->Save(path.Get(), TRUE), S_OK);
    ASSERT_EQ(temporary->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    // Both interactors save into one file. The second Save must leave the first one's settings in
    // place, or the zoom values read below would be lost.
    EXPECT_EQ(persist->Save(path.Get(), TRUE), S_OK);

    // Fresh objects that were never attached: what they return after Load can come only from the
    // file or their defaults, and the values saved above are chosen to differ from the zoom
    // defaults.
    auto zoom2 = MakeComObject<CZoomInteractor>();
    ASSERT_EQ(zoom2->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    EXPECT_EQ(persist->Load(path.Get(), 0), S_OK);
    ELineStyle style = lsSOLID;
    char flag = 0;
    double factor = 0;
    zoom2->get_LineStyle(&style);
    EXPECT_EQ(style, lsDOT);
    zoom2->get_WheelDirection(&flag);
    EXPECT_EQ(flag, 1);
    // The flag still holds 1 from the getter before, so the 0 has to be written by this call.
    zoom2->get_UseMouseWheel(&flag);
    EXPECT_EQ(flag, 0);
    zoom2->get_ZoomFactor(&factor, 1);
    // 0.3 has no exact binary form. The comparison holds only if the stored text keeps enough
    // digits to give the same double back.
    EXPECT_EQ(factor, 0.3);
    zoom2->get_ZoomFactor(&factor, 0);
    EXPECT_EQ(factor, 3.5);
    auto temporary2 = MakeComObject<CTemporaryInteractor>();
    ASSERT_EQ(temporary2->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    EXPECT_EQ(persist->Load(path.Get(), 0), S_OK);
    EShapeType shape = stCROSS;
    LONG value = 0;
    ULONG colour = 0;
    VARIANT_BOOL miles = 0;
    BSTR text = nullptr;
    temporary2->get_Shape(&shape);
    EXPECT_EQ(shape, stCIRCLE);
    temporary2->get_BlinkRate(&value);
    EXPECT_EQ(value, 300);
    temporary2->get_SymbolColor(&colour);
    EXPECT_EQ(colour, 0x123456U);
    temporary2->get_Size(&value);
    EXPECT_EQ(value, 7);
    temporary2->get_UseMiles(&miles);
    EXPECT_NE(miles, 0);
    temporary2->get_Text(&text);
    EXPECT_EQ(std::u16string(text), u"here");
    // The getter hands over a string that the caller owns.
    SysFreeString(text);

    // The popup and panning interactors write nothing.
    const std::string empty = m_host.Folder() + "/empty.ini";
    // Each ComPtr<IUnknown> takes its own reference before the temporary from MakeComObject goes
    // away, which keeps the object alive for the loop.
    for (ComPtr<IUnknown> object :
         {ComPtr<IUnknown>(MakeComObject<CPopupInteractor>()->GetUnknown()),
          ComPtr<IUnknown>(MakeComObject<CPanningInteractor>()->GetUnknown())}) {
        ASSERT_EQ(object->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
        persist->Save(ExtBSTR(empty.c_str()).Get(), TRUE);
    }
    std::error_code error;
    EXPECT_TRUE(!std::filesystem::exists(empty) || std::filesystem::file_size(empty, error) == 0);

    // A missing folder: S_FALSE.
    ASSERT_EQ(zoom->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    // S_FALSE is a success code, so SUCCEEDED would not notice that nothing was saved; callers
    // have to compare with S_OK.
    EXPECT_EQ(persist->Save(ExtBSTR((m_host.Folder() + "/missing/x.ini").c_str()).Get(), TRUE),
              S_FALSE);
    // InitNew before attachment: the defaults.
    ComPtr<IPersistStreamInit> init;
    ASSERT_EQ(zoom2->QueryInterface(IID_IPersistStreamInit, init.PutVoid()), S_OK);
    // zoom2 still holds the loaded 3.5, so reading 2.0 shows that InitNew resets values and does
    // not merely fill in unset ones.
    EXPECT_EQ(init->InitNew(), S_OK);
    zoom2->get_ZoomFactor(&factor, 0);
    EXPECT_EQ(factor, 2.0);
}

} // namespace
} // namespace interactortest
