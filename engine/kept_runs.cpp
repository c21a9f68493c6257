#include "engine/kept_runs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

#include "engine/criteria_file.h"
#include "engine/ledger_record.h"
#include "platform/dir_listing.h"
#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "platform/path_info.h"
#include "platform/paths.h"

namespace qf {
namespace {

constexpr std::string_view kRunsFolder = "runs";
constexpr std::string_view kInfoName = "run.info";
constexpr std::string_view kInfoHeader = "quillforge-run 2";
constexpr std::string_view kOldInfoHeader = "quillforge-run 1";  // kept by older versions
constexpr std::string_view kEndName = "run.end";
constexpr std::string_view kEndHeader = "quillforge-run-end 1";
constexpr std::string_view kOrderName = ".order";
constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kGonePrefix = ".gone-";
constexpr std::string_view kGoneInfoName = "run.gone";  // run.info of a run being removed
constexpr std::uint64_t kMostInfoSize = 64 << 20;
constexpr std::uint64_t kStaleAfterMs = 60 * 1000;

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

// Takes the next line, without its LF, off the front of 'text'; false when no whole
// line is left.
bool TakeLine(std::string_view& text, std::string_view& line) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

bool ParseInfo(std::string_view text, CKeptRun& run, bool* older = nullptr) {
    const auto takeLine = [&text](std::string_view& line) { return TakeLine(text, line); };
    std::string_view line;
    if (!takeLine(line) || (line != kInfoHeader && line != kOldInfoHeader)) return false;
    if (older) *older = line == kOldInfoHeader;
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

bool ReadText(const std::string& path, std::string& text) {
    CJournalFile file;
    if (file.OpenForReading(path, false) != CJournalFile::Opened::Yes) return false;
    std::uint64_t size = 0;
    if (!file.Size(size) || size > kMostInfoSize) return false;
    text.assign(static_cast<std::size_t>(size), '\0');
    return file.ReadAt(0, text.data(), text.size());
}

bool ReadInfo(const std::string& path, CKeptRun& run, bool* older = nullptr) {
    std::string text;
    return ReadText(path, text) && ParseInfo(text, run, older);
}

constexpr std::string_view kEndingWords[] = {"finished", "stopped", "interrupted"};

std::string FormatEnd(std::uint64_t order, RunEnding ending, std::size_t files,
                      const std::vector<std::string>& ledgers) {
    std::string text(kEndHeader);
    text += "\norder\t" + std::to_string(order);
    text += "\nended\t";
    text += kEndingWords[static_cast<unsigned>(ending)];
    text += "\nfiles\t" + std::to_string(files);
    for (const std::string& ledger : ledgers) text += "\nledger\t" + ledger;
    text += '\n';
    return text;
}

// Reads run.end into 'run'; false when there is none or it cannot be read whole.
bool ReadEnd(const std::string& folder, CKeptRun& run) {
    std::string text;
    if (!ReadText(JoinPath(folder, kEndName), text)) return false;
    std::string_view rest = text;
    const auto takeLine = [&rest](std::string_view& line) { return TakeLine(rest, line); };
    std::string_view line;
    if (!takeLine(line) || line != kEndHeader) return false;
    while (takeLine(line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        const std::string_view key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "order") {
            std::from_chars(value.data(), value.data() + value.size(), run.nOrder);
        } else if (key == "ended") {
            for (unsigned k = 0; k < std::size(kEndingWords); ++k)
                if (value == kEndingWords[k]) run.ending = static_cast<RunEnding>(k);
        } else if (key == "files") {
            std::from_chars(value.data(), value.data() + value.size(), run.nFiles);
        } else if (key == "ledger") {
            run.ledgers.emplace_back(value);
        }
    }
    return rest.empty();
}

// Writes a small file whole or not at all: under a name of its own first, then renamed.
bool WriteWhole(const std::string& path, std::string_view text) {
    const std::string fresh = path + std::string(kNewSuffix);
    RemoveFile(fresh);  // left by a program stopped halfway
    CJournalFile file;
    const std::string_view parts[] = {text};
    const bool written = file.CreateNew(fresh) == CJournalFile::Opened::Yes &&
                         file.WriteAt(0, parts) && file.Sync();
    file.Close();
    if (written && RenamePath(fresh, path)) return true;
    RemoveFile(fresh);
    return false;
}

// The next number in the order runs end in, from STATE/runs/.order, taken under its
// lock so that two programs ending at once get two numbers. 0 when it cannot be had.
std::uint64_t NextRunOrder(const std::string& stateFolder) {
    const std::string path = JoinPath(KeptRunsFolder(stateFolder), kOrderName);
    for (int attempt = 0; attempt < 20000; ++attempt) {
        CJournalFile file;
        switch (file.OpenExisting(path)) {
            case CJournalFile::Opened::Yes:
                break;
            case CJournalFile::Opened::Missing: {
                CJournalFile made;  // made empty, then locked like any other time
                if (made.CreateNew(path) == CJournalFile::Opened::Failed) return 0;
                continue;
            }
            case CJournalFile::Opened::Busy:
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            default:
                return 0;
        }
        std::uint64_t size = 0;
        char digits[24] = {};
        if (!file.Size(size) || size >= sizeof digits || (size && !file.ReadAt(0, digits, size)))
            return 0;
        std::uint64_t last = 0;
        std::from_chars(digits, digits + size, last);
        const std::string next = std::to_string(last + 1);
        const std::string_view parts[] = {next};
        if (!file.WriteAt(0, parts) || !file.CutTo(next.size())) return 0;
        return last + 1;
    }
    return 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    const auto any = [](std::string_view, std::string_view) { return true; };
    ListDirectory(folder, "*", any, [&names](const CDirEntry& entry) {
        if (entry.name != "." && entry.name != "..") names.emplace_back(entry.name);
        return true;
    });
    return names;
}

// The files a run's ledgers hold a record of, and the ledgers' size.
void CountLedgers(CKeptRun& run) {
    std::set<std::string> paths;
    for (const std::string& name : FolderNames(run.strFolder)) {
        if (!std::string_view(name).ends_with(kLedgerSuffix)) continue;
        CJournalFile ledger;
        std::uint64_t size = 0;
        if (ledger.OpenForReading(JoinPath(run.strFolder, name), true) != CJournalFile::Opened::Yes ||
            !ledger.Size(size))
            continue;
        run.nBytes += size;
        const auto reader = [&ledger](void* into, std::size_t bytes, std::uint64_t offset) {
            return ledger.ReadAt(offset, into, bytes);
        };
        for (const CFoundRecord& found : ReadLedgerRecords(reader, size))
            paths.insert(found.record.strPath);
    }
    run.nFiles = paths.size();
}

// The size of a run's ledgers, from the folder alone: the limits need no record read.
std::uint64_t LedgerBytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    for (const std::string& name : FolderNames(folder)) {
        std::uint64_t size = 0;
        if (std::string_view(name).ends_with(kLedgerSuffix) && RegularFileSize(JoinPath(folder, name), size))
            bytes += size;
    }
    return bytes;
}

bool HasLedger(const std::string& folder) {
    for (const std::string& name : FolderNames(folder))
        if (std::string_view(name).ends_with(kLedgerSuffix)) return true;
    return false;
}

void RemoveFolderFiles(const std::string& folder) {
    for (const std::string& name : FolderNames(folder)) RemoveFile(JoinPath(folder, name));
    RemoveFolder(folder);
}

// True for a run's folder with nothing in it that was begun a minute ago or more. A
// file removed while another handle has it open (on Windows, the run.info that a
// forget holds) goes only when that handle closes, and its folder cannot go before;
// such a folder is left empty. A run being made is empty only for the moment between
// making its folder and its run.info, hence the minute.
bool IsStaleEmptyRunFolder(const std::string& folder, std::string_view id) {
    std::uint64_t began = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), began);
    if (error != std::errc() || end == id.data()) return false;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The clock first: it costs nothing, and a listing does.
    return static_cast<std::uint64_t>(now) >= began + kStaleAfterMs && IsFolderPath(folder) &&
           FolderNames(folder).empty();
}

