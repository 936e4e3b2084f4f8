// The layer template that the module carries: a database of the four template tables, which a
// new layer is written from.

#include "mapeditor/store/MEModel.h"
#include "platform/com/TextConvert.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Window.h"
#include "testing/MapObjectArray.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds the path of the module beside the running test program. readlink does not end its text
// with a zero, so the length it returns is used. If it fails, the path becomes "/libtesmar.so".
std::string ModulePath() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/libtesmar.so";
}

// Writes the database out of the module's resource into a layer folder and opens that file twice,
// through the store and through the model, to see what a layer made from the template can and
// cannot do.
TEST(LayerTemplate, NewLayerFromTheTemplateHasNoPropertiesTable) {
    HMODULE module = LoadLibraryW(com::ToUtf16(ModulePath()).c_str());
    ASSERT_NE(module, nullptr);
    HRSRC resource = FindResourceW(module, u"MDB_FILE", u"MDB_RESOURCE");
    ASSERT_NE(resource, nullptr);
    const auto size = SizeofResource(module, resource);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(bytes, nullptr);

    ScratchFolder folder("mestore-template");
    std::filesystem::create_directory(folder.Path() + "/Roads.edt");
    std::ofstream(folder.Path() + "/Roads.edt/Roads.mdb", std::ios::binary).write(bytes, size);
    // Only now may the module go: bytes points into its resource, so the file has to be written
    // first.
    FreeLibrary(module);

    const auto layerString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                             com::ToUtf16(folder.Path()) + u"/Roads.edt/Roads.mdb";
    auto db = CreateGeoIndexDB(layerString);
    ASSERT_TRUE(db->Initialize(layerString, u"", u""));
    std::u16string name;
    // Without a properties table, reading and storing the visible name both fail, and VisibleName
    // answers Roads, the name that folder and file bear.
    EXPECT_FALSE(db->ReadProperties(name));
    EXPECT_FALSE(db->StoreProperties(u"Main roads"));
    EXPECT_EQ(db->VisibleName(), u"Roads");
    EXPECT_EQ(db->ColumnSize(db->TableName(ltATTRIBUTES), u"Description"), 255);

    // The model works on the same file as db, so the count below, taken through db's connection,
    // sees what the model stored.
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr text(layerString);
    ASSERT_EQ(model->Open(text.Get(), nullptr, nullptr, 0), S_OK);
    fixtures::MapObjectArray square({{19, 6}, {21, 1}, {{}, 5}, {{}, 6}, {7, u"Roads"}});
    LONG id = 0;
    EXPECT_EQ(model->InsertGeoDataToDB(square.Get(), &id, rtNO), S_OK);
    EXPECT_EQ(id, 1);
    // A text of 51 characters makes the insertion fail as a whole: the count below is still 1, so
    // no partial row stays behind.
    fixtures::MapObjectArray overlong({{19, 6}, {7, std::u16string(51, u'g')}});
    EXPECT_EQ(model->InsertGeoDataToDB(overlong.Get(), &id, rtNO), E_FAIL);
    auto connection = db->GetConnection();
    // PrepareSql puts the real table name in place of %IndexTab%.
    auto rs = connection->Execute(db->PrepareSql(u"SELECT COUNT(*) FROM %IndexTab%"));
    const auto count = rs->GetFields()->GetItem(0)->GetValue();
    VARIANT number;
    VariantInit(&number);
    // The type of a COUNT(*) value depends on the provider, so it is converted before lVal is
    // read.
    ASSERT_EQ(VariantChangeType(&number, &count.Get(), 0, VT_I4), S_OK);
    EXPECT_EQ(number.lVal, 1);
}

} // namespace

namespace {

// The view's pictures come with the module: the standard picture, the push pin and the layer
// icon, with their sizes, and the interactor's cursor.
TEST(ModulePictures, StandardPinAndLayerBitmapsLoad) {
    HMODULE module = LoadLibraryW(com::ToUtf16(ModulePath()).c_str());
    ASSERT_NE(module, nullptr);
    struct Case {
        LPCWSTR name;
        LONG size;
    };
    // Two pictures are found by a resource name and the third by number; all three must be square.
    for (const Case& c :
         {Case{u"IDB_STDBMP", 16}, Case{u"IDB_PINBMP", 21}, Case{MAKEINTRESOURCEW(223), 16}}) {
        HBITMAP bitmap = LoadBitmapW(module, c.name);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, c.size);
        EXPECT_EQ(info.bmHeight, c.size);
        // The bitmap from LoadBitmapW belongs to the caller and is deleted, whereas the cursor
        // from LoadCursorW below is shared and is not destroyed.
        DeleteObject(bitmap);
    }
    // The interactor's reshaping cursor.
    EXPECT_NE(LoadCursorW(module, MAKEINTRESOURCEW(216)), nullptr);
    FreeLibrary(module);
}

} // namespace
