#include "engine/kept_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

#include "engine/criteria_file.h"
#include "engine/ledger_record.h"
#include "platform/paths.h"

namespace qf {
namespace {

constexpr std::string_view kRunsFolder = "runs";
constexpr std::string_view kInfoName = "run.info";
constexpr std::string_view kInfoHeader = "quillforge-run 1";
constexpr std::string_view kLedgerSuffix = ".ledger";
constexpr std::string_view kGonePrefix = ".gone-";
constexpr std::uint64_t kMostInfoSize = 64 << 20;

// A run id names a folder of its own under runs/, and nothing else.
bool ValidRunId(std::string_view id) {
    return !id.empty() && id.front() != '.' && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

std::string RunFolder(const std::string& stateFolder, std::string_view id) {
    return JoinPath(KeptRunsFolder(stateFolder), id) + "/";
}

std::string FormatInfo(const CRunDescription& description) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::string text(kInfoHeader);
    text += "\nwhen\t" + std::to_string(now);
    text += "\nwhere\t" + EscapeText(description.strWhere);
    if (!description.strUndoes.empty()) text += "\nundoes\t" + EscapeText(description.strUndoes);
    text += "\nedits\n";
    text += FormatCriteriaList(description.edits);
    return text;
}

bool ParseInfo(std::string_view text, CKeptRun& run) {
    const auto takeLine = [&text](std::string_view& line) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!takeLine(line) || line != kInfoHeader) return false;
    while (takeLine(line)) {
        if (line == "edits") {
            const CCriteriaFileRead edits = ParseCriteriaList(text);
            run.edits = edits.criteria;
            return edits.bOk;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        const std::string_view key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "when") {
            run.nWhen = std::strtoll(std::string(value).c_str(), nullptr, 10);
        } else if (key == "where") {
            if (!UnescapeText(value, run.strWhere)) return false;
        } else if (key == "undoes") {
            if (!UnescapeText(value, run.strUndoes)) return false;
        }
    }
    return false;
}

bool ReadInfo(const std::string& path, CKeptRun& run) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    std::string text;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) <= kMostInfoSize;
    if (ok) {
        text.resize(static_cast<std::size_t>(st.st_size));
        ok = ReadLedgerAt(fd, text.data(), text.size(), 0);
    }
    close(fd);
    return ok && ParseInfo(text, run);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The files a run's ledgers hold a record of, and the ledgers' size.
