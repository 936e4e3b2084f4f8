#pragma once
// Finds the map data files of one kind below a folder: ".lv1" map data, ".gcd" geocoding data
// sets, ".rtg" routing data or building data ("*.bdg", "*.bdb"). It searches the folder,
// optionally its sub-folders, and the ".kx" archives that stand for folders (an archive
// "D/x.kx" is searched as the folder "D/x/"); it can require companion files beside each hit
// (a hit is then named by the folder and its base name, without extension), filter hits by
// data set name (the name up to its first "."), and report the folders of hits instead.
//
// Paths use "/" as separator. Hits accumulate over the calls of Locate on one locator; each
// call hands out all of them, sorted by code unit and without duplicates. Names are matched
// case-sensitively, also where the platform's own listing is not.
//
// Locate refuses (false, output untouched) folder mode without the recursive mark or with
// companions, an empty pattern, and companion extensions without folder mode or companions.
// Missing folders and archives contribute nothing; one that is there but cannot be listed or
// opened (no descriptor left, no right to read it) fails the Locate: false, with the hits found
// elsewhere handed out all the same, and Failure names it ("<folder>: cannot be listed: too
// many open files"). Failure is empty after a Locate that met none.

#include "common/text/WideString.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class CDataLocator {
public:
    CDataLocator() = default;

    void SetSearchPattern(const WideString& pattern);
    void SetPatternLv();
    void SetPatternBdg();
    void SetPatternBdb();
    // "*.gcd" with the companions ".lv1" (single) or ".lv1" and ".blk".
    void SetupGcd(bool single);
    // "*.rtg"; withLv1 makes the companions exactly ".lv1", otherwise they stay.
    void SetupRtg(bool withLv1);
    // Walk sub-folders; onlyBelowHits walks those of a folder only when its listing found
    // something.
    void SetRecursive(bool onlyBelowHits);
    void SetFolderMode(bool folderMode) { m_bFolderMode = folderMode; }
    void RequireCompanions() { m_bCompanions = true; }
    // Comma-separated data set names; excludeMode drops them, otherwise only they are kept.
    void SetNameFilter(const WideString& names, bool excludeMode);

    bool Locate(const WideString& folder, std::vector<WideString>& out);

    bool IsLocated() const { return m_bLocated; }
    // The first folder or archive of the last Locate that could not be read, and why; and its
    // path alone.
    const std::string& Failure() const { return m_failure; }
    const WideString& FailedPath() const { return m_failedPath; }
    // After a call without the recursive mark: the sub-folders (and archives taken as
    // folders) of the searched folder that hold a match, each ending in "/".
    const std::vector<WideString>& GetFolderList() const { return m_folders; }
    bool IsAccepted(const std::u16string& name) const;

private:
    void WalkFolder(const std::u16string& folder);
    void WalkArchive(const std::u16string& folder);
    bool Matches(const std::u16string& name) const;
    void AddHit(const std::u16string& hit);
    // Whether the folder holds a match itself, or (looking one level further) an archive or
    // a sub-folder that does.
    bool HoldsMatch(const std::u16string& folder, bool lookBelow);
    bool ArchiveHoldsMatch(const std::u16string& archivePath);
    // ListFiles, noting a folder that cannot be listed.
    void List(const std::u16string& pattern, std::vector<struct FileEntry>& entries);
    // The member names of an archive; none when it is missing (or cannot be opened: noted) or
    // its head cannot be read.
    std::vector<std::u16string> ArchiveMembers(const std::u16string& path);

    bool m_bRecursive = false;
    bool m_bOnlyBelowHits = false;
    bool m_bFolderMode = false;
    bool m_bCompanions = false;
    std::u16string m_pattern;
    std::vector<WideString> m_folders;
    std::vector<std::u16string> m_companions;
    std::vector<std::u16string> m_filter;
    bool m_bExcludeMode = true;
    bool m_bLocated = false;
    std::vector<std::u16string> m_hits;
    // The real folders one Locate has walked, as the file system resolves them.
    std::unordered_set<std::string> m_walked;
    std::string m_failure;
    WideString m_failedPath;
};

// Whether the last name of a path is that of a ferry file, "f_???.lv?" in any case. Ferry
// files hold the ferry courses of a map folder in five levels; the readers that take every
// "*.lv?" of a folder as map data pass them over.
bool IsFerryFileName(const std::u16string& path);
