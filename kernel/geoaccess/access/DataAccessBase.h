#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The common base of the data access objects of section container files (".lv1", ".gcx"):
// it opens the file as a FileFrame, reads the common meta information (section 17) and checks
// the file's use-case and GeoDb versions against the ranges the concrete class accepts, then
// offers each section to the section readers that the concrete class registered, in their
// order. It also creates new files section by section.
//
// Versions are int32 triples: major = value / 65536, minor = (value % 65536) / 256, build =
// value % 256.
//
// Results: 0; geoerr::VersionMismatch a version outside its range (one log line per violated
// bound); geoerr::CannotModify the frame is not writable; geoerr::NoSectionSizes the frame or the
// common meta information cannot size a new file; geoerr::SectionNotUsed a section that no reader
// serves; codes of the frame, the common meta information and the readers unchanged. A failed Open
// leaves the frame open; Close or the destructor closes it.
//
// Ownership: the cache is borrowed and must outlive the object; the readers are members of
// the concrete class, which registers them (the base keeps borrowed pointers). No lock: one
// thread at a time; Access/Unaccess bracket every reading of tiles and records.

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/CommonMetaInfo.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <cstdint>
#include <vector>

class FileCache;

class CDataAccessBase {
public:
    static constexpr int32_t kCommonMetaSection = 17;

    CDataAccessBase(FileCache* cache, bool readOnly);
    virtual ~CDataAccessBase();
    CDataAccessBase(const CDataAccessBase&) = delete;
    CDataAccessBase& operator=(const CDataAccessBase&) = delete;

    // Sizes of a new file (frame header, common meta information, then every reader).
    virtual int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params);
    virtual int32_t GetParams(const SectionSizes& sizes, SCreateParams& params);
    virtual int32_t GetUsedSizes(SectionSizes& sizes);
    virtual int32_t CheckVersions(int32_t useCaseVersion, int32_t geoDbVersion);
    virtual void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const;
    virtual void GetGeoDbVersionRange(int32_t& minimum, int32_t& maximum) const;
    virtual int32_t InternInitialize();
    virtual int32_t Uninitialize();
    // The file's section id of a reader kind; -1 for none.
    virtual int32_t GetSectionId(int32_t kind) const;

    int32_t Open(const WideString& path);
    int32_t Close();
    int32_t Access();
    int32_t Unaccess();
    // A new file at path: sizes from the readers, sections created and offered to them, then
    // InitNew on every reader and the common meta information from the eight values.
    virtual int32_t Create(const WideString& path, const SCreateParams& params,
                           const int32_t commonValues[8]);
    // Writes the frame and fits the file to its sections (new files).
    int32_t Commit();

    int32_t GetFileId() const { return m_nFileId; }
    FileCache* Cache() const { return m_pCache; }
    const FileFrame& Frame() const { return m_frame; }
    FileFrame& Frame() { return m_frame; }
    const CommonMetaInfo& GetCommonMetaInfo() const { return m_commonMeta; }
    const WideString& Path() const { return m_path; }
    void SetFrameVersion(int32_t version) { m_nFrameVersion = version; }

    static void SplitVersion(int32_t value, int32_t& major, int32_t& minor, int32_t& build);

protected:
    void RegisterReader(SectionReader* reader) { m_readers.push_back(reader); }
    // Offers a section to the readers in order: the first answer other than geoerr::SectionNotUsed.
    int32_t OfferSection(int32_t kind, int32_t begin, int32_t end);
    bool ReadOnly() const { return m_bReadOnly; }
    // Sections of a new file that the concrete class fills itself (after the readers'
    // sections, before InitNew).
    virtual int32_t CreateOwnSections(const SectionSizes& /*sizes*/) { return 0; }

private:
    FileCache* m_pCache; // borrowed
    int32_t m_nFileId = -1;
    FileFrame m_frame;
    CommonMetaInfo m_commonMeta;
    std::vector<SectionReader*> m_readers; // borrowed; members of the concrete class
    int32_t m_nFrameVersion = 4;
    bool m_bReadOnly;
    WideString m_path;
};
