#include "selection/gather_job.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dir_listing.h"
#include "platform/paths.h"
#include "selection/filters.h"
#include "selection/version_control_folders.h"

namespace qf {
namespace {

constexpr std::size_t kNoParent = SIZE_MAX;

bool MatchesName(std::string_view name, std::string_view pattern) {
    return MatchesPattern(name, pattern);
}

std::string SubdirectoryCountText(int subdirectories) {
    if (subdirectories == 1) return "1 subdirectory will be searched";
    return std::to_string(subdirectories) + " subdirectories will be searched";
}

// "sub/*.txt" names files in the subfolder "sub" of every searched folder.
bool ReachesIntoSubfolder(std::string_view pattern) {
    return pattern.find('/') != std::string_view::npos;
}

// One folder of the breadth-first folder list.
struct CSearchFolder {
    std::string strPath;  // absolute, ending in "/"
    std::size_t nParent;  // the folder it was found in; kNoParent for the root
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool bIdentified = false;  // device and inode are known
    bool bRead = false;        // its matches below have been collected
    std::size_t nFirstMatch = 0, nMatchEnd = 0;
    // Kept open from its reading until its last subfolder has been read through it.
    COpenFolder open;
    std::size_t nUnreadSubfolders = 0;
};

// The most folders kept open at once: a wide level of a tree opens the rest by path.
constexpr std::size_t kMostOpenFolders = 256;

// A file of one folder whose name matched one pattern; the name is kept in m_strNames.
struct CMatch {
    std::size_t nNameOffset;
    std::size_t nNameLength;
    std::size_t nPattern;
};

class CGatherRun {
public:
    CGatherRun(IJobHost& host, const CGatherInputs& inputs)
        : m_host(host), m_inputs(inputs), m_patterns(FilterPatterns(inputs.strFilter)) {
        for (std::size_t p = 0; p < m_patterns.size(); ++p)
            if (!ReachesIntoSubfolder(m_patterns[p])) m_namePatterns.push_back(p);
        for (const std::string& pattern : inputs.excludeFolders)
            m_bPathExcludes = m_bPathExcludes || pattern.find('/') != std::string::npos;
    }

    void Run();

private:
    bool Cancelled() const { return m_inputs.bCancelRequested.load(std::memory_order_acquire); }
    bool ReadFolder(std::size_t index, bool bCollectSubfolders);
    void AddSubfolder(std::size_t parent, const CDirEntry& entry);
    bool IsAncestorOrSelf(std::size_t index, std::uint64_t device, std::uint64_t inode) const;
    bool IsExcluded(std::string_view folderName) const;
    bool IsExcludedPath(std::size_t parent, std::string_view name);
    bool IsSkipped(std::string_view folderName) const;
    bool ReachesIntoSkipped(std::string_view pattern) const;
    bool SearchFolder(std::size_t index);
    bool AddFile(std::string_view folder, std::string_view name);

    IJobHost& m_host;
    const CGatherInputs& m_inputs;
    const std::vector<std::string> m_patterns;
    std::vector<std::size_t> m_namePatterns;  // the patterns without "/", by index
    std::vector<CSearchFolder> m_folders;
    std::vector<CMatch> m_matches;
    std::string m_strNames;
    std::string m_strPath;  // the path of the item being added, reused
    std::string m_strRelative;  // a folder's path below the searched one, reused
    bool m_bPathExcludes = false;  // an excluded pattern holds "/"
    std::size_t m_nOpenFolders = 0;
    int m_nAdded = 0;
};

void CGatherRun::Run() {
    m_host.OnJobStarted({kStatusFiles, "Searching for subdirectories to use...",
                         "0 changes made in 0 files", true});

    // Room for a large tree at once: growing these copies everything found so far into
    // fresh memory again and again, which costs more than finding it. Untouched room
    // costs nothing.
    if (m_inputs.bIncludeSubdirectories) {
        m_folders.reserve(std::size_t{1} << 15);
        m_matches.reserve(std::size_t{1} << 18);
        m_strNames.reserve(std::size_t{8} << 20);
    }
    CSearchFolder root;
    root.strPath = AbsoluteFolder(m_inputs.strFolder);
    root.nParent = kNoParent;
    root.bIdentified = FolderIdentity(root.strPath, root.device, root.inode);
    m_folders.push_back(std::move(root));

    if (m_inputs.bIncludeSubdirectories) {
        // The list grows while it is walked, so its size is read again every time.
        for (std::size_t i = 0; i < m_folders.size(); ++i) {
            if (Cancelled() || !ReadFolder(i, true)) return;
        }
    }
    if (Cancelled()) return;

    const int subdirectories = static_cast<int>(m_folders.size() - 1);
    m_host.OnJobStage(SubdirectoryCountText(subdirectories));

    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        if (!SearchFolder(i)) return;
    }

