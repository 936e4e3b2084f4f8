#pragma once
// PropertyStore: the base class through which a component object saves and restores its
// settings. The owner writes its settings once, in SaveProperties, with the typed writes
// (WriteLong, WriteString, ...) and reads them in LoadProperties with the typed reads; the
// store sends them to the route the host chose:
//
//   mode 1  the owner's default ini file at InitNew (read only: writes are ignored)
//   mode 2  a storage: one stream named after the section, records with the bare names
//   mode 3  a stream: records named section "." name, ended by an int32 0
//   mode 4  an ini file the host names (IPersistFile): section = the section name
//   mode 5  a property bag: one bag property per value
//
// Stream records (little-endian): the name in the ExtBSTR stream form (int32 byte count of
// the UTF-16 text with its terminator, then those bytes), then for numbers an int32 byte
// count (4, 8 or 1) and the value's bytes, for texts the text's ExtBSTR stream form.
// Ini texts: "%d", "%u", "%.10g", "TRUE"/"FALSE", the text; rectangles and fonts as
// comma-separated fields. Numbers are written and read with "." whatever the locale, and each
// run switches only its own thread to the "C" locale, so other threads keep theirs.
//
// A nested persistable object is saved inside its owner's data through SaveObject and
// LoadObject: in a storage as a sub-storage, otherwise as values named after the object
// ("name.value") through this store's IPropertyBag.
//
// The owner derives from PropertyStore as its first base and implements the virtual
// operations below. PropertyStore counts references (in the one component base, ComObject)
// and answers QueryInterface for its six interfaces (IUnknown and IPersist give
// IPersistStorage); an owner with further interfaces overrides QueryInterface, answers its
// own and passes the rest to PropertyStore's. The
// IPersistPropertyBag::InitNew of the host reaches PropertyBagInitNew, which loads the
// default ini file unless the owner overrides it.
//
// Failures: an empty section name makes the file and stream routes answer S_FALSE with
// nothing touched, as do a missing target folder (file save), a missing sub-stream (storage
// load) and a sub-stream that cannot be created (storage save). Failures raised by the owner's
// SaveProperties and LoadProperties are swallowed; any other failure inside an entry point
// gives E_FAIL. A stream, storage or ini file save whose stream or file refuses a write (a full
// medium, a stream of limited size, a file that cannot be written) answers STG_E_WRITEFAULT
// instead of S_OK, so that the host does not take settings that were not stored for saved. A
// missing property reads as the default. In a stream, a record whose size is negative or runs past
// the end ends the record list; the records before it stay readable; a number record whose size is
// not the width asked for keeps the default.
//
// Threads: a store serves one run at a time on its owner's thread; nothing is locked.

#include "common/bstr/ExtPath.h"
#include "common/settings/IniCache.h"
#include "platform/base/Rect.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Persist.h"
#include "platform/gdi/GdiTypes.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class ComModule;

// A font as the drawing code describes it: the platform's logical font.
using FontDescription = LOGFONTW;

namespace settings::detail {

// IPersistStreamInit and IPersistPropertyBag both declare InitNew(); these two classes give
// each its own overrider so the store can answer them differently.
class PersistStreamInitNew : public IPersistStreamInit {
public:
    HRESULT InitNew() final { return StreamInitNew(); }

protected:
    virtual HRESULT StreamInitNew() = 0;
    ~PersistStreamInitNew() = default;
};

class PersistPropertyBagInitNew : public IPersistPropertyBag {
public:
    HRESULT InitNew() final { return PropertyBagInitNew(); }

protected:
    virtual HRESULT PropertyBagInitNew() = 0;
    ~PersistPropertyBagInitNew() = default;
};

} // namespace settings::detail

