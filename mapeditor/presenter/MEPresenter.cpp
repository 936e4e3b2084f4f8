/*
 * Opens, closes, creates and deletes map-editor layers for a map. Layer strings come in two forms,
 * both entering through put_ExtraPath: those starting with "SQL:" name tables on a server, the
 * others name a file, a layer folder or a temporary layer. put_Path scans a folder and sends what
 * it finds to the same routines, and CreateNewMEModel ends there too when the new layer is to be
 * inserted. m_models holds the layers this presenter opened, and m_mapPath holds the current map's
 * path against which map bindings are tested. Connections come from a shared pool, whose use
 * counts must follow the layers opened and closed.
 */
#include "mapeditor/presenter/MEPresenter.h"

#include "common/component/ComponentHelpers.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/PresenterModels.h"
#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/connection/DatabaseConnection.h"
#include "mapeditor/store/GeoIndexDB.h"
#include "mapeditor/view/MapEditSettings.h"
#include "platform/ado/ConnectionString.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/profile/ProfileStrings.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::u16string_view kTemporaryMark = u"__tmp__";
// An entry with this ending may be a single file or a folder that holds the layer's database or
// settings. The code tells the two apart with IsFile.
constexpr std::u16string_view kTemporaryExtension = u".EDT";
constexpr std::u16string_view kServerPrefix = u"SQL:";
constexpr LONG kOpenDefaultOptions = -1;
// With this mode DestroyLayerModel reports success as soon as a model was detached, even if taking
// it out of the map models failed.
constexpr int32_t kModeCloseFromMap = -1;
constexpr int32_t kModeCloseAnywhere = -2;
constexpr char kLogChannel[] = "CVN.ME";
constexpr std::u16string_view kLayerFolder = u"MapEdit";
// The option keys from here on are written in upper case because they are searched for in
// upper-cased text. A key with a lower-case letter would never be found by CutField.
constexpr std::u16string_view kMapPathKey = u"MAPPATH=";
constexpr std::u16string_view kLayersKey = u"LAYERS=";
constexpr std::u16string_view kLayerNameKey = u"LAYERNAME=";
constexpr std::u16string_view kImagePathKey = u"IMAGEPATH=";
// A layer is recognised on a server by a table named prefix, layer name, suffix: "MML_ROADS__IDX"
// stands for the layer "ROADS".
constexpr std::u16string_view kTablePrefix = u"MML_";
constexpr std::u16string_view kIndexSuffix = u"__IDX";
// Counts characters without the closing null, so ProfileText makes its buffer one larger. Longer
// settings values are cut to this length.
constexpr DWORD kProfileTextLength = 1000;
constexpr std::u16string_view kNewLayerName = u"New";

// A failure of put_ExtraPath that no step told of: an empty report on the editor's channel,
// E_FAIL.
HRESULT ReportUntoldFailure(const com::ErrorSource& source, HRESULT /*code*/,
                            const OLECHAR* /*text*/) noexcept {
    // The function is noexcept, so an exception that got out of here would end the process.
    try {
        kernel::ReportComError(ExtBSTR(u""), source.iid, kLogChannel);
    } catch (...) {
        // No memory for the report: the code still goes back.
    }
    // The incoming code is ignored on purpose of the signature: whatever went wrong, the caller
    // gets E_FAIL.
    return E_FAIL;
}
// One handler fills both slots, so both kinds of failure end in the same report and code. The
// object has static lifetime, so the pointer put into an ErrorSource stays valid.
constexpr com::ErrorReporting kUntoldReporting{&ReportUntoldFailure, &ReportUntoldFailure};

// A null string becomes an empty text. The stored length is used rather than a search for the
// terminator, so a null character inside the text doesn't cut it short.
std::u16string TextOf(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string()
                                 : std::u16string(text.Get(), static_cast<size_t>(text.Length()));
}

using com::TakeText;

std::u16string PathOf(ILayerModel* model) {
    return com::TextProperty(model, &ILayerModel::get_Path);
}

std::u16string NameOf(ILayerModel* model) {
    return com::TextProperty(model, &ILayerModel::get_Name);
}

std::u16string MapPathOf(IMapModel* mapModel) {
    return com::TextProperty(mapModel, &IMapModel::get_Path);
}

// Both texts trimmed of blanks and upper-cased, then equal.
bool NamesEqual(std::u16string_view first, std::u16string_view second) {
    return UpperCased(TrimmedBlanks(first)) == UpperCased(TrimmedBlanks(second));
}

using layers::MapModelsOf;

// Only text is upper-cased, so end must already be in upper case. With ".EDT" as end, "roads.edt"
// matches, while a text shorter than end gives false before substr could be asked for a position
// below zero.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
    return text.size() >= end.size() && UpperCased(text.substr(text.size() - end.size())) == end;
}

// An Access file's connection string, its path a quoted value so that no character of it
// can add a keyword.
std::u16string JetConnectionString(std::u16string_view path) {
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedConnectionValue(path);
}

// Blanks trimmed, "/" turned into a backslash, one trailing backslash removed; letter case kept.
std::u16string NormalizedPath(std::u16string_view path) {
    // For example " C:/Maps/ " becomes "C:\Maps". Trimming comes first, or a blank after the last
    // separator would hide it from the check below. Only one separator goes, so "C:\Maps\\" keeps
    // one.
    std::u16string out = TrimmedBlanks(path);
    std::replace(out.begin(), out.end(), u'/', u'\\');
    if (!out.empty() && out.back() == u'\\') {
        out.pop_back();
    }
    return out;
}

// The last element of a path without its extension.
std::u16string Stem(std::u16string_view path) {
    // "C:\Maps\Roads.edt" gives "Roads" and "a.b.edt" gives "a.b", since only the last dot counts.
    // A path ending in a separator gives an empty text, so such a path has to be normalized first.
    const size_t slash = path.find_last_of(u"\\/");
    std::u16string name(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) {
        name.resize(dot);
    }
    return name;
}

