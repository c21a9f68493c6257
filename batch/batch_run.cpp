#include "batch/batch_run.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/edit_failure_reason.h"
#include "batch/file_list.h"
#include "batch/folder_check.h"
#include "batch/gather_host.h"
#include "batch/progress_bar.h"
#include "engine/criteria_file.h"
#include "engine/edit_job.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/kept_runs.h"
#include "engine/ledger.h"
#include "engine/parallel_edit.h"
#include "engine/undo_run.h"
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

// A reader that went away (a pipe into 'head') stops the run as a signal would: the
// files begun are finished and the run is kept.
void PrintOut(std::string_view bytes) {
    if (bytes.empty() || g_bOutputFailed) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return;
    g_bOutputFailed = true;
    if (errno == EPIPE) RequestStop(kStopBrokenPipe);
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
    source.bGather = options.files.empty() && !options.strFilesFrom;
    if (!source.bGather) return kExitSuccess;
    if (options.strFrom) {
        source.strFolder = *options.strFrom;
    } else if (!LoadStoredWorkingDir(source.strFolder)) {
        // The window would fall back to "/", which the batch tool never searches unasked.
        PrintError(UsageErrorLine(
            "no folder to search: name one with '-f FOLDER', or give the files as arguments "
            "or with '--files-from'"));
        return kExitUsage;
    }
    source.strFilter = options.strTypes.value_or(saved.m_strCurrentFilter);
    source.bSubdirs = options.bSubdirs.value_or(saved.m_bIncludeSubdirectories != 0);
    return kExitSuccess;
}

