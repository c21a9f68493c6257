#include "batch/batch_run.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/file_list.h"
#include "batch/gather_host.h"
#include "batch/parallel_edit.h"
#include "batch/progress_bar.h"
#include "engine/edit_job.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/ledger.h"
#include "platform/paths.h"
#include "selection/gather_job.h"
#include "settings/settings.h"

namespace qf {
namespace {

void PrintError(const std::string& line) {
    std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void PrintOut(std::string_view bytes) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// The files to edit: the list given, or the files the gather job finds. For gathered
// files, 'chosenFolders' receives the folder searched, free of links.
bool CollectFiles(const CBatchOptions& options, std::vector<std::string>& files,
                  std::vector<std::string>& chosenFolders) {
    if (options.strFilesFrom) {
        if (ReadFileList(*options.strFilesFrom, options.bNulSeparated, files)) return true;
        PrintError(UsageErrorLine("--files-from: cannot read '" + *options.strFilesFrom +
                                  "': " + std::strerror(errno)));
        return false;
    }
    // The saved settings are read only for what the command line leaves open.
    CSettings saved;
    if (!options.strTypes || !options.strFrom || !options.bSubdirs) saved = LoadSettings();
    std::atomic<bool> cancel{false};
    const CGatherInputs inputs{options.strTypes.value_or(saved.m_strCurrentFilter),
                               options.strFrom.value_or(saved.m_strWorkingDir),
                               options.bSubdirs.value_or(saved.m_bIncludeSubdirectories != 0),
                               cancel};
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
        PrintOut(file);
        std::fputc(end, stdout);
    }
}

int Edit(const CBatchOptions& options, const std::vector<std::string>& files,
         std::vector<std::string> chosenFolders) {
    CProgressBar bar(!options.bQuiet && isatty(STDERR_FILENO));
    // On a terminal the report lines and the bar share the screen: the bar steps
    // aside for them and comes back with the next progress.
    const bool outputOnScreen = isatty(STDOUT_FILENO) && (options.bReport || options.bDiff);
    bool failed = false;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        if (outputOnScreen) bar.Clear();
        if (!done.messages.empty()) {
            bar.Clear();
            for (const CFileMessage& message : done.messages)
                PrintError(FileAccessMessageText(message.strPath) +
                           (message.strReason.empty() ? "" : ": " + message.strReason));
            failed = true;
        }
        if (done.status == FileEditStatus::NotFound || done.status == FileEditStatus::ReadOnly ||
            done.status == FileEditStatus::Failed)
            failed = true;
        if (options.bReport) {
            std::string line(StatusText(done.status));
            line += '\t';
            line += files[done.nIndex];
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
    run.strJournalFolder = StateFolder();
    run.chosenFolders = std::move(chosenFolders);
    const CEditRunResult result = RunEdits(files, options.criteria, run, events);
    bar.Clear();

    // The per-criterion outcomes count too: a Replace that found no file fails the run
    // even where a later criterion's outcome is the one reported.
    for (const unsigned status : result.statuses)
        if (status == static_cast<unsigned>(FileEditStatus::NotFound) ||
            status == static_cast<unsigned>(FileEditStatus::ReadOnly))
            failed = true;
    PrintOut(EditSummaryText(result.nChanges, static_cast<unsigned>(files.size())) + "\n");
    if (options.bDryRun && !options.bQuiet) PrintError("Dry run: no file was changed.");
    return failed ? kExitFileFailed : kExitSuccess;
}

}  // namespace

int RunBatch(const CBatchOptions& options) {
    // A dry run writes nothing, so it leaves an interrupted run's journal for later.
    const std::string journal = StateFolder();
    if (!options.bDryRun) {
        // Nothing is edited without a journal to keep the former content in.
        std::string reason;
        if (!options.bList && !PrepareJournalFolder(journal, reason)) {
            PrintError("quillforge-batch: " + JournalFolderErrorText(journal, reason));
            return kExitFileFailed;
        }
        for (const CPlaybackNotice& notice : PlayBackJournal(journal))
            PrintError(PlaybackNoticeText(notice));
    }
    std::vector<std::string> files, chosenFolders;
    if (!CollectFiles(options, files, chosenFolders)) return kExitUsage;
    if (options.bList) {
        PrintList(files, options.bNulSeparated);
        return kExitSuccess;
    }
    return Edit(options, files, std::move(chosenFolders));
}

}  // namespace qf