// A folder gives false, as does a path whose attributes can't be read. Callers rely on the first
// case to tell a layer folder named "Roads.edt" from a file of that name.
bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A key of the section "DB" of a settings file; empty when missing.
std::u16string ProfileText(const std::u16string& file, const char16_t* key) {
    std::u16string buffer(kProfileTextLength + 1, u'\0');
    const DWORD length = GetPrivateProfileStringW(u"DB", key, u"", buffer.data(),
                                                  kProfileTextLength + 1, file.c_str());
    // The buffer is cut to the length the call returned, which drops the null padding. Without
    // this, later appends would land behind a run of null characters.
    buffer.resize(std::min<DWORD>(length, kProfileTextLength));
    return buffer;
}

// The ";"-ended field of text from at on, blanks trimmed.
std::u16string FieldAt(const std::u16string& text, size_t at) {
    // at must lie within text, as substr throws beyond its end; callers pass the position of a key
    // they have just found. The result includes that key, and without a ";" it runs to the end of
    // the text.
    const size_t end = text.find(u';', at);
    return TrimmedBlanks(std::u16string_view(text).substr(
        at, end == std::u16string::npos ? std::u16string::npos : end - at));
}

// Field i of a ","-separated list; empty beyond its end.
std::u16string CommaField(const std::u16string& list, size_t index) {
    // With "A,B,C" and index 1 the loop finds the comma at 1 and moves start to 2; the next comma
    // is at 3, so the field is "B". An empty field and a missing one look the same to the caller.
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = list.find(u',', start);
        if (start == std::u16string::npos) {
            return {};
        }
        ++start;
    }
    const size_t end = list.find(u',', start);
    return list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

// Cuts the option key (any letter case) with its value and the ";" after it out of text;
// the value upper-cased, or none when text has no such option.
std::optional<std::u16string> CutField(std::u16string& text, std::u16string_view key) {
    // Positions found in the upper-cased copy are used on text itself, so upper-casing must not
    // change the length. The copy is also why the returned value loses its letter case.
    const std::u16string upper = UpperCased(text);
    const size_t at = upper.find(key);
    if (at == std::u16string::npos) {
        return std::nullopt;
    }
    // For "SQL:DB=X;MAPPATH=c:\m;LAYERS=R;" and the key "MAPPATH=", at is 9 and the field is the
    // 12 characters "MAPPATH=C:\M". Those and the ";" go, leaving "SQL:DB=X;LAYERS=R;", and "C:\M"
    // is returned.
    const std::u16string field = FieldAt(upper, at);
    const size_t again = upper.find(field);
    if (again != std::u16string::npos && again + field.size() + 1 <= text.size()) {
        text = text.substr(0, at) + text.substr(again + field.size() + 1);
    } else {
        // The option was the last one and had no ";" after it, so everything from the key on goes.
        text.resize(at);
    }
    return field.substr(key.size());
}

// Reads a column as text. Null, empty and values that can't be turned into a string all give an
// empty text, so a caller can't tell them apart; the table scan simply finds no prefix in it and
// moves on.
std::u16string FieldText(_Recordset* rs, std::u16string_view field) {
    const auto value = rs->GetCollect(field);
    const VARIANT& v = value.Get();
    VARIANT text;
    VariantInit(&text);
    if (v.vt == VT_NULL || v.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) {
        return {};
    }
    std::u16string out = TakeText(text.bstrVal);
    return out;
}

std::filesystem::path Native(const std::u16string& path) {
    return platform::fs::NativePath(com::ToUtf8(path));
}

// The folder part of a path (up to its last separator).
std::u16string FolderOf(const std::u16string& path) {
    // "C:\Maps\Roads.ini" gives "C:\Maps"; a bare file name gives an empty text.
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// A folder that exists, or is made with the folders above it.
bool MakeFolder(const std::u16string& folder) {
    std::error_code error;
    const auto native = Native(NormalizedPath(folder));
    // The test for an existing folder comes first because create_directories returns false when
    // there was nothing to create. The error_code overloads keep file system errors from being
    // thrown.
    return std::filesystem::is_directory(native, error) ||
           std::filesystem::create_directories(native, error);
}

// A layer name used as a folder and file name: not empty after trimming, no separator, not
// "." or "..", no control character.
bool IsPlainName(const std::u16string& name) {
    // The dot names are tested on the trimmed text, so " .. " is refused too, but the characters
    // are tested on the whole name, so a tab at either end is refused as well. The name itself is
    // not changed.
    const std::u16string trimmed = TrimmedBlanks(name);
    if (trimmed.empty() || trimmed == u"." || trimmed == u"..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c == u'/' || c == u'\\' || c < u' ' || c == u'\x7F';
    });
}

// The connection string without the values of its password keys.
std::u16string WithoutPasswords(const std::u16string& connection) {
    std::u16string out;
    // Walks the ";"-separated items and copies those that stay. "Server=S;Pwd=x;Database=D"
    // becomes "Server=S;Database=D". The key is trimmed and upper-cased before the comparison, so
    // " pwd =x" is dropped too.
    for (size_t start = 0; start < connection.size();) {
        size_t end = connection.find(u';', start);
        if (end == std::u16string::npos) {
            end = connection.size();
        }
        const std::u16string item = connection.substr(start, end - start);
        const std::u16string key = UpperCased(TrimmedBlanks(item.substr(0, item.find(u'='))));
        const bool secret = key == u"PASSWORD" || key == u"PWD";
        // A libpq keyword string ("host=... password=...") keeps its items in one text.
        std::u16string kept = secret ? std::u16string() : item;
        if (!secret) {
            const std::u16string upper = UpperCased(kept);
            // In "host=h password=p dbname=d" the word is found at 7 and the next blank at 17, so
            // 11 characters go and "host=h dbname=d" stays.
            for (const std::u16string_view word : {u"PASSWORD=", u"PWD="}) {
                size_t at = upper.find(word);
                // A match counts only at the start of the item or after a blank. Otherwise a
                // longer key that merely ends in the same letters would be cut in the middle.
                while (at != std::u16string::npos && at > 0 && upper[at - 1] != u' ') {
                    at = upper.find(word, at + 1);
                }
                if (at != std::u16string::npos) {
                    const size_t stop = kept.find(u' ', at);
                    kept.erase(at,
                               stop == std::u16string::npos ? std::u16string::npos : stop + 1 - at);
                    break;
                }
            }
        }
        if (!kept.empty()) {
            out += kept + u";";
        }
        start = end + 1;
    }
    // Each kept item was written with a ";" after it. The last one is taken back when the input
    // had none at its end, so the form of the string stays the same.
    if (!connection.empty() && connection.back() != u';' && !out.empty()) {
        out.pop_back();
    }
    return out;
}

} // namespace