    // The outcome names the list's length as the window holds it at the end.
    CJobEnd end;
    end.nStatusPart = kStatusFiles;
    end.nGatherSubfolders = subdirectories;
    m_host.OnJobFinished(end);
}

// Reads every entry of a folder once. Its subfolders go to the end of the folder list
// when bCollectSubfolders is set, and the files whose names match a pattern without a
// "/" are kept for the file search, so that the search does not read the folder again.
// False when cancelled; a folder that cannot be read just yields nothing.
bool CGatherRun::ReadFolder(std::size_t index, bool bCollectSubfolders) {
    bool bCancelled = false;
    m_folders[index].nFirstMatch = m_matches.size();
    const std::size_t folderCount = m_folders.size();
    // A copy: adding subfolders may move the list.
    const std::string path = m_folders[index].strPath;
    // A subfolder is opened through its parent while that is still open: a deep tree's
    // paths would otherwise be looked up part by part for every folder.
    const std::size_t parent = m_folders[index].nParent;
    static const COpenFolder kNotOpen;
    const bool throughParent = parent != kNoParent && m_folders[parent].open.IsOpen();
    const COpenFolder& from = throughParent ? m_folders[parent].open : kNotOpen;
    const std::size_t nameStart = throughParent ? m_folders[parent].strPath.size() : 0;
    const std::string_view name =
        throughParent ? std::string_view(path).substr(nameStart, path.size() - nameStart - 1)
                      : std::string_view();
    COpenFolder kept;
    ListFolderIn(path, from, name, "*.*", MatchesName, [&](const CDirEntry& entry) {
        if (Cancelled()) {
            bCancelled = true;
            return false;
        }
        if (entry.bFolder) {
            if (bCollectSubfolders && entry.name != "." && entry.name != "..")
                AddSubfolder(index, entry);
            return true;
        }
        bool bNameKept = false;
        for (const std::size_t p : m_namePatterns) {
            if (!MatchesPattern(entry.name, m_patterns[p])) continue;
            if (!bNameKept) {
                m_strNames += entry.name;
                bNameKept = true;
            }
            m_matches.push_back({m_strNames.size() - entry.name.size(), entry.name.size(), p});
        }
        return true;
    }, bCollectSubfolders ? &kept : nullptr);
    CSearchFolder& folder = m_folders[index];
    folder.nMatchEnd = m_matches.size();
    folder.bRead = true;
    if (kept.IsOpen() && m_folders.size() > folderCount && m_nOpenFolders < kMostOpenFolders) {
        folder.open = std::move(kept);
        folder.nUnreadSubfolders = m_folders.size() - folderCount;
        ++m_nOpenFolders;
    }
    if (throughParent && --m_folders[parent].nUnreadSubfolders == 0) {
        m_folders[parent].open.Close();
        --m_nOpenFolders;
    }
    return !bCancelled;
}

void CGatherRun::AddSubfolder(std::size_t parent, const CDirEntry& entry) {
    if (IsSkipped(entry.name) || IsExcludedPath(parent, entry.name)) return;
    CSearchFolder folder;
    folder.bIdentified = entry.Identity(folder.device, folder.inode);
    // A link back to the folder itself or to one above it would be walked for ever.
    if (folder.bIdentified && IsAncestorOrSelf(parent, folder.device, folder.inode)) return;
    folder.strPath.reserve(entry.folder.size() + entry.name.size() + 1);
    folder.strPath += entry.folder;
    folder.strPath += entry.name;
    folder.strPath += '/';
    folder.nParent = parent;
    m_folders.push_back(std::move(folder));
}

bool CGatherRun::IsAncestorOrSelf(std::size_t index, std::uint64_t device, std::uint64_t inode) const {
    for (; index != kNoParent; index = m_folders[index].nParent) {
        const CSearchFolder& folder = m_folders[index];
        if (folder.bIdentified && folder.device == device && folder.inode == inode) return true;
    }
    return false;
}

bool CGatherRun::IsExcluded(std::string_view folderName) const {
    for (const std::string& pattern : m_inputs.excludeFolders)
        if (pattern.find('/') == std::string::npos && MatchesPattern(folderName, pattern))
            return true;
    return false;
}

// A pattern holding "/" ("12/debug") is matched against the folder's path below the
// searched one; the path is made only when there is such a pattern.
bool CGatherRun::IsExcludedPath(std::size_t parent, std::string_view name) {
    if (!m_bPathExcludes) return false;
    const std::string& root = m_folders.front().strPath;
    const std::string& above = m_folders[parent].strPath;
    m_strRelative.assign(above, root.size());
    m_strRelative += name;
    for (const std::string& pattern : m_inputs.excludeFolders)
        if (pattern.find('/') != std::string::npos && MatchesPattern(m_strRelative, pattern))
            return true;
    return false;
}

// A folder below the searched one that is neither walked nor searched: excluded by
// name, or a version-control folder that was not asked for.
bool CGatherRun::IsSkipped(std::string_view folderName) const {
    return IsExcluded(folderName) || (!m_inputs.bIncludeVcs && IsVersionControlFolder(folderName));
}

// "sub/*.txt" reaches into "sub" of every searched folder: not when "sub" is skipped,
// nor when any folder on its way ("a/.git/refs/*") is.
bool CGatherRun::ReachesIntoSkipped(std::string_view pattern) const {
    for (std::size_t slash; (slash = pattern.find('/')) != std::string_view::npos;) {
        if (IsSkipped(pattern.substr(0, slash))) return true;
        pattern.remove_prefix(slash + 1);
    }
    return false;
}

// Adds the matching files of one folder, pattern by pattern. False when cancelled.
bool CGatherRun::SearchFolder(std::size_t index) {
    if (Cancelled()) return false;
    for (std::size_t p = 0; p < m_patterns.size(); ++p) {
        if (Cancelled()) return false;
        const std::string& pattern = m_patterns[p];
        if (ReachesIntoSubfolder(pattern)) {
            if (ReachesIntoSkipped(pattern)) continue;
            // Folders read before hold no matches for it: list the subfolder now.
            bool bCancelled = false;
            const auto visit = [&](const CDirEntry& entry) {
                bCancelled = entry.bFolder ? Cancelled() : !AddFile(entry.folder, entry.name);
                return !bCancelled;
            };
            ListDirectory(m_folders[index].strPath, pattern, MatchesName, visit);
            if (bCancelled) return false;
            continue;
        }
        if (!m_folders[index].bRead && !ReadFolder(index, false)) return false;
        const CSearchFolder& folder = m_folders[index];
        for (std::size_t m = folder.nFirstMatch; m < folder.nMatchEnd; ++m) {
            const CMatch& match = m_matches[m];
            if (match.nPattern != p) continue;
            if (!AddFile(folder.strPath,
                         std::string_view(m_strNames).substr(match.nNameOffset, match.nNameLength)))
                return false;
        }
    }
    return true;
}

// Appends one file to the list; false, without adding it, when cancelled.
bool CGatherRun::AddFile(std::string_view folder, std::string_view name) {
    if (Cancelled()) return false;
    m_strPath.assign(folder);
    m_strPath += name;
    m_host.InsertFile(m_inputs.nListedBefore + m_nAdded, m_strPath);
    ++m_nAdded;
    return true;
}

}  // namespace

void GatherJob(IJobHost& host, const CGatherInputs& inputs) {
    CGatherRun run(host, inputs);
    run.Run();
}

}  // namespace qf