class PropertyStore : public ComObject<PropertyStore, IPersistStorage, IPersistFile, IPersistStream,
                                       settings::detail::PersistStreamInitNew,
                                       settings::detail::PersistPropertyBagInitNew, IPropertyBag> {
public:
    // The persistence route of the run in progress.
    enum EMode : int32_t {
        modeNone = 0,
        modeDefaultFile = 1,
        modeStorage = 2,
        modeStream = 3,
        modeFile = 4,
        modePropertyBag = 5,
    };

    PropertyStore(const PropertyStore&) = delete;
    PropertyStore& operator=(const PropertyStore&) = delete;

    // IPersist (every interface): the class identifier given to the constructor.
    HRESULT GetClassID(CLSID* pClassID) override;
    // Always S_OK: the object counts as changed.
    HRESULT IsDirty() override;

    // IPersistStorage
    HRESULT InitNew(IStorage* pStg) override;
    // The InitNew() of IPersistStreamInit and of IPersistPropertyBag, reached through those
    // interfaces.
    using settings::detail::PersistPropertyBagInitNew::InitNew;
    using settings::detail::PersistStreamInitNew::InitNew;
    HRESULT Load(IStorage* pStg) override;
    HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) override;
    HRESULT SaveCompleted(IStorage* pStgNew) override;
    HRESULT HandsOffStorage() override;

    // IPersistFile
    HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) override;
    HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override;
    HRESULT SaveCompleted(LPCOLESTR pszFileName) override;
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override;

    // IPersistStream and IPersistStreamInit
    HRESULT Load(IStream* pStm) override;
    HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // IPersistPropertyBag
    HRESULT Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
    HRESULT Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;

    // IPropertyBag: the values of a nested object, named nested prefix "." name. Reads and
    // writes 32-bit integers, 8-byte reals, texts, booleans (read back as 0 or 1) and bytes;
    // other variant types are left alone.
    HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) override;
    HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

    // Typed reads and writes for SaveProperties and LoadProperties. Outside a run (mode 0)
    // reads give the default and writes do nothing; in mode 1 writes do nothing.
    int32_t ReadInt(const ExtBSTR& name, int32_t defaultValue);
    // As ReadInt; in an ini file a decimal text up to 4294967295 (written by WriteULong) gives
    // the same 32 bits as the stream and bag routes.
    int32_t ReadLong(const ExtBSTR& name, int32_t defaultValue);
    double ReadDouble(const ExtBSTR& name, double defaultValue);
    uint8_t ReadByte(const ExtBSTR& name, uint8_t defaultValue);
    bool ReadBool(const ExtBSTR& name, bool defaultValue);
    // In an ini file the text trimmed of blanks; from a stream, storage or bag the text as it was
    // written. value keeps its text when the property is absent.
    void ReadString(const ExtBSTR& name, ExtBSTR& value);
    void WriteLong(const ExtBSTR& name, int32_t value);
    void WriteULong(const ExtBSTR& name, uint32_t value);
    void WriteDouble(const ExtBSTR& name, double value);
    void WriteByte(const ExtBSTR& name, uint8_t value);
    void WriteBool(const ExtBSTR& name, bool value);
    void WriteString(const ExtBSTR& name, const ExtBSTR& value);

    // "left,top,right,bottom"; reading keeps each edge whose field is missing or not a number.
    void WriteRect(const ExtBSTR& name, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ReadRect(const ExtBSTR& name, RECT& rect);
    // The thirteen numbers and the face name, comma-separated. Reading an empty or missing
    // text gives defaultFont; otherwise each number missing or not a number keeps defaultFont's,
    // and a missing or empty face name gives "Arial" (cut to 31 units).
    void WriteFont(const ExtBSTR& name, const FontDescription& font);
    void ReadFont(const ExtBSTR& name, FontDescription& font, const FontDescription& defaultFont);

    // A nested object saved into (or loaded from) this run's data under name; see above.
    // Failures of the nested object are ignored. Nothing in modes 0 and 1 (save) or 0 (load).
    void SaveObject(const ExtBSTR& name, IUnknown* object);
    virtual void LoadObject(const ExtBSTR& name, IUnknown* object);

    // Storage helpers. E_INVALIDARG for a null storage or an empty name; the open helpers also
    // when no element of that kind has the name (compared exactly).
    static HRESULT CreateSubStream(IStorage* storage, const ExtBSTR& name, IStream** stream);
    static HRESULT OpenSubStream(IStorage* storage, const ExtBSTR& name, IStream** stream);
    static HRESULT CreateSubStorage(IStorage* storage, const ExtBSTR& name, IStorage** child);
    static HRESULT OpenSubStorage(IStorage* storage, const ExtBSTR& name, IStorage** child);

    EMode Mode() const { return m_mode; }
    // The ini file of the run in progress (modes 1 and 4), else the null text.
    ExtBSTR FilePath() const { return m_iniPath; }
    // The stream of a storage or stream run, with a new reference (null outside one).
    ComPtr<IStream> GetStream() const { return m_stream; }
    // The storage of a storage run, with a new reference (null outside one).
    ComPtr<IStorage> GetStorage() const { return m_storage; }
    BOOL SameAsLoad() const { return m_sameAsLoad; }

protected:
    // classId (borrowed, must outlive the store) is what GetClassID reports; null reports
    // GUID_NULL.
    explicit PropertyStore(const CLSID* classId);
    ~PropertyStore() override = default;

    // The owner writes all its settings with the typed writes.
    virtual void SaveProperties() = 0;
    // The owner reads all its settings with the typed reads.
    virtual void LoadProperties() = 0;
    // The ini section, storage stream name and stream record prefix of the owner's settings.
    virtual void GetSectionName(ExtBSTR& name) = 0;
    // The ini file read at InitNew.
    virtual void GetDefaultFilePath(ExtBSTR& path) = 0;

    HRESULT StreamInitNew() override;
    HRESULT PropertyBagInitNew() override;

private:
    struct Record {
        ExtBSTR name;
        uint64_t sizeOffset; // stream position of the record's size field
    };

    const ExtBSTR& SectionName();
    HRESULT RunPersist(EMode mode, const ExtBSTR& iniPath);
    void BuildStreamIndex();
    // Reads the record of name into destination (width bytes); false when none was copied.
    bool ReadRaw(const ExtBSTR& name, void* destination, uint32_t width);
    // The text record of name; false when none was read.
    bool ReadRawString(const ExtBSTR& name, ExtBSTR& text);
    // Seeks to the next record of name in the index; true at its size field.
    bool FindRecord(const ExtBSTR& name);
    // Starts the record of name: its name and, for numbers, its size. False outside modes 2
    // and 3 or when the stream refuses.
    bool WriteRaw(const ExtBSTR& name, uint32_t size, bool isString);
    // Notes a failed write of the current save; returns written.
    bool NoteWrite(bool written);
    void WriteNumberRecord(const ExtBSTR& name, const uint8_t* bytes, uint32_t size);
    void WriteIni(const ExtBSTR& name, const ExtBSTR& text);
    void WriteBag(const ExtBSTR& name, VARIANT& value);
    // The record name of modes 2 and 3.
    ExtBSTR RecordName(const ExtBSTR& name);
    // The bag property name into value, converted to value's type; false when it cannot be read.
    bool ReadBag(const ExtBSTR& name, VARIANT& value);
    // Upholds the run's state (mode, ini path, holders, index) until it ends.
    class Run;

    const CLSID* m_classId;
    EMode m_mode = modeNone;
    ExtBSTR m_section;
    ComPtr<IStream> m_stream;
    ComPtr<IStorage> m_storage;
    BOOL m_sameAsLoad = FALSE;
    int32_t m_lastHit = 0;
    std::vector<Record> m_records;
    // Where the indexed record list ends: after its end mark, or where a damaged record starts;
    // unknown when the stream cannot say where it stands.
    std::optional<uint64_t> m_recordsEnd;
    // A write to the stream of the current save failed; the save then reports it.
    bool m_bWriteFailed = false;
    ExtBSTR m_iniPath;
    IniCache m_iniCache;
    ExtBSTR m_nestedPrefix;
    ComPtr<IPropertyBag> m_bag;
};
