#include "batch/batch_run.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/diff_color.h"
#include "engine/edit_failure_reason.h"
#include "batch/file_list.h"
#include "selection/folder_check.h"
#include "batch/gather_host.h"
#include "batch/progress_bar.h"
#include "batch/wildcard_arguments.h"
#include "engine/content_edits.h"
#include "engine/criteria_file.h"
#include "engine/edit_job.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/kept_runs.h"
#include "engine/ledger.h"
#include "engine/parallel_edit.h"
#include "engine/undo_run.h"
#include "engine/unified_diff.h"
#include "platform/path_info.h"
#include "platform/paths.h"
#include "platform/std_streams.h"
#include "platform/stop_signals.h"
#include "selection/gather_job.h"
#include "settings/settings.h"

namespace qf {
namespace {

void PrintError(const std::string& line) {
    std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Set once standard output failed; nothing more is written to it.
bool g_bOutputFailed = false;
// The failure was told on standard error (any but a reader that went away).
bool g_bOutputErrorTold = false;

// A reader that went away (a pipe into 'head') stops the run as a signal would: the
// files begun are finished and the run is kept. Any other failure (a full disk, a
// closed descriptor) is told once; the run goes on, and its status is 1.
void OutputFailed(int error) {
    if (g_bOutputFailed) return;
    g_bOutputFailed = true;
    if (error == EPIPE) {
        RequestStop(kStopBrokenPipe);
        return;
    }
    g_bOutputErrorTold = true;
    PrintError(std::string(kBatchProgram) + ": standard output: " + std::strerror(error));
}

void PrintOut(std::string_view bytes) {
    if (bytes.empty() || g_bOutputFailed) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return;
    OutputFailed(errno);
}

// Progress is drawn on a terminal that can move its cursor, and not when asked to be quiet.
bool ShowsProgress(const CBatchOptions& options) {
    if (options.bQuiet || !TakesEscapeCodes(StdStream::Error)) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::string_view(term) == "dumb");
}

bool DiffInColour(const CBatchOptions& options) {
    switch (options.color) {
        case CBatchOptions::Color::Always: return true;
        case CBatchOptions::Color::Never: return false;
        case CBatchOptions::Color::Auto: break;
    }
    // NO_COLOR set to any text but the empty one turns colour off.
    const char* noColor = std::getenv("NO_COLOR");
    return TakesEscapeCodes(StdStream::Output) && !(noColor && *noColor);
}

// A text quoted for a POSIX shell: 'it'\''s'.
std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// "quillforge-batch: PATH: reason"
std::string ProblemLine(std::string_view path, std::string_view reason) {
    std::string line(kBatchProgram);
    line += ": ";
    line += path;
    line += ": ";
    line += reason;
    return line;
}

// Where the files come from: the arguments, a list, or a gather over a folder.
struct CFileSource {
    bool bGather = false;
    std::string strFolder;  // for a gather: the folder, as given or saved
    std::string strFilter;
    bool bSubdirs = false;
};

// Settles the folder, filter and subfolder choice of a gather, the latter two from
// 'saved' where the command line leaves them open. kExitSuccess when there is a folder
// to search; otherwise kExitUsage, its line already written.
int PlanGather(const CBatchOptions& options, const CSettings& saved, CFileSource& source) {
    source.bGather = options.files.empty() && !options.strFilesFrom && !options.bFilter;
    if (!source.bGather) return kExitSuccess;
    if (options.strFrom) {
        source.strFolder = *options.strFrom;
    } else {
        // The window's folder is never searched unasked (a forgotten -f would edit
        // another project); it is only named, for a command that wants it.
        std::string error = "no folder to search: name one with '-f FOLDER'";
        if (std::string saved; LoadStoredWorkingDir(saved))
            error += " (the window's last folder: -f " + ShellQuoted(saved) + ")";
        error += ", or give the files as arguments or with '--files-from'";
        PrintError(UsageErrorLine(error));
        return kExitUsage;
    }
    source.strFilter = options.strTypes.value_or(saved.m_strCurrentFilter);
    source.bSubdirs = options.bSubdirs.value_or(saved.m_bIncludeSubdirectories != 0);
    return kExitSuccess;
}

// The files to edit: the arguments, the list read, or the files the gather job finds.
// For gathered files, 'chosenFolders' receives the folder searched, free of links.
// kExitSuccess, or the status to end with, its line written.
int CollectFiles(const CBatchOptions& options, const CFileSource& source,
                 std::vector<std::string>& files, std::vector<std::string>& chosenFolders,
                 std::function<void(const std::string&)> onGathered = {}) {
    if (!options.files.empty()) {
        std::string unmatched;
        if (ExpandWildcardArguments(options.files, files, unmatched)) return kExitSuccess;
        PrintError(std::string(kBatchProgram) + ": no file matches " + unmatched);
        return kExitFileFailed;
    }
    if (options.strFilesFrom) {
        if (ReadFileList(*options.strFilesFrom, options.bNulSeparated, files)) return kExitSuccess;
        PrintError(UsageErrorLine("--files-from: cannot read '" + *options.strFilesFrom +
                                  "': " + std::strerror(errno)));
        return kExitUsage;
    }
    if (!options.bQuiet)
        PrintError("Searching " + source.strFolder + " for " + source.strFilter +
                   (source.bSubdirs ? " (with subfolders)" : ""));
    CGatherInputs inputs{source.strFilter, source.strFolder, source.bSubdirs, StopRequested()};
    inputs.excludeFolders = options.excludeDirs;
    inputs.bIncludeVcs = options.bIncludeVcs;
    CGatherHost host([&options](const std::string& text) {
        if (!options.bQuiet) PrintError(text);
    });
    host.onFile = std::move(onGathered);
    GatherJob(host, inputs);
    files = std::move(host.files);
    const std::string folder = RealPath(inputs.strFolder.empty() ? "/" : inputs.strFolder);
    chosenFolders.assign(1, folder.empty() ? std::string("/") : folder);
    return kExitSuccess;
}

void PrintListed(const std::string& file, bool nulSeparated) {
    const char end = nulSeparated ? '\0' : '\n';
    PrintOut(file);
    PrintOut({&end, 1});
}

void PrintList(const std::vector<std::string>& files, bool nulSeparated) {
    for (const std::string& file : files) {
        if (StopRequested()) return;
        PrintListed(file, nulSeparated);
    }
}

// What a run stopped by a signal or a broken pipe tells on standard error.
std::string StoppedText(std::size_t done, std::size_t total, std::size_t changed, bool kept) {
    std::string text = "Stopped after " + std::to_string(done) + " of " + std::to_string(total) +
                       (total == 1 ? " file; " : " files; ");
    if (changed == 0) return text + "no file was changed";
    const std::string files = std::to_string(changed) + (changed == 1 ? " file" : " files");
    if (kept) return text + "the " + files + " changed can be undone with --undo";
    return text + files + (changed == 1 ? " was changed" : " were changed");
}

bool IsProblem(FileEditStatus status) {
    return status == FileEditStatus::NotFound || status == FileEditStatus::ReadOnly ||
           status == FileEditStatus::Failed;
}

CUndoLimits UndoLimits() {
    const CUndoSettings saved = LoadUndoSettings();
    return {saved.nRuns, std::uint64_t{saved.nMegabytes} << 20};
}

// Where a run's files came from, as --runs shows it.
std::string RunWhere(const CBatchOptions& options, const CFileSource& source,
                     std::size_t fileCount) {
    if (source.bGather)
        return AbsoluteFolder(source.strFolder) + " (" + source.strFilter +
               (source.bSubdirs ? ", with subfolders)" : ")");
    if (options.strFilesFrom)
        return "the files listed in " + *options.strFilesFrom;
    return std::to_string(fileCount) + (fileCount == 1 ? " file given: " : " files given: ") +
           options.files.front() + (fileCount > 1 ? " ..." : "");
}

// "3 changes made in 2 files", or for a dry run "3 changes would be made in 2 files".
std::string SummaryText(bool dryRun, unsigned changes, std::size_t files) {
    if (!dryRun) return EditSummaryText(changes, static_cast<unsigned>(files));
    return std::to_string(changes) + (changes == 1 ? " change would be made in " : " changes would be made in ") +
           std::to_string(files) + (files == 1 ? " file" : " files");
}

// Whether a gathered file that could not be edited is a link skipped by rule: a link
// that leads nowhere, or to a file outside the searched folder. Looked at only for a
// file that ended in a problem, so the files that edit cleanly cost nothing.
bool SkippedLink(const std::string& path, const CFileDone& done) {
    for (const CFileMessage& message : done.messages)
        if (message.strReason == kLinkOutsideReason) return true;
    if (!IsLinkPath(path)) return false;
    CPathInfo info;
    int error = 0;
    return !LookAtPath(path, info, error) && (error == ENOENT || error == ELOOP);
}

int Edit(const CBatchOptions& options, const CFileSource& source, LineBreaks lineBreaks,
         const std::vector<std::string>& files, std::vector<std::string> chosenFolders) {
    CProgressBar bar(ShowsProgress(options));
    // On a terminal the report lines and the bar share the screen: the bar steps
    // aside for them and comes back with the next progress.
    const bool outputOnScreen = IsTerminal(StdStream::Output) && (options.bReport || options.bDiff);
    const bool colour = options.bDiff && DiffInColour(options);
    bool failed = false;
    std::set<std::pair<std::string, std::string>> told;  // (path, reason) already said
    std::set<std::size_t> skipped;  // the entries skipped by rule, each a link
    std::size_t handedOut = 0, filesChanged = 0;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        ++handedOut;
        if (done.nFileChanges > 0) ++filesChanged;
        if (outputOnScreen) bar.Clear();
        const std::string& path = files[done.nIndex];
        // A gathered link that is broken or leads out of the folder is skipped, as a
        // folder's other entries that are no files are: it fails nothing.
        const bool isSkipped = source.bGather && (IsProblem(done.status) || !done.messages.empty()) &&
                               SkippedLink(path, done);
        if (isSkipped) skipped.insert(done.nIndex);
        // One line per file-access message, and one for an entry whose outcome is a
        // problem that no message named. A file is told once, though every criterion
        // that met the failure raised its message and the file may stand in the list
        // more than once.
        std::string pathReason;  // why the entry's own file could not be edited
        const auto tell = [&](const std::string& file, std::string reason) {
            if (reason.empty()) reason = EditFailureReason(file);
            if (file == path && pathReason.empty()) pathReason = reason;
            if (!told.emplace(file, reason).second) return;
            bar.Clear();
            PrintError(ProblemLine(file, reason));
        };
        bool named = false;
        if (!isSkipped) {
            for (const CFileMessage& message : done.messages) {
                failed = true;
                named = named || message.strPath == path;
                tell(message.strPath, message.strReason);
            }
            if (IsProblem(done.status)) {
                failed = true;
                if (!named) tell(path, {});
            }
        }
        if (options.bReport) {
            std::string line;
            if (isSkipped) line = "Skipped";
            else if (done.status == FileEditStatus::SameFile) line = SameFileText(files[done.nSameAs]);
            // A file that could not be read or written says so, never "Unchanged".
            else if (done.status == FileEditStatus::Unchanged && !done.messages.empty())
                line = StatusText(ToldStatus(done.status, pathReason));
            else if (done.status == FileEditStatus::Updated && options.bDryRun) line = "Would update";
            else line = StatusText(done.status);
            line += '\t';
            line += path;
            line += '\n';
            PrintOut(line);
        }
        if (IsDecodedFileDiff(done.diff)) {
            // Its decoded lines apply to no file, and would make git apply refuse the
            // whole diff: the file is left out, and named.
            bar.Clear();
            PrintError(ProblemLine(path, "left out of the diff: it is UTF-16 text, which a "
                                         "diff of lines cannot apply to"));
        } else if (colour) {
            PrintOut(ColoredDiff(done.diff));
        } else {
            PrintOut(done.diff);
        }
    };
    events.progress = [&](std::size_t done, std::size_t total) { bar.Show(done, total); };

