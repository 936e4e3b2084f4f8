/*
 * Collects hits by walking folders and reading the heads of ".kx" archives, then hands them out
 * sorted. Locate checks the settings, normalises the folder and starts WalkFolder, which lists one
 * folder, reads the archive beside it through WalkArchive and, if asked, goes on to the
 * sub-folders. Without the recursive mark, Locate also builds the folder list with HoldsMatch and
 * ArchiveHoldsMatch. List and ArchiveMembers do the reading for these steps and note the first
 * failure in shared members, so the walk goes on past an unreadable place. The setters must run
 * before Locate, and hits stay in the object from one call to the next.
 */
#include "kernel/geoaccess/access/DataLocator.h"

#include "common/log/LogClient.h"
#include "common/os/PlatformWrappers.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/cache/KxFileRO.h"
#include "platform/base/Environment.h"
#include "platform/fs/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr const char* kLogChannel = "renderlib";

std::u16string Units(const WideString& text) {
    return std::u16string(text.CStr(), static_cast<size_t>(text.Length()));
}

// The text is passed as a bare pointer, so a name with a zero unit inside would end there; Units
// passes the length and keeps such a name whole.
WideString Wide(const std::u16string& text) {
    return WideString(text.c_str());
}

bool IsDots(const std::u16string& name) {
    return name == u"." || name == u"..";
}

// Whether the last three units, upper-cased, are ".KX".
bool IsArchiveName(const std::u16string& name) {
    // Without this check, size() - 3 would wrap for a shorter name and substr would throw.
    if (name.size() < 3) {
        return false;
    }
    const std::u16string tail = name.substr(name.size() - 3);
    return tail[0] == u'.' && (tail[1] == u'k' || tail[1] == u'K') &&
           (tail[2] == u'x' || tail[2] == u'X');
}

// Cuts at the last dot, so "ab.c.gcd" gives "ab.c". IsAccepted cuts at the first dot instead and
// sees the data set "ab" in the same name.
std::u16string BaseName(const std::u16string& name) {
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

} // namespace

void CDataLocator::List(const std::u16string& pattern, std::vector<FileEntry>& entries) {
    // Only the first failure of a Locate is kept; later ones leave the text and path as they are.
    if (!ListFiles(Wide(pattern), entries) && m_failure.empty()) {
        m_failure = ListingFailure(Wide(pattern));
        m_failedPath = Wide(pattern.substr(0, pattern.find_last_of(u"/\\")));
    }
}

std::vector<std::u16string> CDataLocator::ArchiveMembers(const std::u16string& path) {
    std::vector<std::u16string> names;
    platform::base::StdioFile file = OpenFile(Wide(path), WideString(u"rb"));
    if (file == nullptr) {
        // errno is saved at once, before the string building below can change it.
        const int error = errno;
        // A missing archive is the normal case, since WalkArchive tries one for each folder it
        // walks; other errors count as failures.
        if (error != ENOENT && error != ENOTDIR && m_failure.empty()) {
            m_failure =
                Utf8String(Wide(path)).CStr() + std::string(": cannot be opened: ") +
                (error == EMFILE || error == ENFILE ? std::string("too many open files")
                                                    : platform::base::SystemErrorText(error));
            m_failedPath = Wide(path);
        }
        return names;
    }
    std::vector<uint8_t> head(KxFile::kHeadSize);
    const size_t read = std::fread(head.data(), 1, head.size(), file.get());
    // The head is in memory now, so the file is closed before the names are read and no descriptor
    // stays open during the rest of the walk.
    file.reset();
    if (read != head.size()) {
        return names; // a short head: no archive
    }
    const KxFileRO archive(head.data());
    uint16_t count = 0;
    archive.GetCount(count);
    // A member whose name cannot be read is left out and the others are still returned. The
    // counter has the width of count, and even at 65535 the loop ends before it could wrap.
    for (uint16_t i = 0; i < count; ++i) {
        WideString name;
        if (archive.GetName(i, name) == 0) {
            names.push_back(Units(name));
        }
    }
    return names;
}

// Changes the pattern alone, as the three setters below do. Companions set earlier by SetupGcd or
// SetupRtg stay and still count when Locate checks the settings.
void CDataLocator::SetSearchPattern(const WideString& pattern) {
    m_pattern = Units(pattern);
}

void CDataLocator::SetPatternLv() {
    m_pattern = u"*.lv?";
}

void CDataLocator::SetPatternBdg() {
    m_pattern = u"*.bdg";
}

void CDataLocator::SetPatternBdb() {
    m_pattern = u"*.bdb";
}

// Setting companions does not switch their check on: Locate refuses until RequireCompanions or
// SetFolderMode(true) has been called as well.
void CDataLocator::SetupGcd(bool single) {
    m_pattern = u"*.gcd";
    m_companions = single ? std::vector<std::u16string>{u".lv1"}
                          : std::vector<std::u16string>{u".lv1", u".blk"};
}

void CDataLocator::SetupRtg(bool withLv1) {
    m_pattern = u"*.rtg";
    if (withLv1) {
        m_companions = {u".lv1"};
    }
}