// Folders of runs removed halfway by a program that was stopped, or left empty.
void RemoveRunLeftovers(const std::string& stateFolder) {
    const std::string runs = KeptRunsFolder(stateFolder);
    for (const std::string& name : FolderNames(runs)) {
        const std::string folder = JoinPath(runs, name);
        std::uint64_t size = 0;
        if (std::string_view(name).starts_with(kGonePrefix) ||
            RegularFileSize(JoinPath(folder, kGoneInfoName), size))
            RemoveFolderFiles(folder);
        else if (IsStaleEmptyRunFolder(folder, name))
            RemoveFolder(folder);
    }
}

std::string Quote(std::string_view text) {
    std::string quoted = "'";
    quoted += EscapeText(text);
    quoted += '\'';
    return quoted;
}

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
        bool older = false;
        if (!ReadInfo(JoinPath(run.strFolder, kInfoName), run, &older)) continue;
        // A run still going, or killed and not yet settled by a start, has not ended:
        // there is nothing of it to undo yet. Older versions kept a run only at its end.
        const bool ended = older ? HasLedger(run.strFolder) : ReadEnd(run.strFolder, run);
        if (!ended || !HasLedger(run.strFolder)) continue;
        if (count) {
            run.nBytes = LedgerBytes(run.strFolder);
            if (older) CountLedgers(run);
        }
        runs.push_back(std::move(run));
    }
    std::sort(runs.begin(), runs.end(), [](const CKeptRun& a, const CKeptRun& b) {
        return a.nOrder != b.nOrder ? a.nOrder > b.nOrder : a.strId > b.strId;
    });
    return runs;
}