    CEditRunOptions run;
    run.bWrite = !options.bDryRun;
    run.bDurable = options.bDurable;
    run.bDiff = options.bDiff;
    run.pCancel = &StopRequested();
    run.strJournalFolder = StateFolder();
    // A run that writes is kept for undo, unless asked not to.
    std::optional<CRunKeeper> keeper;
    if (!options.bDryRun && !files.empty()) {
        keeper.emplace(run.strJournalFolder,
                       CRunDescription{RunWhere(options, source, files.size()), options.criteria, {}},
                       !options.bNoUndo, UndoLimits());
        run.ledgerRun = keeper->LedgerRun();
    }
    run.chosenFolders = std::move(chosenFolders);
    run.lineBreaks = lineBreaks;
    // Gathered paths are named in a diff from the searched folder on; listed ones as
    // they were given.
    if (source.bGather) run.diffBases = {AbsoluteFolder(source.strFolder)};
    const CEditRunResult result = RunEdits(files, options.criteria, run, events);
    bar.Clear();
    // A stop asked for while the run went on is told, even when every file was done by
    // then; a reader that went away at the very end is told by the exit status alone.
    const bool stopped =
        result.bCancelled || (StopRequested() && StopRequest() != kStopBrokenPipe);
    bool kept = false;
    if (keeper) {
        const std::string note =
            keeper->End(stopped ? RunEnding::Stopped : RunEnding::Finished, filesChanged);
        if (!note.empty()) PrintError(std::string(kBatchProgram) + ": " + note);
        kept = note.empty() && !options.bNoUndo;
    }
    if (stopped) {
        PrintError(std::string(kBatchProgram) + ": " +
                   StoppedText(handedOut, files.size(), filesChanged, kept));
        return StopExitStatus(StopRequest());
    }

