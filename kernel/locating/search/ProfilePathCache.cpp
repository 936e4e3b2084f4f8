/*
 * Resolves a profile path to its native spelling and remembers the answer against a stamp of the
 * folder it was looked up in. Resolve turns backslashes into slashes, stamps the folder with stat
 * and asks the shared table first; on a miss it calls NativePath, then keeps or drops the entry by
 * the age of the folder's last change. The table's mutex is held for one operation at a time, not
 * across the lookup, so two threads that miss together may both resolve a path, and the later one
 * overwrites the entry.
 */
#include "kernel/locating/search/ProfilePathCache.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <unordered_map>

#include "platform/fs/NativePath.h"

namespace profilepath {
namespace {

// What identifies one state of a folder's list of entries.
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

bool SameTime(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const FolderStamp& a, const FolderStamp& b) noexcept {
    return a.device == b.device && a.inode == b.inode && SameTime(a.modified, b.modified) &&
           SameTime(a.changed, b.changed);
}

bool StampOf(const std::string& folder, FolderStamp& stamp) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return true;
}

struct Answer {
    FolderStamp stamp;
    std::string resolved;
};

class Answers {
public:
    bool Find(const std::string& spelled, const FolderStamp& stamp, std::string& resolved) {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_answers.find(spelled);
        if (it == m_answers.end() || !SameStamp(it->second.stamp, stamp)) {
            return false;
        }
        resolved = it->second.resolved;
        return true;
    }
    void Keep(const std::string& spelled, const FolderStamp& stamp, const std::string& resolved) {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Overwriting a spelling already held does not grow the table, so it never clears it; with
        // 64 held, a 65th spelling empties the table and becomes its sole entry.
        if (m_answers.size() >= kCapacity && m_answers.find(spelled) == m_answers.end()) {
            m_answers.clear();
        }
        m_answers[spelled] = Answer{stamp, resolved};
    }
    void Drop(const std::string& spelled) {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_answers.erase(spelled);
    }

private:
    // A few profile names are read over and over; more distinct names start the list anew.
    static constexpr size_t kCapacity = 64;
    std::mutex m_lock;
    std::unordered_map<std::string, Answer> m_answers;
};

Answers& SharedAnswers() {
    static Answers answers;
    return answers;
}

} // namespace

std::string Resolve(const std::string& spelled) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Resolve(spelled, now);
}

std::string Resolve(const std::string& spelled, const timespec& now) {
    std::string slashed = spelled;
    for (char& c : slashed) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A bare name is looked up in the current folder, one after a single "/" in the root.
    const size_t slash = slashed.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : slashed.substr(0, slash);
    FolderStamp stamp;
    // The stamp is taken before NativePath runs, so a folder changed during the lookup leaves an
    // older stamp in the entry, which then no longer matches at the next Find.
    if (slashed.empty() || slashed.back() == '/' || !StampOf(folder, stamp)) {
        return platform::fs::NativePath(spelled);
    }
    std::string resolved;
    if (SharedAnswers().Find(slashed, stamp, resolved)) {
        return resolved;
    }
    resolved = platform::fs::NativePath(spelled);
    // Whole seconds are compared: a folder changed at second 100 is too fresh at 101 and settled
    // at 102. A change time in the future gives a negative age and counts as unsettled.
    if (now.tv_sec - stamp.changed.tv_sec >= kSettledSeconds) {
        SharedAnswers().Keep(slashed, stamp, resolved);
    } else {
        SharedAnswers().Drop(slashed);
    }
    return resolved;
}

} // namespace profilepath