bool NewestKeptRun(const std::string& stateFolder, CKeptRun& run) {
    std::vector<CKeptRun> runs = ListKeptRuns(stateFolder, false);
    if (runs.empty()) return false;
    run = std::move(runs.front());
    // Counted for this run alone; a run kept by an older version has no run.end to
    // give its files, and its records are read.
    run.nBytes = LedgerBytes(run.strFolder);
    if (run.nOrder == 0) CountLedgers(run);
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
        // The match options as the batch tool spells them.
        if (edit.options.bRegex) text += " -E";
        if (!edit.options.bMatchCase) text += " -i";
        if (edit.options.bWholeWord) text += " -w";
        text += ' ';
        text += Quote(edit.text);
        if (edit.kind == CriterionKind::Replace) {
            text += ' ';
            text += Quote(edit.replacement);
        }
    }
    return text;
}

std::string KeptRunLine(const CKeptRun& run, bool whole) {
    std::string line = run.strId;
    line += '\t' + LocalTimeText(run.nWhen);
    line += '\t' + EscapeText(run.strWhere);
    line += '\t';
    std::string edits = run.strUndoes.empty() ? EditsText(run.edits) : "undo of run " + run.strUndoes;
    if (!whole && edits.size() > kRunEditsShown) {
        // Cut at a character's start, so that no UTF-8 character is split.
        std::size_t cut = kRunEditsShown;
        while (cut > 0 && (static_cast<unsigned char>(edits[cut]) & 0xC0) == 0x80) --cut;
        edits.resize(cut);
        edits += "...";
    }
    line += edits;
    line += '\t' + std::to_string(run.nFiles);
    line += '\t' + std::to_string(run.nBytes);
    if (run.ending != RunEnding::Finished) {
        line += '\t';
        line += kEndingWords[static_cast<unsigned>(run.ending)];
    }
    return line;
}

CRunHold::~CRunHold() = default;

