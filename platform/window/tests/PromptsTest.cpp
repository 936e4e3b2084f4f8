// The headless prompts: file dialogs, folder browser and message box, answered by the
// functions a host installs, and what they do without one.

#include "platform/window/Prompts.h"

#include "platform/window/Dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::window::FileRequest;

// The three hooks are global and the tests' lambdas capture locals by reference. TearDown also
// runs after a failed ASSERT, so no hook outlives the variables it refers to.
class PromptsTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::window::SetFileChooser({});
        platform::window::SetFolderChooser({});
        platform::window::SetMessageBoxAnswer({});
    }
    // Builds a request around the caller's buffer, which holds the starting path on entry and the
    // chosen path on success. The size counts UTF-16 units including the terminator, and the
    // buffer must outlive the dialog.
    OPENFILENAMEW Dialog(char16_t* buffer, DWORD size) {
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.lpstrFile = buffer;
        dialog.nMaxFile = size;
        dialog.lpstrDefExt = u"rvDB";
        dialog.Flags = OFN_OVERWRITEPROMPT;
        return dialog;
    }
};

TEST_F(PromptsTest, FileDialogsCopyTheConfirmedPathOnlyWhenItFits) {
    char16_t buffer[16] = u"start.txt";
    OPENFILENAMEW dialog = Dialog(buffer, 16);
    // Without a chooser the dialog cancels.
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    bool sawSave = false;
    std::u16string sawStart;
    // request.path carries the starting path in and the choice out; returning true confirms it.
    // The save flag tells the two dialog functions apart.
    platform::window::SetFileChooser([&](FileRequest& request) {
        sawSave = request.save;
        sawStart = request.path;
        EXPECT_EQ(request.dialog.Flags, OFN_OVERWRITEPROMPT);
        request.path = u"/m/a.rvDB";
        return true;
    });
    ASSERT_TRUE(GetSaveFileNameW(&dialog));
    EXPECT_TRUE(sawSave);
    EXPECT_EQ(sawStart, u"start.txt");
    EXPECT_EQ(std::u16string(buffer), u"/m/a.rvDB");
    // Both offsets count units from the start of "/m/a.rvDB": the name begins at 3, after the
    // second slash, and the extension at 5, after the dot.
    EXPECT_EQ(dialog.nFileOffset, 3);
    EXPECT_EQ(dialog.nFileExtension, 5);
    // A path of 16 units does not fit 16 with the end: refused, buffer kept.
    platform::window::SetFileChooser([](FileRequest& request) {
        request.path = u"/abcdefghijklmno";
        return true;
    });
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    // The earlier path is intact, so a refused result is not copied in part.
    EXPECT_EQ(std::u16string(buffer), u"/m/a.rvDB");
    dialog.lStructSize = 0;
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    // A null structure is answered with false instead of being read.
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
}

TEST_F(PromptsTest, MessageBoxesWithoutAnAnswerConfirmNothing) {
    // Without an installed answer, a box takes the choice that agrees to nothing: Cancel or No
    // where there is one, and OK where it is the sole button. The icon bits in the type do not
    // affect this.
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_OK | MB_ICONINFORMATION, IDOK},
                 {MB_OKCANCEL, IDCANCEL},
                 {MB_YESNO | MB_ICONERROR, IDNO}};
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", c.type), c.answer) << c.type;
    }
    std::u16string seen;
    // Caption and text reach the hook in the opposite order to MessageBoxW's parameters: text
    // first here, as there, with the type last; its return value becomes the box's result.
    platform::window::SetMessageBoxAnswer(
        [&](HWND, const std::u16string& text, const std::u16string& caption, UINT) {
            seen = caption + u": " + text;
            return IDYES;
        });
    EXPECT_EQ(MessageBoxW(nullptr, u"Löschen?", u"Frage", MB_YESNO), IDYES);
    EXPECT_EQ(seen, u"Frage: Löschen?");
}

TEST_F(PromptsTest, TheFolderBrowserStartsAtTheInitialFolderAndKeepsItOnCancel) {
    // The string is both input and output: the starting folder going in, the chosen one coming
    // out.
    std::u16string folder = u"/data";
    EXPECT_FALSE(platform::window::BrowseFolder(nullptr, u"", folder));
    EXPECT_EQ(folder, u"/data");
    platform::window::SetFolderChooser([](HWND, const std::u16string&, std::u16string& f) {
        // Appending shows that the chooser receives the starting folder: "/data" becomes
        // "/data/images".
        f += u"/images";
        return true;
    });
    ASSERT_TRUE(platform::window::BrowseFolder(nullptr, u"", folder));
    EXPECT_EQ(folder, u"/data/images");
    platform::window::SetFolderChooser([](HWND, const std::u16string&, std::u16string& f) {
        // The chooser changes its string and then cancels. The caller's folder must stay as it
        // was, so a choice is taken over on true alone.
        f = u"/elsewhere";
        return false;
    });
    EXPECT_FALSE(platform::window::BrowseFolder(nullptr, u"", folder));
    EXPECT_EQ(folder, u"/data/images");
}

} // namespace