// The failure is told through the error report, while the returned S_FALSE counts as success for
// SUCCEEDED. A caller that must know whether the layer was made has to compare with S_OK.
HRESULT CMEPresenter::ReportCreateFolderFailure() {
    kernel::ReportComError(ExtBSTR((u"MEPresenter::CreateNewMEModel - " +
                                    TextOf(LoadResourceText(kTextCreateFolderFailed)))
                                       .c_str()),
                           IID_IMEPresenter, kLogChannel);
    return S_FALSE;
}

// path is joined directly to the loaded text, so any separator between them has to be part of that
// text. As with a folder that couldn't be made, S_FALSE passes a SUCCEEDED test.
HRESULT CMEPresenter::ReportDeleteFailure(int32_t text, const std::u16string& path) {
    kernel::ReportComError(
        ExtBSTR((u"MEPresenter::DeleteMEModel - " + TextOf(LoadResourceText(text)) + path).c_str()),
        IID_IMEPresenter, kLogChannel);
    return S_FALSE;
}

CMEPresenter::CMEPresenter() = default;
CMEPresenter::~CMEPresenter() = default;

HRESULT CMEPresenter::get_LayerViewCLSID(CLSID* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = CLSID_MEView;
    return S_OK;
}

HRESULT CMEPresenter::get_LayerModelCLSID(CLSID* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = CLSID_MEModel;
    return S_OK;
}

HRESULT CMEPresenter::get_RootDir(BSTR* bstrRootDir) {
    if (bstrRootDir == nullptr) {
        return E_POINTER;
    }
    *bstrRootDir = nullptr;
    const HRESULT hr = get_Path(bstrRootDir);
    // Success codes and E_OUTOFMEMORY pass through unchanged; every other failure is turned into
    // E_FAIL.
    return hr == E_OUTOFMEMORY || SUCCEEDED(hr) ? hr : E_FAIL;
}

// Chooses by the layer string how a fresh model gets its data: a temporary data set, a server
// connection or an Access file. The temporary test comes first, since such strings would otherwise
// fall to the last case and be opened as an Access path.
HRESULT CMEPresenter::PrepareNewModel(ILayerModel* model, IMapModel* /*mapModel*/,
                                      const ExtBSTR& layerString) {
    const std::u16string text = TextOf(layerString);
    if (text.empty() || model == nullptr) {
        return E_INVALIDARG;
    }
    if (text.find(kTemporaryMark) != std::u16string::npos ||
        EndsWithNoCase(text, kTemporaryExtension)) {
        ComPtr<ITemporaryDataSet> temporary;
        const HRESULT hr = model->QueryInterface(IID_ITemporaryDataSet, temporary.PutVoid());
        return FAILED(hr) ? hr : temporary->put_UseTemporaryDataSet(1);
    }
    std::u16string connection;
    // The prefix only marks the kind of string and is no part of the connection, so it is cut off:
    // "SQL:Server=S;" opens "Server=S;". The comparison is case-sensitive.
    if (text.compare(0, kServerPrefix.size(), kServerPrefix) == 0) {
        connection = text.substr(kServerPrefix.size());
    } else {
        connection = JetConnectionString(text);
    }
    ComPtr<IMEModel> meModel;
    HRESULT hr = model->QueryInterface(IID_IMEModel, meModel.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    const OwnedBstr connectionText(connection);
    OwnedBstr empty = OwnedBstr::Adopt(SysAllocString(u""));
    // Both strings are checked before the call, so a failed allocation comes back as E_OUTOFMEMORY
    // instead of reaching Open as null.
    hr = connectionText.Get() == nullptr || empty.Get() == nullptr
             ? E_OUTOFMEMORY
             : meModel->Open(connectionText.Get(), empty.Get(), empty.Get(), kOpenDefaultOptions);
    return hr;
}

HRESULT CMEPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) {
    return com::QuietGuarded(
        E_FAIL, [&]() -> HRESULT { return PrepareNewModel(model, mapModel, ExtBSTR(path)); });
}

HRESULT CMEPresenter::DisconnectLayerModel(ILayerModel*, IMapModel*) {
    return S_OK;
}

// index is 0 both for the first model and when nothing was found, so only the return value tells
// whether there is a match.
bool CMEPresenter::FindModel(const ExtBSTR& key, int32_t& index, bool processWide,
                             bool compareNames) {
    index = 0;
    const std::optional<size_t> found = m_models.Find(ModelMatch(key, compareNames), processWide);
    if (found) {
        index = static_cast<int32_t>(*found);
    }
    return found.has_value();
}

layers::PresenterModels::Match CMEPresenter::ModelMatch(const ExtBSTR& key, bool compareNames) {
    if (!compareNames) {
        return layers::PresenterModels::PathMatch(TextOf(key));
    }
    // The wanted name is captured by value, so the returned matcher doesn't depend on key still
    // being alive when it is run.
    return [wanted = TextOf(key)](ILayerModel* model) { return NamesEqual(NameOf(model), wanted); };
}

// Returns whichever layer the registry holds as newest. To get the layer just opened, call it
// right after a successful LocateLayerModel, before anything else can add one.
ComPtr<ILayerModel> CMEPresenter::NewestLiveModel() {
    return layers::LayerModelRegistry::Instance().Newest();
}

// Hands the newest layer to the map presenter's models. model may be null; otherwise it receives a
// reference of its own that the caller must release, or null when there was no layer.
void CMEPresenter::AttachNewestModel(IMapPresenter* mapPresenter, ILayerModel** model,
                                     int32_t mode) {
    if (model != nullptr) {
        *model = nullptr;
    }
    ComPtr<ILayerModel> newest;
    (void)m_models.AttachNewest(mapPresenter, TextOf(m_mapPath), mode, newest);
    if (model != nullptr) {
        *model = newest.Detach();
    }
}

bool CMEPresenter::IsMapBound(ILayerModel* model, bool& boundHere) {
    return layers::PresenterModels::IsBound(model, TextOf(m_mapPath), boundHere);
}