RunLock CRunHold::Take(const std::string& stateFolder, const std::string& runId) {
    if (!ValidRunId(runId) || stateFolder.empty()) return RunLock::Missing;
    const std::string folder = RunFolder(stateFolder, runId);
    switch (CheckPrivateFolder(folder)) {
        case FolderTrust::Own:
            break;
        case FolderTrust::Missing:
            return RunLock::Missing;
        case FolderTrust::Foreign:
            return RunLock::Refused;
        case FolderTrust::Failed:
            return RunLock::Failed;
    }
    auto info = std::make_unique<CJournalFile>();
    switch (info->OpenExisting(JoinPath(folder, kInfoName))) {
        case CJournalFile::Opened::Yes:
            break;
        case CJournalFile::Opened::Missing:  // also when it was removed while being opened
            return RunLock::Missing;
        case CJournalFile::Opened::Untrusted:
            return RunLock::Refused;
        case CJournalFile::Opened::Busy:
            return RunLock::Busy;
        case CJournalFile::Opened::Exists:
        case CJournalFile::Opened::Link:
        case CJournalFile::Opened::Failed:
            return RunLock::Failed;
    }
    m_pInfo = std::move(info);
    return RunLock::Locked;
}

bool RemoveKeptRun(const std::string& stateFolder, const std::string& runId) {
    if (!ValidRunId(runId)) return false;
    const std::string runs = KeptRunsFolder(stateFolder);
    const std::string folder = JoinPath(runs, runId);
    const std::string gone = JoinPath(runs, std::string(kGonePrefix) + runId);
    if (RenamePath(folder, gone)) {
        RemoveFolderFiles(gone);
        return true;
    }
    // A folder with open files in it cannot be renamed on some systems (the run's held
    // run.info, an undo's ledgers). Its run.info can: once it is gone the run is no
    // longer listed or held, and the rest goes now or, if still open, at a later end
    // of a run.
    if (!RenamePath(JoinPath(folder, kInfoName), JoinPath(folder, kGoneInfoName))) return false;
    RemoveFolderFiles(folder);
    return true;
}

void RemoveLeftovers(const std::string& stateFolder) { RemoveRunLeftovers(stateFolder); }

std::string BegunRunFolder(const std::string& stateFolder, const std::string& runId) {
    if (stateFolder.empty() || !ValidRunId(runId)) return {};
    const std::string folder = RunFolder(stateFolder, runId);
    std::uint64_t size = 0;
    return RegularFileSize(JoinPath(folder, kInfoName), size) ? folder : std::string();
}

void EndInterruptedRuns(const std::string& stateFolder, const std::vector<std::string>& waiting) {
    if (stateFolder.empty()) return;
    RemoveRunLeftovers(stateFolder);
    for (const std::string& name : FolderNames(KeptRunsFolder(stateFolder))) {
        if (!ValidRunId(name) ||
            std::find(waiting.begin(), waiting.end(), name) != waiting.end())
            continue;
        const std::string folder = RunFolder(stateFolder, name);
        CKeptRun run;
        bool older = false;
        std::uint64_t size = 0;
        if (RegularFileSize(JoinPath(folder, kEndName), size) ||
            !ReadInfo(JoinPath(folder, kInfoName), run, &older) || older)
            continue;
        // A run that is going on holds its run.info; one whose holder is gone is over.
        CJournalFile info;
        if (info.OpenExisting(JoinPath(folder, kInfoName)) != CJournalFile::Opened::Yes) continue;
        std::vector<std::string> ledgers;
        for (const std::string& file : FolderNames(folder))
            if (std::string_view(file).ends_with(kLedgerSuffix)) ledgers.push_back(file);
        if (ledgers.empty()) {
            info.Close();
            RemoveKeptRun(stateFolder, name);  // it changed nothing
            continue;
        }
        run.strFolder = folder;
        CountLedgers(run);
        std::sort(ledgers.begin(), ledgers.end());
        WriteWhole(JoinPath(folder, kEndName),
                   FormatEnd(NextRunOrder(stateFolder), RunEnding::Interrupted, run.nFiles, ledgers));
    }
}

