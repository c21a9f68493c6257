// The window under load, measured on a real display (run it under Xvfb): 200,000
// files in 2,000 folders (QF_WINDOW_FOLDERS sets the number of folders of 100 files:
// 10000 for a million) gathered into the list, Select All, Remove Selected and Remove
// All on that list, a Go over all of them with three criteria and its report, the undo
// question for a run that changed every file, opening a criteria list that holds a
// 2 MB text, Cancel during a gather, and what the list and the report cost in memory,
// and what the idle window holds after all that. Beside it the batch tool's --list, its
// edit of the same files and its --runs. The longest stall of the window's thread is
// the longest gap between ticks of a 5 ms timer on it.
//
// Settings and the journal go to a temporary folder; nothing of the user's is read.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "bench/window_watch.h"
#include "engine/criteria_file.h"
#include "ui/control_ids.h"
#include "ui/criteria_editor.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/dialog_template.h"
#include "ui/quillforge_dlg.h"
#include "ui/results_dlg.h"

namespace {

using qf::bench::CStallWatch;
using qf::bench::MiB;
using qf::bench::RssBytes;
using qf::bench::RunUntil;
using qf::bench::Seconds;
using qf::bench::Settle;

void Shell(const std::string& line) { (void)!std::system(line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    const std::string scratch = qf::bench::MakeBenchHome("qf-window-bench-");
    if (scratch.empty()) return 1;
    QApplication app(argc, argv);

    const std::string root = scratch + "tree/";
    if (mkdir(root.c_str(), 0755) != 0) return 1;
    // 2,000 subfolders (or QF_WINDOW_FOLDERS) of 100 small pages each, and 100 in the
    // root: 200,100 files.
    const char* foldersSet = std::getenv("QF_WINDOW_FOLDERS");
    const std::size_t folders = foldersSet ? std::strtoul(foldersSet, nullptr, 10) : 2000;
    const auto counts = qf::bench::MakeTree(
        root, 1, folders, 100, [](std::size_t n) { return "page" + std::to_string(n) + ".htm"; },
        [](std::size_t) { return std::string("<p>aaa</p>\n"); });
    if (!counts) return 1;
    std::printf("tree: %zu folders, %zu files\n", counts->nFolders, counts->nFiles);

    const std::string batch = QF_BATCH_EXE;
    const std::string env = "XDG_STATE_HOME='" + scratch + "state' XDG_CONFIG_HOME='" + scratch + "config' ";
    Shell(env + batch + " -q -l -s -f '" + root + "' -t '*.htm' > /dev/null");  // warm
    const double batchList = Seconds([&] {
        Shell(env + batch + " -q -l -s -f '" + root + "' -t '*.htm' > /dev/null");
    });
    Shell(env + batch + " -q -l -0 -s -f '" + root + "' -t '*.htm' > '" + scratch + "list'");

    qf::CQuillforgeDlg dialog;
    std::size_t reportRss = 0;
    double reportOpen = 0;
    qint64 reportStall = 0;
    dialog.m_runReport = [&](qf::CJobReport run) {
        QElapsedTimer clock;
        clock.start();
        {
            qf::CDlgResults report(&dialog);
            report.m_reportFiles = std::move(run.files);
            report.m_reportStatuses = std::move(run.statuses);
            report.m_reportSameAs = std::move(run.sameAs);
            report.m_reportEdits = std::move(run.edits);
            report.OnInitDialog();
            report.show();
            reportStall = clock.elapsed();  // building the table does not return to the loop
            Settle();
            reportOpen = static_cast<double>(clock.elapsed()) / 1e3;
            reportRss = RssBytes();
        }
    };
    dialog.OnInitDialog();
    dialog.show();
    Settle();
    const std::size_t idleRss = RssBytes();
    { struct mallinfo2 mi = mallinfo2(); std::printf("DEBUG start inuse %.1f MiB, free %.1f MiB, arena %.1f, mmap %.1f\n", mi.uordblks/1048576.0, mi.fordblks/1048576.0, mi.arena/1048576.0, mi.hblkhd/1048576.0); }

    auto* folder = qf::Control<QComboBox>(&dialog, qf::IDC_FOLDER);
    folder->setEditText(QString::fromLocal8Bit(root.c_str()));
    qf::Control<QComboBox>(&dialog, qf::IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    qf::Control<QCheckBox>(&dialog, qf::IDC_SUBDIRECTORIES)->setChecked(true);

    CStallWatch watch;
    watch.Start();
    const double gather = Seconds([&] {
        dialog.OnAddFiles();
        RunUntil([&] { return !dialog.JobRunning(); });
        Settle();
    });
    const qint64 gatherStall = watch.Stop();
    const std::size_t listRss = RssBytes();
    const int listed = dialog.Files().Count();
    std::vector<std::string> paths = dialog.Files().Paths();

    watch.Start();
    const double selectAll = Seconds([&] { dialog.OnCommand(qf::ID_SELECT_ALL_FILES); Settle(); });
    const double removeSelected = Seconds([&] { dialog.OnCommand(qf::ID_REMOVE_SELECTED_FILES); Settle(); });
    const qint64 commandStall = watch.Stop();

    // Every other row selected: 100,000 separate ranges (set up untimed).
    std::vector<std::pair<int, std::string>> batchItems;
    for (std::size_t i = 0; i < paths.size(); ++i) batchItems.emplace_back(static_cast<int>(i), paths[i]);
    dialog.Files().InsertBatch(batchItems);
    std::vector<std::string>().swap(paths);
    auto* list = qf::Control<QListView>(&dialog, qf::IDC_FILE_LIST);
    QItemSelection alternate;
    for (int row = 0; row < listed; row += 2)
        alternate.select(list->model()->index(row, 0), list->model()->index(row, 0));
    list->selectionModel()->select(alternate, QItemSelectionModel::Select);
    Settle();
    const double removeScattered = Seconds([&] { dialog.OnCommand(qf::ID_REMOVE_SELECTED_FILES); Settle(); });
    const double removeAll = Seconds([&] { dialog.OnCommand(qf::ID_REMOVE_ALL_FILES); Settle(); });

    // Go over every file with three criteria: "aaa" becomes "bbb", and two replacements
    // that find nothing; the batch tool then runs three that turn it back.
    dialog.Files().InsertBatch(batchItems);
    qf::Control<QComboBox>(&dialog, qf::IDC_KIND)->setCurrentIndex(0);
    for (const auto& [text, with] : {std::pair{"aaa", "bbb"}, std::pair{"zzz", "yyy"}, std::pair{"qqq", "ppp"}}) {
        qf::Control<QPlainTextEdit>(&dialog, qf::IDC_THIS)->setPlainText(QString::fromUtf8(text));
        qf::Control<QPlainTextEdit>(&dialog, qf::IDC_WITH)->setPlainText(QString::fromUtf8(with));
        dialog.Criteria().AddCriterion();
    }
    std::vector<std::pair<int, std::string>>().swap(batchItems);  // the bench's own copies
    Settle();
    malloc_trim(0);
    const std::size_t beforeGoRss = RssBytes();
    watch.Start();
    const double go = Seconds([&] {
        dialog.OnGo();
        RunUntil([&] { return !dialog.Writing() && !dialog.JobRunning(); });
    });
    const qint64 goStall = watch.Stop();
    Settle();
    const std::size_t afterReportRss = RssBytes();
    // What the allocator holds freed but has not given back yet is not the report's.
    malloc_trim(0);
    const std::size_t afterReportTrimmedRss = RssBytes();
    const double batchEdit = Seconds([&] {
        Shell(env + batch + " -q --files-from '" + scratch + "list' -0 --replace bbb aaa --replace yyy zzz --replace ppp qqq > /dev/null");
    });

    // The undo question for the newest run, the batch tool's, which changed every file:
    // from the command to the question on screen, answered No at once.
    double undoAsk = 0;
    QElapsedTimer asking;
    qf::SetQuestionHook([&](QWidget*, const QString& text) {
        undoAsk = static_cast<double>(asking.nsecsElapsed()) / 1e9;
        std::printf("DEBUG %s\n", qPrintable(text));
        return false;
    });
    watch.Start();
    asking.start();
    dialog.OnUndoLastRun();
    Settle();
    const qint64 undoStall = watch.Stop();
    qf::SetQuestionHook({});
    const double batchRuns = Seconds([&] { Shell(env + batch + " --runs > /dev/null"); });

    // A criteria list of three criteria, one of them with a 2 MB text, opened through
    // the menu; the file dialog answers with its path.
    const std::string criteriaPath = scratch + "big.qfc";
    {
        std::string big;
        while (big.size() < (2u << 20)) big += "The quick brown fox jumps over the lazy dog. ";
        const std::vector<qf::EditCriterion> criteria = {
            {qf::CriterionKind::Replace, "aaa", big},
            {qf::CriterionKind::AddToLineEnd, "<!-- end -->", ""},
            {qf::CriterionKind::Replace, big.substr(0, 4096), "short"}};
        std::string reason;
        if (!qf::WriteCriteriaFile(criteriaPath, criteria, reason)) return 1;
    }
    qf::SetFileDialogHook([&](QWidget*, const qf::CFileDialogRequest&) {
        return QString::fromLocal8Bit(criteriaPath.c_str());
    });
    watch.Start();
    const double openCriteria = Seconds([&] {
        dialog.OnCommand(qf::ID_OPEN_CRITERIA);
        Settle();
    });
    const qint64 openStall = watch.Stop();
    qf::SetFileDialogHook({});
    const int opened = dialog.Criteria().CriterionCount();

    // Cancel during a gather: how long the press takes to give the window back.
    dialog.OnCommand(qf::ID_REMOVE_ALL_FILES);
    dialog.OnAddFiles();
    QElapsedTimer soon;
    soon.start();
    RunUntil([&] { return soon.elapsed() >= 150; });
    const double cancel = Seconds([&] { dialog.OnCancelJob(); });

    // The idle window after the session, with both lists emptied, against its start.
    dialog.OnCommand(qf::ID_REMOVE_ALL_FILES);
    dialog.OnCommand(qf::ID_REMOVE_ALL_CRITERIA);
    Settle();
    const std::size_t idleAfterRss = RssBytes();
    malloc_trim(0);
    std::printf("DEBUG trimmed after: %.1f MiB\n", MiB(RssBytes()));
    { struct mallinfo2 mi = mallinfo2(); std::printf("DEBUG inuse %.1f MiB, free %.1f MiB, arena %.1f, mmap %.1f\n", mi.uordblks/1048576.0, mi.fordblks/1048576.0, mi.arena/1048576.0, mi.hblkhd/1048576.0); }

    std::printf("files listed                 %d\n", listed);
    std::printf("gather in the window         %7.0f ms  (batch --list %4.0f ms, ratio %.2f)\n",
                gather * 1e3, batchList * 1e3, gather / batchList);
    std::printf("longest stall, gather        %7lld ms\n", static_cast<long long>(gatherStall));
    std::printf("Select All Files             %7.1f ms\n", selectAll * 1e3);
    std::printf("Remove Selected (all)        %7.1f ms\n", removeSelected * 1e3);
    std::printf("Remove Selected (every other)%7.1f ms\n", removeScattered * 1e3);
    std::printf("Remove All Files             %7.1f ms\n", removeAll * 1e3);
    std::printf("longest stall, commands      %7lld ms\n", static_cast<long long>(commandStall));
    std::printf("Go in the window             %7.0f ms  (batch %4.0f ms, ratio %.2f)\n", go * 1e3,
                batchEdit * 1e3, go / batchEdit);
    std::printf("longest stall, Go + report   %7lld ms  (report table built in %lld ms, shown in %.0f ms)\n",
                static_cast<long long>(goStall), static_cast<long long>(reportStall), reportOpen * 1e3);
    std::printf("undo question (every file)   %7.1f ms  (longest stall %lld ms; batch --runs %.0f ms)\n",
                undoAsk * 1e3, static_cast<long long>(undoStall), batchRuns * 1e3);
    std::printf("open criteria (2 MB text)    %7.0f ms  (longest stall %lld ms, %d criteria)\n",
                openCriteria * 1e3, static_cast<long long>(openStall), opened);
    std::printf("Cancel during a gather       %7.1f ms\n", cancel * 1e3);
    std::printf("memory: idle %.1f MiB; list of %d files +%.1f MiB\n", MiB(idleRss), listed,
                MiB(listRss) - MiB(idleRss));
    std::printf("memory against the filled list before Go: report open %+.1f MiB, report closed "
                "%+.1f MiB (%+.1f MiB once the allocator gives freed memory back)\n",
                MiB(reportRss) - MiB(beforeGoRss), MiB(afterReportRss) - MiB(beforeGoRss),
                MiB(afterReportTrimmedRss) - MiB(beforeGoRss));
    std::printf("memory: idle after the session, lists emptied: %.1f MiB (%+.1f MiB against the start)\n",
                MiB(idleAfterRss), MiB(idleAfterRss) - MiB(idleRss));
    qf::bench::RemoveTree(scratch);
    return 0;
}