// Detaches the layer that matches key, by name or by path, and lowers the use count of its
// connection if others still use that path. When nothing matches, it returns false and leaves
// *model as it was, so callers must set their pointer to null first. On a match the caller gets a
// reference to release, even if the result is false.
bool CMEPresenter::DestroyLayerModel(IMapPresenter* mapPresenter, ILayerModel** model,
                                     const ExtBSTR& key, int32_t mode, bool compareNames) {
    const auto detached = m_models.Detach(mapPresenter, ModelMatch(key, compareNames),
                                          TextOf(m_mapPath), mode, [&](const std::u16string& path) {
                                              OwnedBstr text = OwnedBstr::Adopt(SysAllocStringLen(
                                                  path.data(), static_cast<UINT>(path.size())));
                                              return UnlocateLayerModel(nullptr, text.Get());
                                          });
    if (!detached) {
        return false;
    }
    // A failed removal from the map models counts only when the model stays located.
    bool result =
        detached->mode == kModeCloseFromMap || !detached->triedMaps || SUCCEEDED(detached->maps);
    // Once the layer is unlocated it is closed, whatever the map models answered, so an earlier
    // failure no longer counts.
    if (detached->unlocated) {
        result = true;
        const std::u16string path = PathOf(detached->model.Get());
        int32_t again = 0;
        // The search runs after the detach, so a hit means that another layer with the same path
        // remains. Lowering the count without that check would take away a use that had never been
        // added for a single layer.
        if (FindModel(ExtBSTR(path.c_str()), again, detached->live, false)) {
            // The connection of that path has one user fewer.
            ConnectionPool* pool = ConnectionPool::Instance();
            DatabaseConnection* connection = pool->Acquire(path);
            connection->AddUse(-1);
            pool->Release(connection);
        }
    }
    if (model != nullptr) {
        *model = ComPtr<ILayerModel>(detached->model).Detach();
    }
    return result;
}

// Shared body of Locate and Unlocate. It puts the located layers into the map model, or takes them
// out, and leaves alone those already bound to a map. A failure for one layer doesn't stop the
// others and isn't reported.
HRESULT CMEPresenter::InsertLocated(IMapModel* mapModel, bool insert) {
    if (mapModel == nullptr) {
        return E_FAIL;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Set before the loop because IsMapBound compares against this path. It also stays as the
        // current map for later calls.
        m_mapPath = ExtBSTR(MapPathOf(mapModel).c_str());
        bool boundHere = false;
        // The loop runs over its own list of counted references, so a change to the presenter's
        // models during an insert or removal can't disturb it or free a layer in use.
        const std::vector<ComPtr<ILayerModel>> located = LocatedModels();
        for (const auto& model : located) {
            if (IsMapBound(model.Get(), boundHere)) {
                continue;
            }
            if (insert) {
                mapModel->InsertLayerModel(model.Get());
            } else {
                mapModel->RemoveLayerModel(model.Get());
            }
        }
        return S_OK;
    });
}

HRESULT CMEPresenter::Locate(IMapModel* mapModel) {
    return InsertLocated(mapModel, true);
}

HRESULT CMEPresenter::Unlocate(IMapModel* mapModel) {
    return InsertLocated(mapModel, false);
}

// Moves the presenter to another folder and opens the layers in it; a null or empty path closes
// the layers instead. Layers of the earlier folder are not closed when one non-empty path replaces
// another.
HRESULT CMEPresenter::put_Path(BSTR newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        BSTR currentText = nullptr;
        CLayerPresenter::get_Path(&currentText);
        const std::u16string current = TakeText(currentText);
        const std::u16string wanted = newVal == nullptr ? u"" : TakeText(SysAllocString(newVal));
        // The comparison ignores letter case, slash direction and one trailing separator:
        // "c:/maps/" equals "C:\Maps" and returns S_FALSE without a new scan.
        if (UpperCased(NormalizedPath(wanted)) == UpperCased(NormalizedPath(current))) {
            return S_FALSE;
        }
        const bool clearing = wanted.empty();
        if (!clearing) {
            const HRESULT hr = CLayerPresenter::put_Path(newVal);
            if (FAILED(hr)) {
                return E_FAIL;
            }
        }
        // When clearing, the old folder is scanned again, so the base class must still hold the
        // old path here; it is emptied only at the very end. For "C:\Maps" the pattern becomes
        // "C:\Maps\MapEdit\*.EDT".
        const std::u16string folder = NormalizedPath(clearing ? current : wanted);
        const ExtBSTR pattern((folder + u"\\" + std::u16string(kLayerFolder) + u"\\*" +
                               std::u16string(kTemporaryExtension))
                                  .c_str());
        // Despite its name, this closes the layer when the path is being cleared. One scan can so
        // serve both directions and visit the same entries.
        auto locate = [&](const std::u16string& path) {
            OwnedBstr text =
                OwnedBstr::Adopt(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
            if (clearing) {
                UnlocateLayerModel(nullptr, text.Get());
            } else {
                LocateLayerModel(nullptr, text.Get());
            }
        };
        ExtBSTR found;
        layers::FileFinder files(pattern, layers::kFindFiles);
        while (files.Next(found)) {
            locate(TextOf(found));
        }
        // A layer folder is opened through what lies inside it. "Roads.EDT" is searched for
        // "Roads.MDB", then for "Roads.INI", and the database wins if both exist. A folder with
        // neither is skipped.
        layers::FileFinder folders(pattern, layers::kFindDirectories);
        while (folders.Next(found)) {
            const std::u16string path = TextOf(found);
            const std::u16string base = path + u"\\" + Stem(path);
            if (IsFile(base + u".MDB")) {
                locate(base + u".MDB");
            } else if (IsFile(base + u".INI")) {
                std::u16string database = ProfileText(base + u".INI", u"Database");
                const std::u16string name = ProfileText(base + u".INI", u"Name");
                // The ";" separates the stored connection from the option that follows. Database
                // "Server=S" and Name "Roads" give "SQL:Server=S;LAYERS=Roads", from which
                // put_ExtraPath opens the one layer "ROADS".
                if (database.empty() || database.back() != u';') {
                    database += u';';
                }
                std::u16string layerString(kServerPrefix);
                layerString += database;
                layerString += kLayersKey;
                layerString += name;
                const OwnedBstr text(layerString);
                put_ExtraPath(nullptr, text.Get(), clearing ? 0 : 1, nullptr);
            }
        }
        if (clearing) {
            // Closes what the scan didn't reach, such as layers opened from other folders. The
            // entry is erased whatever UnlocateLayerModel returns, since a layer that refuses to
            // go would otherwise keep the loop running for ever.
            while (!m_models.Own().empty()) {
                const std::u16string path = PathOf(m_models.Own().front().Get());
                OwnedBstr text = OwnedBstr::Adopt(
                    SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
                UnlocateLayerModel(nullptr, text.Get());
                m_models.Own().erase(m_models.Own().begin());
            }
            OwnedBstr empty = OwnedBstr::Adopt(SysAllocString(u""));
            CLayerPresenter::put_Path(empty.Get());
        }
        return S_OK;
    });
}

