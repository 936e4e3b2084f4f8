/*
 * Moves values between the controls of two property pages and the COM interfaces of a raster view
 * or raster model. The settings page fills its controls from the view and from the layer model
 * behind it, and on apply writes them back through the same two interfaces. The database page
 * leaves the selected object alone: it asks for a list file and then a database file, and passes
 * both with the coordinate format to a raster model created for that conversion. The files chosen
 * last live in one process-wide record, so a newly opened page starts its dialogs from them.
 */
#include "rasterviewer/view/RasterViewPages.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/FolderBrowser.h"
#include "common/module/ModuleGlobals.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/window/Choosers.h"
#include "platform/window/Prompts.h"

#include <algorithm>
#include <array>
#include <string>

namespace rasterviewer {
namespace {

// The settings page, dialog 112 (254 x 161 dialog units).
constexpr int kImagePath = 201;
constexpr int kMaxScale = 202;
constexpr int kBrowseImages = 218;
constexpr int kTransparent = 220;
constexpr int kPriority = 221;
constexpr int kMinScale = 228;

// The database page, dialog 117 (271 x 183 dialog units).
constexpr int kCreate = 222;
constexpr int kListShown = 223;
constexpr int kDatabaseShown = 224;
constexpr int kSettingsShown = 225;
constexpr int kErrorLog = 226;
constexpr int kCoordSystem = 227;
constexpr int kSelectImages = 229;
constexpr int kImagesShown = 230;

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Each row holds id, window class, text, style, then x, y, width and height in dialog units;
// labels that no code addresses have the id -1. The path field is a static control, so its text
// changes through the browse button and not by typing.
constexpr DialogItem kSettingsItems[] = {
    {-1, WC_STATICW, u"Raster Image Path", 0, 8, 12, 60, 8},
    {kMaxScale, WC_EDITW, nullptr, kEdit, 58, 81, 31, 12},
    {-1, WC_STATICW, u"Max. Scale", 0, 9, 83, 46, 9},
    {kBrowseImages, WC_BUTTONW, u"...", kButton, 225, 27, 15, 13},
    {kImagePath, WC_STATICW, nullptr, SS_SUNKEN, 8, 24, 213, 19},
    {kTransparent, WC_BUTTONW, u"Transparent Color", kButton, 9, 54, 76, 14},
    {kPriority, WC_EDITW, nullptr, kEdit, 9, 138, 65, 15},
    {-1, WC_STATICW, u"Priority", 0, 9, 127, 34, 8},
    {-1, WC_STATICW, u"Min. Scale", 0, 9, 99, 43, 10},
    {kMinScale, WC_EDITW, nullptr, kEdit, 58, 98, 31, 12},
};
// WS_EX_CONTROLPARENT lets the Tab key step into the page's controls when the page sits inside a
// property frame.
constexpr DialogTemplate kSettingsDialog{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 254, 161, nullptr, kSettingsItems};

constexpr DialogItem kDatabaseItems[] = {
    {kCreate, WC_BUTTONW, u"Create RasterView Database", kButton, 11, 38, 129, 12},
    {kListShown, WC_STATICW, nullptr, SS_SUNKEN, 11, 64, 239, 20},
    {kDatabaseShown, WC_STATICW, nullptr, SS_SUNKEN, 11, 89, 239, 20},
    {kSettingsShown, WC_STATICW, nullptr, SS_SUNKEN, 11, 113, 239, 20},
    {kErrorLog, WC_STATICW, nullptr, 0, 12, 145, 239, 33},
    {kCoordSystem, WC_COMBOBOXW, nullptr, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 148, 39, 105, 52},
    {kSelectImages, WC_BUTTONW, u"Select Raster Image Path", kButton, 11, 21, 129, 12},
    {kImagesShown, WC_STATICW, nullptr, SS_SUNKEN, 147, 22, 103, 11},
};
constexpr DialogTemplate kDatabaseDialog{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 271, 183, nullptr, kDatabaseItems};

// Paths handed on are cut to the 259 characters the original buffers held; the folder
// browser starts from up to 519.
constexpr size_t kMaxPath = 259;
constexpr size_t kMaxBrowseStart = 519;
// The dot is counted, so cutting this many characters leaves the stem to which ".ini" is added.
constexpr size_t kDatabaseExtensionLength = 5; // ".rvDB"

// Pairs of label and pattern, each ended by a null. The literal's own terminator follows the last
// written one and gives the double null that ends the list.
constexpr char16_t kListFilter[] = u"Textdateien (*.txt)\0*.txt\0ASCII-Dateien (*.asc)\0*.asc\0"
                                   u"cvs-Dateien (*.csv)\0*.csv\0Alle Dateien (*.*)\0*.*\0";
constexpr char16_t kDatabaseFilter[] =
    u"Raster database (*.rvDB)\0*.rvDB\0Alle Dateien (*.*)\0*.*\0";

// A null string counts as empty. The limit counts UTF-16 units without the terminator, so callers
// size their buffers one larger.
std::u16string Text(const ExtBSTR& text, size_t limit) {
    std::u16string plain = text.Get() != nullptr ? text.Get() : u"";
    if (plain.size() > limit) {
        plain.resize(limit);
    }
    return plain;
}

// The folder browser without a title, starting at `start`; the chosen folder, empty when
// nothing was chosen.
std::u16string ChooseFolder(HWND owner, const std::u16string& start) {
    // 520 characters: up to 519 of path and the terminator.
    std::array<char16_t, kMaxBrowseStart + 1> chosen{};
    if (!BrowseForFolder(owner, u"", start.c_str(), chosen.data(), chosen.size())) {
        return {};
    }
    return chosen.data();
}

// The default image folder, empty when the module has none. It fills the database page's folder
// field at the start and stands in again if that field is empty at a conversion.
std::u16string RootFolder() {
    const ExtPath root = ModuleGlobals::RootDirectory();
    return root.Get() != nullptr ? root.Get() : u"";
}

// The last list and database chosen on any database page of the process: each file dialog
// starts there.
struct LastChosen {
    std::u16string list;
    std::u16string database;
};
// The record is built at the first call with both names empty. It is returned by reference so that
// what ChooseFile writes stays for the next dialog.
LastChosen& LastChosenFiles() {
    static LastChosen chosen;
    return chosen;
}

// The file dialog owned by `owner`, starting at `last`; true and `last` set to the choice.
bool ChooseFile(HWND owner, bool save, const char16_t* filter, const char16_t* extension,
                DWORD flags, std::u16string& last) {
    // The dialog reads its start name from this buffer and writes the choice back into it. Filling
    // it with zeros and copying at most 259 of its 260 characters keeps the start name terminated.
    std::array<char16_t, kMaxPath + 1> name{};
    std::copy_n(last.begin(), std::min(last.size(), kMaxPath), name.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = extension;
    dialog.Flags = flags;
    // Cancelling leaves before `last` is touched, so the earlier choice survives.
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) {
        return false;
    }
    last = name.data();
    return true;
}

// Accepts null because CreateDatabase also asks for the log when the model itself could not be
// created.
std::u16string ErrorLog(IRVModel* model) {
    return model != nullptr ? com::TextProperty(model, &IRVModel::GetErrorlog) : std::u16string();
}

} // namespace

CRasterViewPropertyPage::CRasterViewPropertyPage() : PropertyPage(kSettingsDialog, u"RasterView") {}

// An object without IRVView leaves the page as it is. The image path comes from the layer model,
// so a view without a raster model still loads its scales, colour and priority.
void CRasterViewPropertyPage::ReadObject(IUnknown* object) {
    ComPtr<IRVView> view;
    if (FAILED(object->QueryInterface(IID_IRVView, view.PutVoid()))) {
        return;
    }
    if (const ComPtr<ILayerModel> layer = GetLayerModel(object)) {
        ComPtr<IRVModel> model;
        if (SUCCEEDED(layer->QueryInterface(IID_IRVModel, model.PutVoid()))) {
            const std::u16string path =
                com::TextProperty(model.Get(), &IRVModel::get_RasterImagePath);
            SetItemText(kImagePath, ExtBSTR(path.c_str()));
        }
    }
    double maxScale = 0;
    double minScale = 0;
    view->get_RasterImageScale(&maxScale, &minScale);
    SetItemDouble(kMaxScale, maxScale);
    SetItemDouble(kMinScale, minScale);
    LONG transparent = 0;
    view->get_TransparentColor(&transparent);
    m_transparent = static_cast<COLORREF>(transparent);
    ULONG priority = 0;
    view->get_Priority(&priority);
    // The default priority 0x60C88400 lies below 2^31 and so keeps its value as an int.
    SetItemInt(kPriority, static_cast<int>(priority));
}

// The setters' results are dropped, so a refused value does not keep the following ones from being
// applied.
void CRasterViewPropertyPage::WriteObject(IUnknown* object) {
    ComPtr<IRVView> view;
    if (FAILED(object->QueryInterface(IID_IRVView, view.PutVoid()))) {
        return;
    }
    // The view refuses what it cannot take; the reload after Apply shows what it kept.
    if (const ComPtr<ILayerModel> layer = GetLayerModel(object)) {
        ComPtr<IRVModel> model;
        if (SUCCEEDED(layer->QueryInterface(IID_IRVModel, model.PutVoid()))) {
            const ExtBSTR path(Text(ItemText(kImagePath), kMaxPath).c_str());
            model->put_RasterImagePath(path.Get());
        }
    }
    // Both scales go in one call because the view judges them as a pair: with a maximum of 1000, a
    // minimum of 2000 is refused and both old values stay.
    view->put_RasterImageScale(GetItemDouble(kMaxScale), GetItemDouble(kMinScale));
    view->put_TransparentColor(static_cast<LONG>(m_transparent));
    view->put_Priority(static_cast<ULONG>(GetItemInt(kPriority)));
}

void CRasterViewPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && id == kBrowseImages) {
        const std::u16string folder =
            ChooseFolder(DialogWindow(), Text(ItemText(kImagePath), kMaxBrowseStart));
        // An empty result means that nothing was chosen; the field and the dirty flag then stay as
        // they were.
        if (!folder.empty()) {
            SetItemText(kImagePath, ExtBSTR(folder.c_str()));
            SetDirty(Loaded());
        }
        return;
    }
    if (code == BN_CLICKED && id == kTransparent) {
        // m_transparent is both the start colour and the place of the result. The view learns of
        // it in WriteObject.
        if (ChooseShadedColor(GetParent(DialogWindow()), m_transparent, CC_FULLOPEN)) {
            SetDirty(Loaded());
        }
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

CRasterViewDatabasePage::CRasterViewDatabasePage()
    : PropertyPage(kDatabaseDialog, u"RasterView Database") {}

// The order of the entries is the mapping that OnControlChanged uses to turn an index into a
// format, so change both together. m_format is set by hand because Windows sends no CBN_SELCHANGE
// for a selection made by code.
void CRasterViewDatabasePage::OnInitPage() {
    for (const char16_t* system : {u"Mercator", u"Gauß-Krüger", u"UTM"}) {
        AddComboText(kCoordSystem, system);
    }
    SelectComboIndex(kCoordSystem, 0);
    m_format = cfMERCATOR;
    SetItemText(kImagesShown, ExtBSTR(RootFolder().c_str()));
    LoadPage();
}

void CRasterViewDatabasePage::OnControlChanged(int code, int id, HWND control) {
    if (code == CBN_SELCHANGE && id == kCoordSystem) {
        // Choosing a coordinate system edits nothing of the view: the page stays clean.
        const int entry = ComboIndex(kCoordSystem);
        m_format = entry == 0 ? cfMERCATOR : entry == 1 ? cfGK : cfUTM;
        return;
    }
    if (code == BN_CLICKED && id == kSelectImages) {
        const std::u16string folder =
            ChooseFolder(DialogWindow(), Text(ItemText(kImagesShown), kMaxBrowseStart));
        if (!folder.empty()) {
            // The folder is kept in the control alone and is read again when a conversion starts.
            SetItemText(kImagesShown, ExtBSTR(folder.c_str()));
        }
        return;
    }
    if (code == BN_CLICKED && id == kCreate) {
        CreateDatabase();
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// Cancelling either dialog ends the run before a model is created. After a cancel in the second
// one, the chosen list stays shown and remembered.
void CRasterViewDatabasePage::CreateDatabase() {
    HWND owner = DialogWindow();
    LastChosen& last = LastChosenFiles();
    if (!ChooseFile(owner, false, kListFilter, u"txt", OFN_CREATEPROMPT | OFN_HIDEREADONLY,
                    last.list)) {
        return;
    }
    // A copy, because the shared record can change while a modal dialog dispatches messages to
    // another page.
    const std::u16string list = last.list;
    SetItemText(kListShown, ExtBSTR(list.c_str()));
    if (!ChooseFile(owner, true, kDatabaseFilter, u"rvDB", OFN_OVERWRITEPROMPT, last.database)) {
        return;
    }
    const std::u16string database = last.database;
    SetItemText(kDatabaseShown, ExtBSTR(database.c_str()));
    // "Tiles.rvDB" has 10 characters; without the last 5 it is "Tiles", which gives "Tiles.ini".
    // The std::min keeps the subtraction from wrapping below zero for a shorter name.
    const std::u16string settings =
        database.substr(0, database.size() - std::min(database.size(), kDatabaseExtensionLength)) +
        u".ini";
    SetItemText(kSettingsShown, ExtBSTR(settings.c_str()));

    ComPtr<IRVModel> model;
    HRESULT hr =
        CoCreateInstance(CLSID_RVModel, nullptr, CLSCTX_ALL, IID_IRVModel, model.PutVoid());
    std::u16string images;
    if (SUCCEEDED(hr) && model) {
        images = Text(ItemText(kImagesShown), kMaxPath);
        if (images.empty()) {
            images = RootFolder();
        }
        // The folder must be set before the conversion starts. The temporary string lives until
        // the end of the statement, so its pointer is valid throughout the call.
        model->put_RasterImagePath(ExtBSTR(images.c_str()).Get());
        hr = model->CreateRasterViewDBFile(ExtBSTR(list.c_str()).Get(),
                                           ExtBSTR(database.c_str()).Get(), m_format);
    } else if (SUCCEEDED(hr)) {
        // Success without a pointer is turned into a failure, so that the branch below reports it
        // and the success message is not shown.
        hr = E_NOINTERFACE;
    }
    if (FAILED(hr)) {
        const std::u16string log = ErrorLog(model.Get());
        MessageBoxW(owner, log.c_str(), u"Create database failed!", MB_OK);
        SetItemText(kErrorLog, ExtBSTR(log.c_str()));
        return;
    }
    // Reached only after a successful conversion, so `images` holds the folder that was really
    // used, including the default one.
    const std::u16string message = database + u" is created!\n" + settings +
                                   u" is created, too.\nUsed Raster Image Path: " + images;
    MessageBoxW(owner, message.c_str(), u"Create database", MB_OK);
}

} // namespace rasterviewer
