/*
 * Runs the common life cycle of a map data file: opening, creating, accessing and closing its
 * sections through a list of registered section readers. Derived classes supply the section
 * numbers, the version ranges and any sections of their own through virtual methods. Opening loads
 * the common meta information and checks versions, then gives each section found to a reader, then
 * finalises the readers; creating sizes the whole file first and then builds the sections in the
 * same spirit. The first error ends an open or create and is returned.
 */
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"

#include <climits>

namespace {

constexpr const char* kChannel = "GeoAccess";

void LogVersionViolation(const char* name, const char* relation, const char* bound, int32_t value,
                         int32_t limit, const WideString& path) {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t limitMajor = 0;
    int32_t limitMinor = 0;
    int32_t limitBuild = 0;
    CDataAccessBase::SplitVersion(value, major, minor, build);
    CDataAccessBase::SplitVersion(limit, limitMajor, limitMinor, limitBuild);
    // A named object, so that the converted text outlives the log call that uses its pointer.
    const Utf8String narrow(path);
    LogFormat(kChannel, loglevel::Error, "%s (%d,%d,%d) is %s than %s %s (%d,%d,%d) in File %s\n",
              name, major, minor, build, relation, bound, name, limitMajor, limitMinor, limitBuild,
              narrow.CStr());
}

} // namespace

CDataAccessBase::CDataAccessBase(FileCache* cache, bool readOnly)
    : m_pCache(cache), m_frame(readOnly, cache), m_commonMeta(readOnly, cache, -1),
      m_bReadOnly(readOnly) {}

// Closes just the frame. Readers belong to the derived class and are already destroyed at this
// point, so Close, which would call them, has to run in the derived destructor.
CDataAccessBase::~CDataAccessBase() {
    m_frame.Close();
}

// Unpacks major * 65536 + minor * 256 + build. For example 0x3FFFF (262143) gives 3, then 65535 /
// 256 = 255, then 255.
void CDataAccessBase::SplitVersion(int32_t value, int32_t& major, int32_t& minor, int32_t& build) {
    major = value / 65536;
    minor = (value % 65536) / 256;
    build = value % 256;
}