// The files to edit: the arguments, the list read, or the files the gather job finds.
// For gathered files, 'chosenFolders' receives the folder searched, free of links.
bool CollectFiles(const CBatchOptions& options, const CFileSource& source,
                  std::vector<std::string>& files, std::vector<std::string>& chosenFolders) {
    if (!options.files.empty()) {
        files = options.files;
        return true;
    }
    if (options.strFilesFrom) {
        if (ReadFileList(*options.strFilesFrom, options.bNulSeparated, files)) return true;
        PrintError(UsageErrorLine("--files-from: cannot read '" + *options.strFilesFrom +
                                  "': " + std::strerror(errno)));
        return false;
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
    GatherJob(host, inputs);
    files = std::move(host.files);
    const std::string folder = RealPath(inputs.strFolder.empty() ? "/" : inputs.strFolder);
    chosenFolders.assign(1, folder.empty() ? std::string("/") : folder);
    return true;
}

void PrintList(const std::vector<std::string>& files, bool nulSeparated) {
    const char end = nulSeparated ? '\0' : '\n';
    for (const std::string& file : files) {
        if (StopRequested()) return;
        PrintOut(file);
        PrintOut({&end, 1});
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

int Edit(const CBatchOptions& options, const CFileSource& source, LineBreaks lineBreaks,
         const std::vector<std::string>& files, std::vector<std::string> chosenFolders) {
    CProgressBar bar(!options.bQuiet && IsTerminal(StdStream::Error));
    // On a terminal the report lines and the bar share the screen: the bar steps
    // aside for them and comes back with the next progress.
    const bool outputOnScreen = IsTerminal(StdStream::Output) && (options.bReport || options.bDiff);
    bool failed = false;
    std::set<std::pair<std::string, std::string>> told;  // (path, reason) already said
    std::size_t handedOut = 0, filesChanged = 0;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        ++handedOut;
        if (done.nFileChanges > 0) ++filesChanged;
        if (outputOnScreen) bar.Clear();
        const std::string& path = files[done.nIndex];
        // One line per file-access message, and one for an entry whose outcome is a
        // problem that no message named. A file is told once, though every criterion
        // that met the failure raised its message and the file may stand in the list
        // more than once.
        // The report names a refused file's outcome from the first reason told for it,
        // as the window's report does (ToldStatus).
        std::string firstReason;
        const auto tell = [&](const std::string& file, std::string reason) {
            if (reason.empty()) reason = EditFailureReason(file);
            if (firstReason.empty()) firstReason = reason;
            if (!told.emplace(file, reason).second) return;
            bar.Clear();
            PrintError(ProblemLine(file, reason));
        };
        bool named = false;
        for (const CFileMessage& message : done.messages) {
            failed = true;
            named = named || message.strPath == path;
            tell(message.strPath, message.strReason);
        }
        if (IsProblem(done.status)) {
            failed = true;
            if (!named) tell(path, {});
        }
        FileEditStatus shown = done.status;
        if (!firstReason.empty() && done.nFileChanges == 0 && done.nSameAs == done.nIndex)
            shown = ToldStatus(shown, firstReason);
        if (options.bReport) {
            std::string line = shown == FileEditStatus::SameFile
                                   ? SameFileText(files[done.nSameAs])
                                   : std::string(StatusText(shown));
            line += '\t';
            line += path;
            line += '\n';
            PrintOut(line);
        }
        PrintOut(done.diff);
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
    bool kept = false;
    if (keeper) {
        const std::string note =
            keeper->End(result.bCancelled ? RunEnding::Stopped : RunEnding::Finished, filesChanged);
        if (!note.empty()) PrintError(std::string(kBatchProgram) + ": " + note);
        kept = note.empty() && !options.bNoUndo;
    }
    if (result.bCancelled) {
        PrintError(std::string(kBatchProgram) + ": " +
                   StoppedText(handedOut, files.size(), filesChanged, kept));
        return StopExitStatus(StopRequest());
    }

    // The per-criterion outcomes count too: a Replace that found no file fails the run
    // even where a later criterion's outcome is the one reported.
    for (const unsigned status : result.statuses)
        if (IsProblem(static_cast<FileEditStatus>(status))) failed = true;
    PrintOut(EditSummaryText(result.nChanges, static_cast<unsigned>(files.size())) + "\n");
    if (options.bDryRun && !options.bQuiet) PrintError("Dry run: no file was changed.");
    return failed ? kExitFileFailed : kExitSuccess;
}

int ListRuns(const std::string& state) {
    for (const CKeptRun& run : ListKeptRuns(state)) PrintOut(KeptRunLine(run) + "\n");
    return kExitSuccess;
}

int Undo(const CBatchOptions& options, const std::string& state) {
    CUndoOptions undo;
    undo.pCancel = &StopRequested();
    undo.bDurable = options.bDurable;
    undo.bKeep = !options.bNoUndo;
    undo.limits = UndoLimits();
    CProgressBar bar(!options.bQuiet && IsTerminal(StdStream::Error));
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
            case RunLock::Missing: problem = "no such run is kept"; break;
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

// --runs, --undo and --forget.
int RunAction(const CBatchOptions& options) {
    const std::string state = StateFolder();
    using Action = CBatchOptions::RunAction;
    // An interrupted run or undo is settled first, so the files are what they should be
    // and a killed run is listed among the kept ones.
    if (!SettleJournal(state, true)) return kExitFileFailed;
    if (options.runAction == Action::List) return ListRuns(state);
    return options.runAction == Action::Undo ? Undo(options, state) : Forget(options, state);
}

}  // namespace

int RunBatch(const CBatchOptions& options) {
    if (options.runAction != CBatchOptions::RunAction::None) return RunAction(options);
    // A criteria list is read whole before anything else happens: a refused one ends
    // the run with nothing gathered or edited.
    if (options.strEditsFile) {
        const std::string& path = *options.strEditsFile;
        CCriteriaFileRead list = ReadCriteriaFile(path);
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
    const bool gathers = options.files.empty() && !options.strFilesFrom;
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
    if (!CollectFiles(options, source, files, chosenFolders)) return kExitUsage;
    if (StopRequested()) {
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