void CountLedgers(CKeptRun& run) {
    std::set<std::string> paths;
    for (const std::string& name : FolderNames(run.strFolder)) {
        if (!std::string_view(name).ends_with(kLedgerSuffix)) continue;
        const int fd = open(JoinPath(run.strFolder, name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        std::uint64_t size = 0;
        if (TrustedLedger(fd, size)) {
            run.nBytes += size;
            const auto reader = [fd](void* into, std::size_t bytes, std::uint64_t offset) {
                return ReadLedgerAt(fd, into, bytes, offset);
            };
            for (const CFoundRecord& found : ReadLedgerRecords(reader, size))
                paths.insert(found.record.strPath);
        }
        close(fd);
    }
    run.nFiles = paths.size();
}

// The size of a run's ledgers, from the folder alone: the limits need no record read.
std::uint64_t LedgerBytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    for (const std::string& name : FolderNames(folder)) {
        struct stat st;
        if (std::string_view(name).ends_with(kLedgerSuffix) &&
            lstat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<std::uint64_t>(st.st_size);
    }
    return bytes;
}

void RemoveFolderFiles(const std::string& folder) {
    for (const std::string& name : FolderNames(folder)) unlink(JoinPath(folder, name).c_str());
    rmdir(folder.c_str());
}

// Folders of runs removed halfway by a program that was stopped.
void RemoveLeftovers(const std::string& stateFolder) {
    const std::string runs = KeptRunsFolder(stateFolder);
    for (const std::string& name : FolderNames(runs))
        if (std::string_view(name).starts_with(kGonePrefix)) RemoveFolderFiles(JoinPath(runs, name));
}

std::uint64_t FreeBytes(const std::string& folder) {
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0) return 0;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::string LocalTime(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string Quote(std::string_view text) { return "'" + EscapeText(text) + "'"; }

}  // namespace

std::string KeptRunsFolder(const std::string& stateFolder) {
    return JoinPath(stateFolder, kRunsFolder) + "/";
}

std::vector<CKeptRun> ListKeptRuns(const std::string& stateFolder, bool count) {
    std::vector<CKeptRun> runs;
    if (stateFolder.empty()) return runs;
    for (const std::string& name : FolderNames(KeptRunsFolder(stateFolder))) {
        if (!ValidRunId(name)) continue;
        CKeptRun run;
        run.strId = name;
        run.strFolder = RunFolder(stateFolder, name);
        if (!ReadInfo(JoinPath(run.strFolder, kInfoName), run)) continue;
        if (count) CountLedgers(run);
        runs.push_back(std::move(run));
    }
    std::sort(runs.begin(), runs.end(),
              [](const CKeptRun& a, const CKeptRun& b) { return a.strId > b.strId; });
    return runs;
}

bool NewestKeptRun(const std::string& stateFolder, CKeptRun& run) {
    std::vector<CKeptRun> runs = ListKeptRuns(stateFolder, false);
    if (runs.empty()) return false;
    run = std::move(runs.front());
    CountLedgers(run);
    return true;
}

std::string EditsText(std::span<const EditCriterion> edits) {
    static constexpr std::string_view kKeywords[] = {"replace", "line-start", "line-end",
                                                     "file-start", "file-end"};
    std::string text;
    for (const EditCriterion& edit : edits) {
        const auto kind = static_cast<unsigned>(edit.kind);
        if (kind >= std::size(kKeywords)) continue;
        if (!text.empty()) text += "; ";
        text += kKeywords[kind];
        text += ' ';
        text += Quote(edit.text);
        if (edit.kind == CriterionKind::Replace) text += " " + Quote(edit.replacement);
    }
    return text;
}

std::string KeptRunLine(const CKeptRun& run) {
    std::string line = run.strId;
    line += '\t' + LocalTime(run.nWhen);
    line += '\t' + EscapeText(run.strWhere);
    line += '\t';
    line += run.strUndoes.empty() ? EditsText(run.edits) : "undo of run " + run.strUndoes;
    line += '\t' + std::to_string(run.nFiles);
    line += '\t' + std::to_string(run.nBytes);
    return line;
}

CRunHold::~CRunHold() {
    if (m_fd >= 0) close(m_fd);
}

RunLock CRunHold::Take(const std::string& stateFolder, const std::string& runId) {
    if (!ValidRunId(runId) || stateFolder.empty()) return RunLock::Missing;
    const std::string folder = RunFolder(stateFolder, runId);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return errno == ENOENT ? RunLock::Missing : RunLock::Failed;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
        return RunLock::Refused;
    const int fd = open(JoinPath(folder, kInfoName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? RunLock::Missing : RunLock::Failed;
    std::uint64_t size = 0;
    if (!TrustedLedger(fd, size)) {
        close(fd);
        return RunLock::Refused;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return RunLock::Busy;
    }
    // Removed while it was being opened: the run is gone.
    if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
        close(fd);
        return RunLock::Missing;
    }
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
    return RunLock::Locked;
}

bool RemoveKeptRun(const std::string& stateFolder, const std::string& runId) {
    if (!ValidRunId(runId)) return false;
    const std::string runs = KeptRunsFolder(stateFolder);
    const std::string gone = JoinPath(runs, std::string(kGonePrefix) + runId);
    if (rename(JoinPath(runs, runId).c_str(), gone.c_str()) != 0) return false;
    RemoveFolderFiles(gone);
    return true;
}

CRunKeeper::CRunKeeper(std::string stateFolder, const CRunDescription& description, bool keep,
                       CUndoLimits limits)
    : m_strState(std::move(stateFolder)),
      m_strRunId(NewRunId()),
      m_limits(limits),
      m_pIncomplete(std::make_shared<std::atomic<bool>>(false)) {
    if (!keep || m_limits.nRuns == 0 || m_strState.empty()) return;
    const std::string folder = RunFolder(m_strState, m_strRunId);
    if (!EnsureFolder(KeptRunsFolder(m_strState)) || mkdir(folder.c_str(), 0700) != 0) return;
    const int fd = open(JoinPath(folder, kInfoName).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written = fd >= 0 && WriteWhole(fd, FormatInfo(description));
    if (fd >= 0) close(fd);
    if (!written) {
        RemoveFolderFiles(folder);
        return;
    }
    m_strFolder = folder;
}

CLedgerRun CRunKeeper::LedgerRun() const { return {m_strRunId, m_strFolder, m_pIncomplete}; }

std::string CRunKeeper::End() {
    if (m_strFolder.empty() || std::exchange(m_bEnded, true)) return {};
    RemoveLeftovers(m_strState);
    const std::uint64_t bytes = LedgerBytes(m_strFolder);
    if (bytes == 0) {  // nothing changed
        RemoveFolderFiles(m_strFolder);
        return {};
    }
    if (m_pIncomplete->load()) {
        RemoveKeptRun(m_strState, m_strRunId);
        return "This run cannot be undone: part of its journal could not be kept in " +
               KeptRunsFolder(m_strState);
    }
    const std::uint64_t most = std::min(m_limits.nMostBytes, FreeBytes(m_strState) / 10);
    if (bytes > most) {
        RemoveKeptRun(m_strState, m_strRunId);
        return "This run cannot be undone: it would keep " + std::to_string(bytes) +
               " bytes of former content, more than the " + std::to_string(most) +
               " bytes kept for undo";
    }
    // The newest runs that fit stay; the others go, oldest first, unless a program is
    // undoing them right now.
    unsigned count = 0;
    std::uint64_t total = 0;
    bool full = false;
    for (const CKeptRun& run : ListKeptRuns(m_strState, false)) {
        const std::uint64_t runBytes = LedgerBytes(run.strFolder);
        full = full || ++count > m_limits.nRuns || total + runBytes > most;
        if (!full) {
            total += runBytes;
            continue;
        }
        CRunHold hold;
        if (hold.Take(m_strState, run.strId) == RunLock::Locked) RemoveKeptRun(m_strState, run.strId);
    }
    return {};
}

}  // namespace qf
