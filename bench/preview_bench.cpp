// The preview in the window over 20,000 small files in 200 folders, each with one
// change: the time from the command to the preview window, the longest stall of the
// window's thread meanwhile, what the kept diffs cost in memory, and the time to open
// one file's diff. Beside it the batch tool's dry run printing the same diffs.
//
// Settings go to a temporary folder; nothing of the user's is read, nothing is written
// but the tree the benchmark makes.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/corpus.h"
#include "bench/window_watch.h"
#include "ui/control_ids.h"
#include "ui/dialog_template.h"
#include "ui/preview_dlg.h"
#include "ui/quillforge_dlg.h"

int main(int argc, char** argv) {
    using namespace qf::bench;
    const std::string scratch = MakeBenchHome("qf-preview-bench-");
    if (scratch.empty()) return 1;
    QApplication app(argc, argv);

    const std::string root = scratch + "tree/";
    if (mkdir(root.c_str(), 0755) != 0) return 1;
    const auto counts = MakeTree(
        root, 1, 200, 100, [](std::size_t n) { return "page" + std::to_string(n) + ".htm"; },
        [](std::size_t n) {
            return "<h1>Page " + std::to_string(n) + "</h1>\n<p>aaa</p>\n<p>the end</p>\n";
        });
    if (!counts) return 1;
    std::printf("tree: %zu folders, %zu files\n", counts->nFolders, counts->nFiles);

    qf::CQuillforgeDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    Settle();
    qf::Control<QComboBox>(&dialog, qf::IDC_FOLDER)->setEditText(QString::fromLocal8Bit(root.c_str()));
    qf::Control<QComboBox>(&dialog, qf::IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    qf::Control<QCheckBox>(&dialog, qf::IDC_SUBDIRECTORIES)->setChecked(true);
    dialog.OnAddFiles();
    RunUntil([&] { return !dialog.JobRunning(); });
    qf::Control<QComboBox>(&dialog, qf::IDC_KIND)->setCurrentIndex(0);
    qf::Control<QPlainTextEdit>(&dialog, qf::IDC_THIS)->setPlainText(QStringLiteral("aaa"));
    qf::Control<QPlainTextEdit>(&dialog, qf::IDC_WITH)->setPlainText(QStringLiteral("bbb"));
    dialog.Criteria().AddCriterion();
    Settle();

    // Once to warm the page cache, as the batch tool's run below finds it.
    dialog.OnCommand(qf::ID_PREVIEW);
    RunUntil([&] { return dialog.Preview() != nullptr; });
    dialog.Preview()->close();
    Settle();
    malloc_trim(0);
    const std::size_t before = RssBytes();

    CStallWatch watch;
    watch.Start();
    const double preview = Seconds([&] {
        dialog.OnCommand(qf::ID_PREVIEW);
        RunUntil([&] { return dialog.Preview() != nullptr; });
        Settle();
    });
    const qint64 stall = watch.Stop();
    // What the allocator holds freed but has not given back yet is not the preview's.
    malloc_trim(0);
    const std::size_t open = RssBytes();
    qf::CDlgPreview* window = dialog.Preview();
    const qf::CPreviewResult& result = window->Result();

    watch.Start();
    const double diff = Seconds([&] {
        window->OnShowDiff(static_cast<int>(result.files.size()) - 1);
        Settle();
    });
    const qint64 diffStall = watch.Stop();

    const std::string env = "XDG_STATE_HOME='" + scratch + "state' XDG_CONFIG_HOME='" + scratch + "config' ";
    const double batch = Seconds([&] {
        (void)!std::system((env + QF_BATCH_EXE + " -q -n --diff -s -f '" + root +
                            "' -t '*.htm' --replace aaa bbb > /dev/null").c_str());
    });

    std::printf("files listed                     %d\n", dialog.Files().Count());
    std::printf("files that would change          %zu (%u changes)\n", result.files.size(),
                result.nChanges);
    std::printf("preview, command to its window   %7.0f ms  (batch -n --diff %4.0f ms)\n",
                preview * 1e3, batch * 1e3);
    std::printf("longest stall, preview           %7lld ms\n", static_cast<long long>(stall));
    std::printf("open one file's diff             %7.1f ms  (longest stall %lld ms)\n", diff * 1e3,
                static_cast<long long>(diffStall));
    std::printf("diffs kept                       %7.2f MiB; memory with the preview open %+.1f MiB\n",
                MiB(result.diffs.size()), MiB(open) - MiB(before));
    RemoveTree(scratch);
    return 0;
}