// No method takes the recursive mark back, so a locator that has it keeps it.
void CDataLocator::SetRecursive(bool onlyBelowHits) {
    m_bRecursive = true;
    m_bOnlyBelowHits = onlyBelowHits;
}

// Replaces the earlier list. Names are taken as written, blanks included, and an empty text still
// gives one entry, the empty name.
void CDataLocator::SetNameFilter(const WideString& names, bool excludeMode) {
    m_bExcludeMode = excludeMode;
    m_filter.clear();
    const std::u16string text = Units(names);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(u',', start);
        // For the last name comma is npos, so the length is larger than the rest of the text and
        // substr stops at its end: "a,b" gives "a" and then "b".
        m_filter.push_back(text.substr(start, comma - start));
        if (comma == std::u16string::npos) {
            break;
        }
        start = comma + 1;
    }
}

// With the list {"ab"}, "ab.c.gcd" has the data set "ab" and is listed: kept when excludeMode is
// false, dropped when it is true. The initial state, an empty list in exclude mode, accepts every
// name.
bool CDataLocator::IsAccepted(const std::u16string& name) const {
    const std::u16string dataSet = name.substr(0, name.find(u'.'));
    const bool listed = std::find(m_filter.begin(), m_filter.end(), dataSet) != m_filter.end();
    return listed != m_bExcludeMode;
}

bool CDataLocator::Matches(const std::u16string& name) const {
    return WildcardMatch(Wide(m_pattern), Wide(name));
}

// The search covers hits of earlier Locate calls too, and a file found both in a folder and in its
// archive gives the same text and is kept once.
void CDataLocator::AddHit(const std::u16string& hit) {
    if (std::find(m_hits.begin(), m_hits.end(), hit) == m_hits.end()) {
        m_hits.push_back(hit);
    }
}

bool CDataLocator::Locate(const WideString& folder, std::vector<WideString>& out) {
    // Reset before the settings are checked, so a refusal leaves IsLocated false and Failure
    // empty, while a read failure leaves IsLocated true and Failure filled.
    m_bLocated = false;
    m_failure.clear();
    m_failedPath = WideString();
    if ((m_bFolderMode && (!m_bRecursive || m_bCompanions)) || m_pattern.empty() ||
        (!m_companions.empty() && !m_bFolderMode && !m_bCompanions)) {
        return false;
    }
    std::u16string root = Units(folder);
    // Hits are compared as text, so one spelling is needed: "D\x" and "D/x" both become "D/x/". An
    // empty folder stays empty and gets no slash, which would turn it into the root.
    std::replace(root.begin(), root.end(), u'\\', u'/');
    if (!root.empty() && root.back() != u'/') {
        root += u'/';
    }
    // The set must be empty at the start, or a second Locate on the same folder would return from
    // WalkFolder at once.
    m_walked.clear();
    WalkFolder(root);
    m_walked.clear();
    // A recursive call skips this block and leaves the folder list of an earlier call in place.
    if (!m_bRecursive) {
        m_folders.clear();
        std::vector<FileEntry> entries;
        List(root + u"*", entries);
        for (const FileEntry& entry : entries) {
            const std::u16string name = Units(entry.name);
            LogFormat(kLogChannel, loglevel::Always, "CDataLocator::Locate file found: %s",
                      Utf8String(entry.name).CStr());
            if (IsDots(name)) {
                continue;
            }
            std::u16string found;
            if (entry.directory != 0) {
                // Looks into the sub-folder and one level below it: "D/a/b/x.gcd" puts "D/a/" on
                // the list, a match deeper down does not.
                if (HoldsMatch(root + name + u"/", true)) {
                    found = root + name + u"/";
                }
            } else if (IsArchiveName(name) && ArchiveHoldsMatch(root + name)) {
                found = root + name.substr(0, name.size() - 3) + u"/";
            }
            // A folder and its archive of the same name are one folder to search.
            if (!found.empty() &&
                std::find(m_folders.begin(), m_folders.end(), Wide(found)) == m_folders.end()) {
                m_folders.push_back(Wide(found));
            }
        }
    }
    m_bLocated = true;
    std::sort(m_hits.begin(), m_hits.end());
    m_hits.erase(std::unique(m_hits.begin(), m_hits.end()), m_hits.end());
    out.clear();
    for (const std::u16string& hit : m_hits) {
        out.push_back(Wide(hit));
    }
    // Checked after out is filled, so the caller gets the hits even when the result is false.
    if (!m_failure.empty()) {
        LogFormat(kLogChannel, loglevel::Error, "%s", m_failure.c_str());
        return false;
    }
    return true;
}

// Goes by the pattern alone, like HoldsMatch: companions and the name filter play no part in the
// folder list.
bool CDataLocator::ArchiveHoldsMatch(const std::u16string& archivePath) {
    for (const std::u16string& member : ArchiveMembers(archivePath)) {
        if (Matches(member)) {
            return true;
        }
    }
    return false;
}