    // The per-criterion outcomes count too: a Replace that found no file fails the run
    // even where a later criterion's outcome is the one reported.
    const std::size_t n = files.size();
    for (std::size_t at = 0; at < result.statuses.size(); ++at)
        if (IsProblem(static_cast<FileEditStatus>(result.statuses[at])) && !skipped.contains(at % n))
            failed = true;
    if (!skipped.empty() && !options.bQuiet)
        PrintError(std::string(kBatchProgram) + ": " + std::to_string(skipped.size()) +
                   (skipped.size() == 1 ? " link was" : " links were") +
                   " skipped: broken, or leading out of the searched folder" +
                   (options.bReport ? "" : " (--report names them)"));
    PrintOut(SummaryText(options.bDryRun, result.nChanges, n) + "\n");
    if (options.bDryRun && !options.bQuiet) PrintError("Dry run: no file was changed.");
    return failed ? kExitFileFailed : kExitSuccess;
}

int ListRuns(const std::string& state, bool whole) {
    for (const CKeptRun& run : ListKeptRuns(state)) PrintOut(KeptRunLine(run, whole) + "\n");
    return kExitSuccess;
}

int Undo(const CBatchOptions& options, const std::string& state) {
    CUndoOptions undo;
    undo.pCancel = &StopRequested();
    undo.bDurable = options.bDurable;
    undo.bKeep = !options.bNoUndo;
    undo.limits = UndoLimits();
    CProgressBar bar(ShowsProgress(options));
    CUndoEvents events;
    events.progress = [&bar](bool, std::size_t done, std::size_t total) { bar.Show(done, total); };
    const CUndoResult result = UndoRun(state, options.strRunId, undo, events);
    bar.Clear();
    if (!result.strMessage.empty()) {
        PrintError(std::string(kBatchProgram) + ": " + result.strMessage);
        return kExitFileFailed;
    }
    for (const CUndoFile& file : result.files)
        if (file.outcome == CUndoFile::Outcome::LeftAlone || file.outcome == CUndoFile::Outcome::Failed)
            PrintError(std::string(kBatchProgram) + ": " + UndoFileText(file));
    if (!result.strKeepNote.empty()) PrintError(std::string(kBatchProgram) + ": " + result.strKeepNote);
    PrintOut(UndoSummaryText(result) + "\n");
    if (result.status == UndoStatus::Cancelled) {
        PrintError(std::string(kBatchProgram) + ": Stopped; " +
                   (result.nRestored == 0 ? std::string("no file was put back")
                                          : "the files put back can be changed again with --undo, "
                                            "or the rest put back with --undo " + result.strRunId));
        return StopExitStatus(StopRequest());
    }
    return result.status == UndoStatus::Done ? kExitSuccess : kExitFileFailed;
}

int Forget(const CBatchOptions& options, const std::string& state) {
    std::vector<std::string> ids;
    if (!options.strRunId.empty()) {
        ids.push_back(options.strRunId);
    } else {
        for (const CKeptRun& run : ListKeptRuns(state)) ids.push_back(run.strId);
    }
    int status = kExitSuccess;
    for (const std::string& id : ids) {
        CRunHold hold;
        std::string problem;
        switch (hold.Take(state, id)) {
            case RunLock::Locked:
                if (!RemoveKeptRun(state, id)) problem = "it could not be removed: " + std::string(std::strerror(errno));
                break;
            case RunLock::Missing:
                // Worded as --undo words it.
                PrintError(std::string(kBatchProgram) + ": " + NoSuchRunText(id));
                status = kExitFileFailed;
                continue;
            case RunLock::Busy: problem = "it is being undone or forgotten by another program"; break;
            case RunLock::Refused:
            case RunLock::Failed: problem = "its folder is not yours alone, or cannot be read"; break;
        }
        if (!problem.empty()) {
            PrintError(ProblemLine("run " + id, problem));
            status = kExitFileFailed;
        }
    }
    // What this or an earlier forget, stopped halfway, left behind goes too.
    RemoveLeftovers(state);
    return status;
}

// Makes sure of the journal folder ('prepare') and plays back what an interrupted run
// left in it, telling each notice. False, its line written, when the folder is unfit.
bool SettleJournal(const std::string& journal, bool prepare) {
    if (std::string reason; prepare && !PrepareJournalFolder(journal, reason)) {
        PrintError("quillforge-batch: " + JournalFolderErrorText(journal, reason));
        return false;
    }
    for (const CPlaybackNotice& notice : PlayBackJournal(journal)) PrintError(PlaybackNoticeText(notice));
    return true;
}

// The criteria list of --edits: a file, standard input ("-"), or what a pipe or device
// that can be read gives ("/dev/stdin", "<(...)"), read to its end as --files-from does.
CCriteriaFileRead ReadCriteriaList(const std::string& path) {
    CPathInfo info;
    int error = 0;
    const bool stream = path == "-" || (LookAtPath(path, info, error) && !info.bRegular && !info.bFolder);
    if (!stream) return ReadCriteriaFile(path);
    CByteBuffer bytes;
    if (!(path == "-" ? ReadStandardInput(bytes) : ReadWholeFile(path, bytes))) {
        CCriteriaFileRead refused;
        refused.strReason = std::strerror(errno);
        return refused;
    }
    return ParseCriteriaList(bytes.view());
}

// "-": standard input, edited by every criterion in order, goes to standard output. No
// file is touched, so nothing is journaled or kept; a binary input passes unchanged.
int Filter(const CBatchOptions& options, LineBreaks lineBreaks) {
    CByteBuffer input, first, second;
    if (!ReadStandardInput(input)) {
        PrintError(ProblemLine("standard input", std::strerror(errno)));
        return kExitFileFailed;
    }
    const CByteBuffer* current = &input;
    int status = kExitSuccess;
    if (!IsBinaryContent(input.view())) {
        for (const EditCriterion& criterion : options.criteria) {
            CByteBuffer& out = current == &first ? second : first;
            const CriterionResult result = ApplyCriterion(criterion, current->view(), out, lineBreaks);
            if (result == CriterionResult::Changed) {
                current = &out;
                continue;
            }
            if (result == CriterionResult::Unchanged) continue;
            // Nothing half edited is written: the input goes out as it came.
            PrintError(ProblemLine("standard input", std::string(CriterionFailureReason(result))));
            current = &input;
            status = kExitFileFailed;
            break;
        }
    }
    PrintOut(current->view());
    return status;
}

// --runs, --undo and --forget.
int RunAction(const CBatchOptions& options) {
    const std::string state = StateFolder();
    using Action = CBatchOptions::RunAction;
    // An interrupted run or undo is settled first, so the files are what they should be
    // and a killed run is listed among the kept ones.
    if (!SettleJournal(state, true)) return kExitFileFailed;
    if (options.runAction == Action::List) return ListRuns(state, options.bLong);
    return options.runAction == Action::Undo ? Undo(options, state) : Forget(options, state);
}

}  // namespace