int32_t CDataAccessBase::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    // Adds to the value already there, while a reader such as the region attribute one assigns its
    // entry; a fresh SectionSizes avoids counting the header twice.
    sizes.size[readerkind::FrameHeader] += m_frame.GetHeaderSize();
    if (m_commonMeta.GetSizes(sizes) != 0) {
        return geoerr::NoSectionSizes;
    }
    for (SectionReader* reader : m_readers) {
        const int32_t result = reader->GetSizes(sizes, params);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int32_t CDataAccessBase::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    for (SectionReader* reader : m_readers) {
        const int32_t result = reader->GetParams(sizes, params);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int32_t CDataAccessBase::GetUsedSizes(SectionSizes& sizes) {
    for (SectionReader* reader : m_readers) {
        const int32_t result = reader->GetUsedSizes(sizes);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// An empty range: each value is either below 0 or above -1, so a derived class that does not
// override this accepts no file whose versions are checked.
void CDataAccessBase::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    maximum = -1;
}

void CDataAccessBase::GetGeoDbVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    maximum = 0xFFFF;
}

int32_t CDataAccessBase::GetSectionId(int32_t /*kind*/) const {
    // With -1 for each kind the loops below skip them all, so a derived class without an override
    // gets no sections for its readers.
    return -1;
}

// Both bounds are inclusive. The four tests run without an early return so that each violated
// limit gets its own log line.
int32_t CDataAccessBase::CheckVersions(int32_t useCaseVersion, int32_t geoDbVersion) {
    int32_t useCaseMin = 0;
    int32_t useCaseMax = 0;
    int32_t geoDbMin = 0;
    int32_t geoDbMax = 0;
    GetUseCaseVersionRange(useCaseMin, useCaseMax);
    GetGeoDbVersionRange(geoDbMin, geoDbMax);
    int32_t result = 0;
    if (useCaseVersion < useCaseMin) {
        LogVersionViolation("UseCaseVersion", "smaller", "minimum", useCaseVersion, useCaseMin,
                            m_path);
        result = geoerr::VersionMismatch;
    }
    if (useCaseVersion > useCaseMax) {
        LogVersionViolation("UseCaseVersion", "larger", "maximum", useCaseVersion, useCaseMax,
                            m_path);
        result = geoerr::VersionMismatch;
    }
    if (geoDbVersion < geoDbMin) {
        LogVersionViolation("GeoDbVersion", "smaller", "minimum", geoDbVersion, geoDbMin, m_path);
        result = geoerr::VersionMismatch;
    }
    if (geoDbVersion > geoDbMax) {
        LogVersionViolation("GeoDbVersion", "larger", "maximum", geoDbVersion, geoDbMax, m_path);
        result = geoerr::VersionMismatch;
    }
    return result;
}

// The first reader that answers anything but SectionNotUsed decides, whether with 0 or an error,
// and later readers are not asked. If no reader takes the section, SectionNotUsed itself is
// returned, and the callers treat it as a failure.
int32_t CDataAccessBase::OfferSection(int32_t kind, int32_t begin, int32_t end) {
    int32_t result = geoerr::SectionNotUsed;
    for (SectionReader* reader : m_readers) {
        result = reader->AssignSection(kind, m_nFileId, begin, end);
        if (result != geoerr::SectionNotUsed) {
            break;
        }
    }
    return result;
}

int32_t CDataAccessBase::InternInitialize() {
    int32_t start = 0;
    int32_t end = 0;
    if (m_frame.GetImpl() != nullptr) {
        start = m_frame.GetSectionOffset(kCommonMetaSection);
        end = m_frame.GetSectionEnd(kCommonMetaSection);
    }
    // A file without this section skips the check here and goes on; CDataAccess then relies on its
    // own meta information for the versions.
    if (start != -1 && end != -1) {
        int32_t result =
            m_commonMeta.SetMemory(CommonMetaInfo::kSectionKind, m_nFileId, start, end);
        if (result != 0) {
            LogText(kChannel, loglevel::Error,
                    "CDataAccessBase::InternInitialize(): CommonMetaInfo::SetMemory() failed");
            return result;
        }
        result = m_commonMeta.Initialize();
        if (result != 0) {
            LogText(kChannel, loglevel::Error,
                    "CDataAccessBase::InternInitialize(): CommonMetaInfo::Initialize() failed");
            return result;
        }
        // Done before any section is handed out, so a file with unsupported versions is refused
        // before its readers parse anything.
        result = CheckVersions(m_commonMeta.GetUseCaseVersion(), m_commonMeta.GetGeoDbVersion());
        if (result != 0) {
            return result;
        }
    }
    for (int32_t kind = 0; kind < readerkind::kCount; ++kind) {
        const int32_t id = GetSectionId(kind);
        if (id == -1) {
            continue;
        }
        const int32_t sectionStart = m_frame.GetSectionOffset(id);
        const int32_t sectionEnd = m_frame.GetSectionEnd(id);
        // Missing and empty sections are not offered. Their reader finds out in Finalize, where an
        // optional one turns the missing memory into success and a required one reports it.
        if (sectionStart < 0 || sectionStart >= sectionEnd) {
            continue;
        }
        const int32_t result = OfferSection(kind, sectionStart, sectionEnd);
        if (result != 0) {
            return result;
        }
    }
    // Needs a loop of its own: one reader can take several sections, as the tile reader does with
    // table and data, and must have them all before it is finalised.
    for (SectionReader* reader : m_readers) {
        const int32_t result = reader->Finalize();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int32_t CDataAccessBase::Uninitialize() {
    // All readers and the common meta information are reset before the first one is released.
    // Results are ignored so that one failure does not keep the rest from being released.
    for (SectionReader* reader : m_readers) {
        reader->Reset();
    }
    m_commonMeta.Reset();
    for (SectionReader* reader : m_readers) {
        reader->Release();
    }
    return 0;
}

int32_t CDataAccessBase::Open(const WideString& path) {
    // Stored before anything can fail, because the version log lines and the derived
    // InternInitialize read the path from here.
    m_path = path;
    const int32_t result = m_frame.Open(path);
    if (result != 0) {
        return result;
    }
    m_nFileId = m_frame.GetFileId();
    // Virtual, so the derived part of the initialisation runs too. An error leaves the frame open
    // until Close or the destructor.
    return InternInitialize();
}

int32_t CDataAccessBase::Close() {
    // Sections are let go before the frame that holds them. The derived destructors call this as
    // well, so it also runs on objects that were never opened or are already closed.
    Uninitialize();
    m_frame.Close();
    m_nFileId = -1;
    return 0;
}

int32_t CDataAccessBase::Access() {
    for (SectionReader* reader : m_readers) {
        const int32_t result = reader->Access();
        // Stops at the first failure; the readers before it stay accessed.
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int32_t CDataAccessBase::Unaccess() {
    for (SectionReader* reader : m_readers) {
        const int32_t result = reader->Unaccess();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int32_t CDataAccessBase::Commit() {
    return m_frame.Commit();
}

int32_t CDataAccessBase::Create(const WideString& path, const SCreateParams& params,
                                const int32_t commonValues[8]) {
    m_path = path;
    if (m_nFrameVersion != 4) {
        m_frame.SetVersion(m_nFrameVersion);
    }
    SectionSizes sizes;
    // Virtual, so sizes that a derived class adds, such as the meta information of CDataAccess,
    // are in the total.
    int32_t result = GetSizes(sizes, params);
    if (result != 0) {
        return result;
    }
    // Summed in 64 bits because the frame takes a 32-bit size: two sections of 1,500,000,000 bytes
    // give 3,000,000,000, which is above the limit of 2,147,483,647 and is refused instead of
    // wrapping. Negative sizes count as 0.
    int64_t total = 0;
    for (int32_t size : sizes.size) {
        total += size > 0 ? size : 0;
    }
    if (total > INT32_MAX) {
        return geoerr::NoSectionSizes;
    }
    result = m_frame.Create(path, static_cast<int32_t>(total));
    if (result != 0) {
        return result;
    }
    m_nFileId = m_frame.GetFileId();
    for (int32_t kind = 0; kind < readerkind::kCount; ++kind) {
        const int32_t id = GetSectionId(kind);
        // Kinds without a section number, such as the frame header, are part of the total but get
        // no section here.
        if (sizes.size[kind] <= 0 || id == -1) {
            continue;
        }
        if (m_bReadOnly) {
            return geoerr::CannotModify;
        }
        result = m_frame.CreateSection(id, sizes.size[kind]);
        if (result != 0) {
            return result;
        }
        // Offset and end are known once the section has been created, so the offer has to follow
        // it.
        result = OfferSection(kind, m_frame.GetSectionOffset(id), m_frame.GetSectionEnd(id));
        if (result != 0) {
            return result;
        }
    }
    result = CreateOwnSections(sizes);
    if (result != 0) {
        return result;
    }
    // Runs after the last section was offered, for the same reason as Finalize at open.
    for (SectionReader* reader : m_readers) {
        result = reader->InitNew(params);
        if (result != 0) {
            return result;
        }
    }
    if (sizes.size[readerkind::CommonMetaInfo] > 0) {
        if (m_bReadOnly) {
            return geoerr::CannotModify;
        }
        result = m_frame.CreateSection(kCommonMetaSection, sizes.size[readerkind::CommonMetaInfo]);
        if (result != 0) {
            return result;
        }
        result = m_commonMeta.SetMemory(CommonMetaInfo::kSectionKind, m_nFileId,
                                        m_frame.GetSectionOffset(kCommonMetaSection),
                                        m_frame.GetSectionEnd(kCommonMetaSection));
        if (result != 0) {
            return result;
        }
        // The common meta information comes last, so an error in any reader returns before this
        // record is written.
        return m_commonMeta.Create(commonValues);
    }
    return 0;
}
