// The window under load, measured on a real display (run it under Xvfb): 200,000
// files in 2,000 folders gathered into the list, Select All, Remove Selected and
// Remove All on that list, a Go over all of them with its report, Cancel during a
// gather, and what the list and the report cost in memory. Beside it the batch tool's
// --list and its edit of the same files. The longest stall of the window's thread is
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
#include "ui/control_ids.h"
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
    // 2,000 subfolders of 100 small pages each, and 100 in the root: 200,100 files.
    const auto counts = qf::bench::MakeTree(
        root, 1, 2000, 100, [](std::size_t n) { return "page" + std::to_string(n) + ".htm"; },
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

    // Cancel during a gather: how long the press takes to give the window back.
    dialog.OnCommand(qf::ID_REMOVE_ALL_FILES);
    dialog.OnAddFiles();
    QElapsedTimer soon;
    soon.start();
    RunUntil([&] { return soon.elapsed() >= 150; });
    const double cancel = Seconds([&] { dialog.OnCancelJob(); });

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
    std::printf("Cancel during a gather       %7.1f ms\n", cancel * 1e3);
    std::printf("memory: idle %.1f MiB; list of %d files +%.1f MiB\n", MiB(idleRss), listed,
                MiB(listRss) - MiB(idleRss));
    std::printf("memory against the filled list before Go: report open %+.1f MiB, report closed "
                "%+.1f MiB (%+.1f MiB once the allocator gives freed memory back)\n",
                MiB(reportRss) - MiB(beforeGoRss), MiB(afterReportRss) - MiB(beforeGoRss),
                MiB(afterReportTrimmedRss) - MiB(beforeGoRss));
    qf::bench::RemoveTree(scratch);
    return 0;
}