// Entry point for opening and closing by layer string. The string is trimmed first, so that the
// prefix test looks at its first real character. pLayerModel may be null; if given, it starts as
// null and receives a reference on success.
HRESULT CMEPresenter::put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                                    ILayerModel** pLayerModel) {
    if (pLayerModel != nullptr) {
        *pLayerModel = nullptr;
    }
    const com::ErrorSource source{IID_IMEPresenter, u"", E_FAIL, &kUntoldReporting};
    return com::Guarded(source, [&]() -> HRESULT {
        std::u16string layerString =
            TrimmedBlanks(bstrExtraPath == nullptr
                              ? std::u16string_view()
                              : std::u16string_view(bstrExtraPath, SysStringLen(bstrExtraPath)));
        // The map path is cut out before the string is used, or it would become part of the
        // layer's path and the connection string. Without the option, m_mapPath keeps its value
        // from an earlier call.
        if (auto mapPath = CutField(layerString, kMapPathKey)) {
            m_mapPath = ExtBSTR(mapPath->c_str());
        }
        ComPtr<ILayerModel> result;
        const HRESULT hr = layerString.compare(0, kServerPrefix.size(), kServerPrefix) == 0
                               ? OpenOrCloseTables(MapPresenter, layerString, lMode, result)
                               : OpenOrCloseFile(MapPresenter, layerString, lMode, result);
        // A layer is handed over even when the result is E_FAIL: a table scan that breaks off may
        // have opened some layers already. result holds the last one it met.
        if (pLayerModel != nullptr && result && hr != E_INVALIDARG) {
            *pLayerModel = result.Detach();
        }
        return hr;
    });
}