CRunKeeper::CRunKeeper(std::string stateFolder, const CRunDescription& description, bool keep,
                       CUndoLimits limits)
    : m_strState(std::move(stateFolder)),
      m_strRunId(NewRunId()),
      m_limits(limits),
      m_pIncomplete(std::make_shared<std::atomic<bool>>(false)),
      m_pPending(std::make_shared<std::atomic<unsigned>>(0)) {
    if (!keep || m_limits.nRuns == 0 || m_strState.empty()) return;
    const std::string runs = KeptRunsFolder(m_strState);
    const std::string folder = RunFolder(m_strState, m_strRunId);
    if (!EnsureFolder(runs) || !CreatePrivateFolder(folder)) {
        m_strProblem = "This run cannot be undone: its journal cannot be kept in " + runs + ": " +
                       std::strerror(errno);
        return;
    }
    auto info = std::make_unique<CJournalFile>();
    const std::string text = FormatInfo(description);
    const std::string_view parts[] = {text};
    // run.info stays open and locked until the run ends: a run that is going on is
    // never taken for a killed one.
    if (info->CreateNew(JoinPath(folder, kInfoName)) != CJournalFile::Opened::Yes ||
        !info->WriteAt(0, parts)) {
        m_strProblem = "This run cannot be undone: its journal cannot be kept in " + runs + ": " +
                       std::strerror(errno);
        info.reset();
        RemoveFolderFiles(folder);
        return;
    }
    m_pInfo = std::move(info);
    m_strFolder = folder;
}

CLedgerRun CRunKeeper::LedgerRun() const {
    return {m_strRunId, m_strFolder, m_pIncomplete, m_pPending};
}

std::string CRunKeeper::End(RunEnding ending, std::size_t files) {
    if (std::exchange(m_bEnded, true)) return {};
    if (m_strFolder.empty()) return m_strProblem;
    RemoveRunLeftovers(m_strState);
    const std::uint64_t bytes = LedgerBytes(m_strFolder);
    const unsigned pending = m_pPending->load();
    const auto drop = [this] {
        m_pInfo.reset();
        RemoveKeptRun(m_strState, m_strRunId);
    };
    if (bytes == 0 && pending == 0) {  // nothing changed
        m_pInfo.reset();
        RemoveFolderFiles(m_strFolder);
        return {};
    }
    if (m_pIncomplete->load()) {
        drop();
        return "This run cannot be undone: part of its journal could not be kept in " +
               KeptRunsFolder(m_strState);
    }
    const std::uint64_t most = std::min(m_limits.nMostBytes, FreeBytes(m_strState) / 10);
    if (bytes > most) {
        drop();
        return "This run cannot be undone: it would keep " + std::to_string(bytes) +
               " bytes of former content, more than the " + std::to_string(most) +
               " bytes kept for undo";
    }
    std::vector<std::string> ledgers;
    for (const std::string& name : FolderNames(m_strFolder))
        if (std::string_view(name).ends_with(kLedgerSuffix)) ledgers.push_back(name);
    std::sort(ledgers.begin(), ledgers.end());
    if (files == kCountFiles) {
        CKeptRun counted;
        counted.strFolder = m_strFolder;
        CountLedgers(counted);
        files = counted.nFiles;
    }
    // A ledger still waiting for playback joins the run at the next start; the run
    // then holds more ledgers than it names, never fewer.
    const std::uint64_t order = NextRunOrder(m_strState);
    if (order == 0 ||
        !WriteWhole(JoinPath(m_strFolder, kEndName), FormatEnd(order, ending, files, ledgers))) {
        const std::string reason = std::strerror(errno ? errno : EIO);
        drop();
        return "This run cannot be undone: its end could not be recorded in " +
               KeptRunsFolder(m_strState) + ": " + reason;
    }
    m_pInfo.reset();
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