bool CDataLocator::HoldsMatch(const std::u16string& folder, bool lookBelow) {
    std::vector<FileEntry> entries;
    List(folder + m_pattern, entries);
    for (const FileEntry& entry : entries) {
        if (entry.directory == 0 && Matches(Units(entry.name))) {
            return true;
        }
    }
    if (!lookBelow) {
        return false;
    }
    List(folder + u"*", entries);
    for (const FileEntry& entry : entries) {
        const std::u16string name = Units(entry.name);
        if (IsDots(name)) {
            continue;
        }
        // The inner call passes false, which limits the recursion to one further level.
        if (entry.directory != 0 ? HoldsMatch(folder + name + u"/", false)
                                 : IsArchiveName(name) && ArchiveHoldsMatch(folder + name)) {
            return true;
        }
    }
    return false;
}

// The folder must be empty or end in "/", since names are appended to it directly.
void CDataLocator::WalkFolder(const std::u16string& folder) {
    // A folder link can lead back up the tree: walking it again would never end (two such
    // links double the walk at every level), so each real folder is walked once. An archive
    // taken as a folder has no real folder and is walked where it stands.
    std::error_code error;
    const std::filesystem::path real =
        std::filesystem::canonical(platform::fs::NativePath(folder), error);
    if (!error && !m_walked.insert(real.string()).second) {
        return;
    }
    std::vector<FileEntry> entries;
    List(folder + m_pattern, entries);
    // Taken before names are matched or filtered and before entries is reused. A folder whose only
    // "ab.gcd" lacks a companion therefore still has its sub-folders walked under onlyBelowHits.
    const bool listedAny = !entries.empty();
    const bool checkCompanions = m_bFolderMode || m_bCompanions;
    for (const FileEntry& entry : entries) {
        const std::u16string name = Units(entry.name);
        if (entry.directory != 0 || !Matches(name)) {
            continue;
        }
        std::u16string hit = name;
        if (checkCompanions) {
            hit = BaseName(name);
            // With the companions ".lv1" and ".blk", "D/ab.gcd" needs "D/ab.lv1" and "D/ab.blk",
            // and the hit is "D/ab". An empty companion list is complete.
            const bool complete = std::all_of(m_companions.begin(), m_companions.end(),
                                              [&](const std::u16string& extension) {
                                                  std::u16string companion = folder;
                                                  companion += hit;
                                                  companion += extension;
                                                  return FileExists(Wide(companion));
                                              });
            if (!complete) {
                continue;
            }
        }
        if (!IsAccepted(name)) {
            continue;
        }
        if (m_bFolderMode) {
            AddHit(folder);
            // One accepted file is enough to report the folder.
            break;
        }
        AddHit(folder + hit);
    }
    // Comes before the recursion check, so a plain search of "D/" reads "D.kx" too.
    WalkArchive(folder);
    if (!m_bRecursive || (m_bOnlyBelowHits && !listedAny)) {
        return;
    }
    // Lists again with "*", because the search pattern would not show the sub-folders.
    List(folder + u"*", entries);
    for (const FileEntry& entry : entries) {
        const std::u16string name = Units(entry.name);
        if (IsDots(name)) {
            continue;
        }
        if (entry.directory != 0) {
            WalkFolder(folder + name + u"/");
        } else if (IsArchiveName(name)) {
            // "D/x.kx" is walked as "D/x/", and WalkArchive turns that back into the archive path.
            // If a real folder "D/x" exists as well, m_walked stops the second walk.
            WalkFolder(folder + name.substr(0, name.size() - 3) + u"/");
        }
    }
}

void CDataLocator::WalkArchive(const std::u16string& folder) {
    // An empty folder or "/" has no name from which an archive path could be made.
    if (folder.size() < 2) {
        return;
    }
    const std::vector<std::u16string> members =
        ArchiveMembers(folder.substr(0, folder.size() - 1) + u".kx");
    for (const std::u16string& member : members) {
        if (!Matches(member)) {
            continue;
        }
        std::u16string hit = member;
        if (m_bCompanions) {
            hit = BaseName(member);
            // Companions are sought among the members of the same archive, not on disk.
            const bool complete = std::all_of(
                m_companions.begin(), m_companions.end(), [&](const std::u16string& extension) {
                    return std::find(members.begin(), members.end(), hit + extension) !=
                           members.end();
                });
            if (!complete) {
                continue;
            }
        }
        if (IsAccepted(member)) {
            // In folder mode a hit is reported by its folder, whether it was found in the
            // folder or in the archive standing for it: the result is a list of folders.
            AddHit(m_bFolderMode ? folder : folder + hit);
        }
    }
}

bool IsFerryFileName(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    // The size is tested first, which keeps the fixed indices in range. "D/F_abc.LV1" passes:
    // units 2 to 4 and the last one may be anything. Only A to Z are lowered, so the result does
    // not depend on a locale.
    return name.size() == 9 && lower(name[0]) == u'f' && name[1] == u'_' && name[5] == u'.' &&
           lower(name[6]) == u'l' && lower(name[7]) == u'v';
}