// Handles Access files, layer folders and temporary layers. Any mode other than 0 opens and 0
// closes, unlike OpenOrCloseTables, where negative modes close too. Opening a layer this presenter
// already has returns S_OK with no layer in result, and so does closing one it doesn't have.
HRESULT CMEPresenter::OpenOrCloseFile(IMapPresenter* mapPresenter, std::u16string layerString,
                                      LONG mode, ComPtr<ILayerModel>& result) {
    if (layerString.find(kTemporaryMark) == std::u16string::npos) {
        const std::u16string normalized = NormalizedPath(layerString);
        // A layer folder is replaced by the database in it: "C:\Maps\Roads.edt" becomes
        // "C:\Maps\Roads.edt\Roads.MDB". This happens before mode is looked at, so closing a
        // folder whose database is gone also ends in E_INVALIDARG. An ".EDT" that is a file keeps
        // its path.
        if (EndsWithNoCase(normalized, kTemporaryExtension) && !IsFile(layerString)) {
            if (layerString.empty() || layerString.back() != u'\\') {
                layerString += u'\\';
            }
            layerString += Stem(normalized) + u".MDB";
            if (!IsFile(layerString)) {
                const ExtBSTR missing = LoadResourceText(kTextFileMissing);
                kernel::ReportComError(
                    ExtBSTR(
                        (u"MEPresenter::put_ExtraPath - " + TextOf(missing) + layerString).c_str()),
                    IID_IMEPresenter, kLogChannel);
                return E_INVALIDARG;
            }
        }
    }
    // Any spelling of the layer's path names its model.
    const std::optional<size_t> own =
        m_models.Find(layers::PresenterModels::PathMatch(layerString), false);
    if (mode != 0) {
        if (!own) {
            OwnedBstr text = OwnedBstr::Adopt(
                SysAllocStringLen(layerString.data(), static_cast<UINT>(layerString.size())));
            if (FAILED(LocateLayerModel(nullptr, text.Get()))) {
                return E_FAIL;
            }
            // LocateLayerModel returns only a code, so the layer it made is fetched as the newest
            // one. No other layer may be created between the two calls.
            result = NewestLiveModel();
            if (result) {
                for (const auto& mapModel : MapModelsOf(mapPresenter)) {
                    mapModel->InsertLayerModel(result.Get());
                }
                m_models.Own().push_back(result);
            }
        }
    } else if (own) {
        result = m_models.Own().at(*own);
        for (const auto& mapModel : MapModelsOf(mapPresenter)) {
            mapModel->RemoveLayerModel(result.Get());
        }
        const std::u16string path = PathOf(result.Get());
        OwnedBstr text =
            OwnedBstr::Adopt(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
        // The entry is dropped only when the layer was really unlocated. Otherwise it stays in the
        // list, so a later call can find it and close it again.
        if (SUCCEEDED(UnlocateLayerModel(nullptr, text.Get()))) {
            m_models.Own().erase(m_models.Own().begin() + static_cast<ptrdiff_t>(*own));
        }
    }
    return S_OK;
}

// Opens or closes layers kept as tables on a server. layerString must not be empty, because back()
// is called on it at once; the "SQL:" prefix that put_ExtraPath tests for ensures this.
HRESULT CMEPresenter::OpenOrCloseTables(IMapPresenter* mapPresenter, std::u16string layerString,
                                        LONG mode, ComPtr<ILayerModel>& result) {
    if (layerString.back() != u';') {
        layerString += u';';
    }
    std::u16string layers;
    bool anyLayerOption = false;
    if (auto value = CutField(layerString, kLayersKey)) {
        layers = *value;
        anyLayerOption = true;
    }
    // Read after "LAYERS=", so "LAYERNAME=" wins when both are given. Both cuts are made in either
    // case, which leaves only the connection in layerString.
    if (auto value = CutField(layerString, kLayerNameKey)) {
        layers = *value;
        anyLayerOption = true;
    }
    std::u16string imagePart;
    // The image option is taken off the connection but kept in the layer's path.
    // "SQL:DB=X;IMAGEPATH=C:\P;" gives the connection "SQL:DB=X;" and the prefix
    // "SQL:DB=X;IMAGEPATH=C:\P;LAYERNAME=", to which each layer name is added. Everything behind
    // the image option is dropped.
    const size_t imageAt = UpperCased(layerString).find(kImagePathKey);
    if (imageAt != std::u16string::npos) {
        imagePart = FieldAt(UpperCased(layerString), imageAt) + u";";
        layerString.resize(imageAt);
    }
    const std::u16string prefix = layerString + imagePart + std::u16string(kLayerNameKey);

    if (mode <= 0) {
        // A close without names means all own layers on this connection. Their names are collected
        // from their paths first, because closing them while walking the list would shift its
        // positions. Paths ending in "LAYERNAME=A" and "LAYERNAME=B" give "A,B".
        if (layers.empty()) {
            const std::u16string wanted = UpperCased(layerString);
            for (size_t i = 0; i < m_models.Own().size(); ++i) {
                const std::u16string path = PathOf(m_models.Own()[i].Get());
                if (UpperCased(path).find(wanted) == std::u16string::npos) {
                    continue;
                }
                const size_t at = path.find(kLayerNameKey);
                if (at != std::u16string::npos) {
                    layers += path.substr(at + kLayerNameKey.size());
                }
                if (i + 1 < m_models.Own().size()) {
                    layers += u',';
                }
            }
        }
        // Closes one name after another and stops at the first empty one, so a comma at the end of
        // the list does no harm. A name that can't be closed is reported and the loop goes on; the
        // return value is still S_OK.
        for (size_t i = 0;; ++i) {
            const std::u16string name = TrimmedBlanks(CommaField(layers, i));
            if (name.empty()) {
                break;
            }
            // Has to start as null in each round, since DestroyLayerModel leaves it untouched when
            // it finds no layer.
            ILayerModel* closed = nullptr;
            if (!DestroyLayerModel(mapPresenter, &closed, ExtBSTR((prefix + name).c_str()),
                                   static_cast<int32_t>(mode), false)) {
                std::u16string text =
                    u"MEPresenter::put_ExtraPath - DestroyLayerModel failed! - Path: ";
                text += layerString;
                text += kLayerNameKey;
                text += name;
                // The message contains the connection string, so passwords are masked before it
                // reaches the report.
                kernel::ReportComError(ExtBSTR(MaskConnectionPasswords(text).c_str()),
                                       IID_IMEPresenter, kLogChannel);
            }
            if (closed != nullptr) {
                // The smart pointer takes a reference of its own, so the one handed over by
                // DestroyLayerModel is released here. Without that the closed layer would never be
                // freed.
                result = ComPtr<ILayerModel>(closed);
                closed->Release();
            }
        }
        return S_OK;
    }

    ConnectionPool* pool = ConnectionPool::Instance();
    DatabaseConnection* connection = pool->Acquire(layerString);
    std::u16string errorText;
    if (!connection->Connect(layerString, u"", u"", errorText, false)) {
        (void)connection->GetLastError();
        // Every Acquire needs its Release, also when no connection came about.
        pool->Release(connection);
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    {
        // Held during the whole scan, as other layers may share this pooled connection. The block
        // ends before the connection goes back to the pool, so its lock is no longer held by then.
        std::lock_guard lock(connection->UseLock());
        try {
            ComPtr<_Connection> provider = connection->GetConnection(true);
            if (!provider) {
                // Thrown as a COM error so that a missing provider takes the same path as a
                // failing query: report, E_FAIL, then the release of the connection.
                throw _com_error(E_POINTER);
            }
            ComPtr<_Recordset> tables = provider->OpenSchema(adSchemaTables);
            const std::u16string moduleName = TextOf(LoadResourceText(kTextModuleName));
            // The step to the next row stands in the loop header, so each continue below still
            // moves on. Put at the end of the body, it would be skipped and the loop would hang on
            // one row.
            for (; !tables->GetEOF(); tables->MoveNext()) {
                const std::u16string table =
                    UpperCased(TrimmedBlanks(FieldText(tables.Get(), u"TABLE_NAME")));
                if (table.compare(0, kTablePrefix.size(), kTablePrefix) != 0) {
                    continue;
                }
                std::u16string name = table.substr(kTablePrefix.size());
                const size_t suffix = name.find(kIndexSuffix);
                if (suffix == std::u16string::npos) {
                    continue;
                }
                // Turns the table name into the layer name: "mml_roads__idx" was upper-cased to
                // "MML_ROADS__IDX", lost its prefix and now becomes "ROADS". The name is therefore
                // in upper case in the layer's path as well.
                name.erase(suffix, kIndexSuffix.size());
                // The option's value is one layer name when opening: a list of several
                // names (which a close call takes one by one) names no table.
                if (anyLayerOption && UpperCased(TrimmedBlanks(layers)) != name) {
                    continue;
                }
                bool known = false;
                for (const auto& model : m_models.Own()) {
                    std::u16string modelName = NameOf(model.Get());
                    // The module name may be part of a layer's displayed name, so it is taken out
                    // before the comparison. An empty module name is left out, since it would be
                    // found at 0 in any text.
                    if (!moduleName.empty()) {
                        const size_t at = modelName.find(moduleName);
                        if (at != std::u16string::npos) {
                            modelName.erase(at, moduleName.size());
                        }
                    }
                    if (NamesEqual(modelName, name)) {
                        result = model;
                        known = true;
                        bool boundHere = false;
                        // A layer of that name bound to another map doesn't count as open when the
                        // caller asked for it by name, so it is opened again for this map. In a
                        // scan without a name it does count.
                        if (IsMapBound(model.Get(), boundHere) && !boundHere && anyLayerOption) {
                            known = false;
                        }
                        break;
                    }
                }
                const std::u16string key = prefix + name;
                int32_t index = 0;
                // Asked before LocateLayerModel, because afterwards the new layer itself could
                // answer to this key. The search covers the whole process, not just this
                // presenter.
                const bool wasLive = FindModel(ExtBSTR(key.c_str()), index, true, false);
                if (known) {
                    continue;
                }
                OwnedBstr text =
                    OwnedBstr::Adopt(SysAllocStringLen(key.data(), static_cast<UINT>(key.size())));
                const HRESULT located = LocateLayerModel(nullptr, text.Get());
                if (SUCCEEDED(located)) {
                    // Only a layer that shares its path with a live one adds a use here.
                    // DestroyLayerModel takes it back when it closes a layer and finds another
                    // with the same path.
                    if (wasLive) {
                        connection->AddUse(1);
                    }
                    ILayerModel* attached = nullptr;
                    AttachNewestModel(mapPresenter, &attached, static_cast<int32_t>(mode));
                    if (attached != nullptr) {
                        result = ComPtr<ILayerModel>(attached);
                        attached->Release();
                    }
                }
            }
            tables->Close();
        } catch (const _com_error& e) {
            std::u16string description;
            // Fetching the description can throw too, and an exception leaving this handler would
            // skip the release of the connection. An empty description still lets the report go
            // out.
            try {
                description = e.Description();
            } catch (...) {
                description.clear();
            }
            kernel::ReportComError(
                ExtBSTR((TextOf(LoadResourceText(kTextProviderErrorPrefix)) + description).c_str()),
                IID_IMEPresenter, kLogChannel);
            hr = E_FAIL;
        }
    }
    pool->Release(connection);
    return hr;
}

HRESULT CMEPresenter::put_ExtraTemporaryModel(IMapPresenter* MapPresenter, BSTR bstrName,
                                              BSTR bstrVisiblename, LONG lMode,
                                              ILayerModel** pLayerModel) {
    if (pLayerModel != nullptr) {
        *pLayerModel = nullptr;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Builds "__tmp__,name,visible name". The mark keeps the string from being treated as a
        // path in OpenOrCloseFile and makes PrepareNewModel choose a temporary data set.
        const std::u16string layerString = std::u16string(kTemporaryMark) + u"," +
                                           com::BstrText(bstrName) + u"," +
                                           com::BstrText(bstrVisiblename);
        const OwnedBstr text(layerString);
        return put_ExtraPath(MapPresenter, text.Get(), lMode, pLayerModel);
    });
}

// Creates a layer with its folder, database and tables, and opens it if bInsert is set. The path
// "C:\Maps" and the name "Roads" give "C:\Maps\Roads.edt\Roads.mdb". A server string as path puts
// the tables on the server, and only a settings file goes into a local folder. When bInsert is not
// set, ppLayerModel is not written.
HRESULT CMEPresenter::CreateNewMEModel(IMapPresenter* MapPresenter, BSTR bstrName,
                                       BSTR bstrVisiblename, BSTR bstrPath, BOOL bInsert,
                                       ILayerModel** ppLayerModel) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::u16string folder = com::BstrText(bstrPath);
        std::u16string layerString = folder;
        std::u16string plain = layerString;
        if (const size_t at = plain.find(kServerPrefix); at != std::u16string::npos) {
            plain.erase(at, kServerPrefix.size());
        }
        std::u16string name = com::BstrText(bstrName);
        if (name.empty()) {
            name = kNewLayerName;
        }
        std::u16string visible = com::BstrText(bstrVisiblename);
        if (visible.empty()) {
            visible = kNewLayerName;
        }
        // Checked after the default was filled in, so an empty name is accepted as "New" while one
        // made only of blanks is refused.
        if (!IsPlainName(name)) {
            return E_INVALIDARG; // a layer name becomes a folder and file name
        }
        std::unique_ptr<GeoIndexDB> database = CreateGeoIndexDB(layerString);
        const bool server = ProviderKindOf(layerString) != pkJET && !layerString.empty();
        if (server) {
            // A server layer's name is a value of its layer string, ended by ";", and an item
            // of a "LAYERS=" list, ended by ",": a name holding either is refused.
            if (name.find_first_of(u";,") != std::u16string::npos) {
                return E_INVALIDARG;
            }
            // The path was a connection string here, not a folder. Emptying it sends the settings
            // file to the module's folder under the root directory.
            folder.clear();
            layerString += std::u16string(kLayerNameKey) + name;
        }
        // The folders this create makes go again, the innermost first, when it fails: a failed
        // create leaves nothing behind. A folder that holds anything stays.
        std::vector<std::u16string> made;
        const auto removeMade = [&made] {
            for (auto it = made.rbegin(); it != made.rend(); ++it) {
                std::error_code error;
                (void)std::filesystem::remove(Native(NormalizedPath(*it)), error);
            }
        };
        const auto makeFolder = [&made](const std::u16string& path) {
            std::error_code error;
            // Only a folder that isn't there yet is noted, so the clean-up can't remove one that
            // existed before the call. It is noted before the attempt, which also covers an
            // attempt that fails halfway.
            if (!std::filesystem::is_directory(Native(NormalizedPath(path)), error)) {
                made.push_back(path);
            }
            return MakeFolder(path);
        };
        if (folder.empty()) {
            folder = TextOf(ExtPath::GetRootDirectory()) + u"\\" +
                     TextOf(LoadResourceText(kTextModuleName));
            if (!makeFolder(folder)) {
                removeMade();
                return ReportCreateFolderFailure();
            }
        }
        if (folder.back() != u'\\' && folder.back() != u'/') {
            folder += u'\\';
        }
        folder += name + u".edt";
        if (!server) {
            // The path goes in as a quoted value, so that no character of it adds a keyword.
            layerString = JetConnectionString(folder + u"\\" + name + u".mdb");
            database = CreateGeoIndexDB(layerString);
        }
        if (server && !makeFolder(folder)) {
            removeMade();
            return ReportCreateFolderFailure();
        }
        if (!server) {
            // The layer database makes the layer's folder itself.
            std::error_code error;
            if (!std::filesystem::is_directory(Native(NormalizedPath(folder)), error)) {
                made.push_back(folder);
            }
        }
        database->Initialize(layerString, u"", u"");
        const bool created = database->CreateDatabase();
        // The steps stop at the first failure. created is kept apart from ok so that the clean-up
        // deletes only a database made by this call, not an existing one that made CreateDatabase
        // fail.
        const bool ok = created && database->CreateTables() && database->StoreProperties(visible);
        if (!ok) {
            // The text is copied now because the database object, which holds it, is gone before
            // the report is sent.
            const std::u16string text = MaskConnectionPasswords(
                u"MEPresenter::CreateNewMEModel - " + database->ErrorText());
            if (created) {
                database->DeleteDatabase();
            }
            // The object goes before its folder does, since Windows won't remove a folder while a
            // file in it is still held open.
            database.reset();
            removeMade();
            // Reported after the clean-up, whose own calls would clear the thread's error info.
            kernel::ReportComError(ExtBSTR(text.c_str()), IID_IMEPresenter, kLogChannel);
            return E_ABORT;
        }
        database.reset();
        if (server) {
            // The password stays out of the settings file: it comes from the client
            // library's password file when the layer is opened again.
            const std::u16string settings = folder + u"\\" + name + u".INI";
            const std::u16string stored = WithoutPasswords(plain);
            WritePrivateProfileStringW(u"DB", u"Database", stored.c_str(), settings.c_str());
            WritePrivateProfileStringW(u"DB", u"Name", name.c_str(), settings.c_str());
            layerString = std::u16string(kServerPrefix) + plain + std::u16string(kLayersKey) + name;
        } else {
            // The folder is enough to open the layer: OpenOrCloseFile turns "C:\Maps\Roads.edt"
            // into the path of the database inside it.
            layerString = folder;
        }
        if (!bInsert) {
            return S_OK;
        }
        OwnedBstr text = OwnedBstr::Adopt(
            SysAllocStringLen(layerString.data(), static_cast<UINT>(layerString.size())));
        const HRESULT hr = put_ExtraPath(MapPresenter, text.Get(), 1, ppLayerModel);
        return hr;
    });
}