int FinishOutput(int status) {
    if (!g_bOutputFailed && std::fflush(stdout) != 0) OutputFailed(errno);
    return g_bOutputErrorTold && status == kExitSuccess ? kExitFileFailed : status;
}

int RunBatch(const CBatchOptions& options) {
    if (options.runAction != CBatchOptions::RunAction::None) return RunAction(options);
    // A criteria list is read whole before anything else happens: a refused one ends
    // the run with nothing gathered or edited.
    if (options.strEditsFile) {
        const std::string& path = *options.strEditsFile;
        CCriteriaFileRead list = ReadCriteriaList(path);
        if (!list.bOk) {
            PrintError(ProblemLine(path, list.ErrorText()));
            return kExitUsage;
        }
        if (list.criteria.empty()) {
            PrintError(ProblemLine(path, "the criteria list is empty: there is nothing to run"));
            return kExitUsage;
        }
        CBatchOptions withList = options;
        withList.strEditsFile.reset();
        withList.criteria = std::move(list.criteria);
        return RunBatch(withList);
    }
    // A dry run leaves no trace, in the settings folder either.
    if (options.bDryRun) ReadSettingsOnly();
    // Without a folder asked for, the command line is incomplete: nothing happens.
    // The saved settings are read once, and only for what the command line leaves open.
    const bool gathers = options.files.empty() && !options.strFilesFrom && !options.bFilter;
    const bool wantsSaved = (gathers && (!options.strTypes || !options.bSubdirs)) ||
                            (!options.bList && !options.lineBreaks);
    const CSettings saved = wantsSaved ? LoadSettings() : CSettings();
    CFileSource source;
    const int planned = PlanGather(options, saved, source);
    // The line-break choice of an edit: as given, else as the window last saved it.
    const LineBreaks lineBreaks = options.lineBreaks.value_or(
        saved.m_bKeepLineBreaks ? LineBreaks::File : LineBreaks::CrLf);
    // What reading the settings met is told before anything else happens.
    for (const std::string& notice : TakeSettingsNotices()) PrintError("quillforge-batch: " + notice);
    if (planned != kExitSuccess) return planned;
    if (options.bFilter) return Filter(options, lineBreaks);

    // A dry run writes nothing, so it leaves an interrupted run's journal for later.
    const std::string journal = StateFolder();
    // Nothing is edited without a journal to keep the former content in.
    if (!options.bDryRun && !SettleJournal(journal, !options.bList)) return kExitFileFailed;
    // A folder that cannot be searched ends the run before anything is gathered.
    if (source.bGather) {
        if (const std::string problem = FolderProblem(source.strFolder); !problem.empty()) {
            PrintError(ProblemLine(source.strFolder, problem));
            return kExitFileFailed;
        }
    }
    std::vector<std::string> files, chosenFolders;
    // A gathered list is printed as it is found: nothing is held, and a reader that
    // goes away stops the search at once.
    std::function<void(const std::string&)> printGathered;
    if (options.bList)
        printGathered = [&options](const std::string& file) { PrintListed(file, options.bNulSeparated); };
    if (const int status = CollectFiles(options, source, files, chosenFolders, printGathered);
        status != kExitSuccess)
        return status;
    if (StopRequested() && StopRequest() != kStopBrokenPipe) {
        PrintError(std::string(kBatchProgram) + ": Stopped before any file was edited");
        return StopExitStatus(StopRequest());
    }
    if (options.bList) {
        PrintList(files, options.bNulSeparated);
        return kExitSuccess;
    }
    return Edit(options, source, lineBreaks, files, std::move(chosenFolders));
}

}  // namespace qf