// A layer that another presenter located stays located there after this presenter closed it
// (its presenter and the layer hold each other): the layer goes with its files, so that
// presenter lets it go too. Otherwise it stays alive among the module's layers, and a later
// layer of its name would meet it first.
void CMEPresenter::LetGoAtItsPresenter(ILayerModel* model, const std::u16string& path) {
    ComPtr<ILayerModelManager> manager;
    if (model == nullptr ||
        FAILED(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid())) || !manager) {
        return;
    }
    ComPtr<ILayerPresenter> owner;
    // Nothing is done when this presenter is the owner itself, as DestroyLayerModel has already
    // dealt with its own list. A layer without a presenter is left alone as well.
    if (FAILED(manager->get_LayerPresenter(owner.ReleaseAndGetAddressOf())) || !owner ||
        owner.Get() == static_cast<ILayerPresenter*>(this)) {
        return;
    }
    const OwnedBstr text =
        OwnedBstr::Adopt(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
    owner->UnlocateLayerModel(nullptr, text.Get());
}

// Closes the layer of that name and then deletes its data, its settings file and its folder, in
// that order. The folder comes last because it can only be removed when empty. An unknown name
// gives E_INVALIDARG, and a leftover file or folder is reported with S_FALSE, although the layer
// is gone by then.
HRESULT CMEPresenter::DeleteMEModel(IMapPresenter* MapPresenter, BSTR bstrName) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ILayerModel* closed = nullptr;
        if (!DestroyLayerModel(MapPresenter, &closed, ExtBSTR(bstrName), kModeCloseAnywhere,
                               true)) {
            return E_INVALIDARG;
        }
        // Keeps the layer alive while its path is read and its other presenter lets go of it.
        const ComPtr<ILayerModel> model(closed);
        if (closed != nullptr) {
            closed->Release();
        }
        std::u16string path = PathOf(model.Get());
        LetGoAtItsPresenter(model.Get(), path);
        if (path.find(kTemporaryMark) != std::u16string::npos) {
            return S_OK; // nothing on disk
        }
        // A layer that is itself an ".EDT" file has no database or folder of its own, so removing
        // that file is all there is to do.
        if (EndsWithNoCase(NormalizedPath(path), kTemporaryExtension) && IsFile(path)) {
            std::error_code error;
            if (!std::filesystem::remove(Native(path), error)) {
                return ReportDeleteFailure(kTextDeleteSettingsFailed, path);
            }
            return S_OK;
        }
        const bool server = ProviderKindOf(path) != pkJET;
        std::unique_ptr<GeoIndexDB> database =
            CreateGeoIndexDB(server ? path : JetConnectionString(path));
        database->Initialize(server ? path : JetConnectionString(path), u"", u"");
        if (!database->DeleteDatabase()) {
            return E_FAIL;
        }
        std::vector<std::u16string> settingsFiles;
        if (server) {
            // Where the presenter path holds it, else where CreateNewMEModel wrote it.
            const std::u16string layer = database->LayerName();
            const std::u16string inFolder = TextOf(LoadResourceText(kTextModuleName)) + u"\\" +
                                            layer + u".edt\\" + layer + u".ini";
            BSTR presenterPath = nullptr;
            CLayerPresenter::get_Path(&presenterPath);
            std::u16string base = TakeText(presenterPath);
            if (!base.empty()) {
                settingsFiles.push_back(NormalizedPath(base) + u"\\" + inFolder);
            }
            settingsFiles.push_back(TextOf(ExtPath::GetRootDirectory()) + u"\\" + inFolder);
        } else {
            // The settings file has the database's name: "C:\Maps\Roads.edt\Roads.MDB" leads to
            // "C:\Maps\Roads.edt\Roads.ini". Its folder is then the layer folder to remove.
            const size_t dot = path.rfind(u'.');
            settingsFiles.push_back((dot == std::u16string::npos ? path : path.substr(0, dot)) +
                                    u".ini");
        }
        // The first candidate stands when none of the files exists. Its folder is still needed
        // below, since a layer folder may be there without a settings file.
        std::u16string settings = settingsFiles.front();
        for (const auto& candidate : settingsFiles) {
            if (IsFile(candidate)) {
                settings = candidate;
                break;
            }
        }
        std::error_code error;
        if (IsFile(settings) && !std::filesystem::remove(Native(settings), error)) {
            return ReportDeleteFailure(kTextDeleteSettingsFailed, settings);
        }
        const std::u16string folder = FolderOf(settings);
        // A folder that is already gone is no failure. One that still holds other files can't be
        // removed and is reported.
        if (std::filesystem::is_directory(Native(folder), error) &&
            !std::filesystem::remove(Native(folder), error)) {
            return ReportDeleteFailure(kTextDeleteFolderFailed, folder);
        }
        return S_OK;
    });
}

size_t CMEPresenter::MapBindingCountForTesting() {
    return layers::PresenterModels::BindingCount();
}
