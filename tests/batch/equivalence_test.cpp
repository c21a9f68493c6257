// The batch tool ends with the bytes and the outcomes of the window's edit job: the
// job runs over one copy of a corpus, the batch tool's edit run and its executable
// over identical copies, and every file, every outcome and every message is compared.

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/parallel_edit.h"
#include "engine/criteria_file.h"
#include "engine/edit_job.h"
#include "engine/file_edit_status.h"
#include "engine/file_edits.h"
#include "engine/same_file.h"
#include "tests/batch/batch_process.h"
#include "tests/support/file_facts.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using Corpus = std::vector<std::pair<std::string, std::string>>;  // name, content

// Builds the corpus in 'root' and returns the list of files to edit, relative to it:
// the odd cases are paths listed twice, a hard link and a symbolic link to listed
// files (one listed before its file), a missing file, a missing folder, a folder, a
// read-only file, an empty and a binary file, and every kind of line end.
std::vector<std::string> BuildOddCorpus(const std::string& root) {
    const Corpus files = {
        {"crlf.txt", "old one\r\nold two\r\n"},
        {"lf.txt", "a old b\nold\n"},
        {"no-end.txt", "no line end old"},
        {"lone-cr.txt", "x\rold\ry\n"},
        {"empty.txt", ""},
        {"binary.bin", std::string("old\0old\n", 8)},
        {"nothing.txt", "nothing to find\n"},
        {"same.txt", "same\n"},
        {"twice.txt", "old\n"},
        {"linked.txt", "old linked\r\n"},
        {"read-only.txt", "old\n"},
    };
    for (const auto& [name, content] : files) test::WriteFile(root + name, content);
    test::MakeReadOnly(root + "read-only.txt");
    std::filesystem::create_hard_link(root + "linked.txt", root + "hard-link.txt");
    // Where symbolic links need a right the test lacks (Windows), the name stays
    // missing, on both sides alike.
    std::error_code noRight;
    std::filesystem::create_symlink("lf.txt", root + "sym-link.txt", noRight);
    std::filesystem::create_symlink("no-end.txt", root + "ahead-link.txt", noRight);
    test::MakeFolder(root + "folder.dir");
    return {"crlf.txt",      "twice.txt",     "lf.txt",       "ahead-link.txt", "no-end.txt",
            "lone-cr.txt",   "empty.txt",     "binary.bin",   "hard-link.txt", "nothing.txt",
            "twice.txt",     "same.txt",      "missing.txt",  "linked.txt",   "sym-link.txt",
            "read-only.txt", "folder.dir",    "no-folder/x.txt"};
}

const std::vector<EditCriterion> kOddCriteria = {
    {CriterionKind::Replace, "old", "older"},        // the replacement holds the text
    {CriterionKind::AddToLineStart, "> ", ""},
    {CriterionKind::Replace, "> older", ""},         // deletes what the others made
    {CriterionKind::Replace, "same", "same"},        // Updated, the same bytes
    {CriterionKind::AddToLineEnd, "\r\n;", ""},      // a line break inside the text
    {CriterionKind::AddToFileStart, "HEAD", ""},
    {CriterionKind::AddToFileEnd, "TAIL", ""},
    {CriterionKind::Replace, "\r\n", "\n"},
};

// The regular files below 'root' with their bytes and permissions.
std::map<std::string, std::pair<std::string, std::filesystem::perms>> Files(const std::string& root) {
    std::map<std::string, std::pair<std::string, std::filesystem::perms>> files;
    for (const auto& [path, state] : test::TreeState(root))
        if (state.IsFile()) files[path] = {state.bytes, state.perms};
    return files;
}

std::vector<std::string> Under(const std::string& root, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& name : names) paths.push_back(root + name);
    return paths;
}

// The messages' paths relative to the root, sorted: the job shows them criterion by
// criterion, the batch tool file by file.
std::vector<std::string> Relative(std::vector<std::string> paths, const std::string& root) {
    for (auto& path : paths) path.erase(0, root.size());
    std::sort(paths.begin(), paths.end());
    return paths;
}

struct CJobRun {
    std::vector<unsigned> statuses;
    std::vector<std::size_t> sameAs;  // the entry each entry's file was edited under
    std::vector<std::string> messages;
    std::string summary;
};

CJobRun RunEditJob(const std::vector<std::string>& files,
                   const std::vector<EditCriterion>& criteria, const std::string& journal) {
    test::CRecordingHost host;
    host.bDoNotStopAnswer = false;  // every file told, as the batch tool tells each
    EditJob(host, {true, journal, 0, {}}, {files, criteria});
    return {host.reportStatuses, host.reportSameAs, host.fileAccessMessages,
            host.status[kStatusEdits]};
}

// The codes of a run with those of every entry told as a problem blanked out: the
// window's report shows such a file's outcome from the reason it was told for
// (ToldStatus), whichever codes its criteria gave.
std::vector<unsigned> Untold(std::vector<unsigned> statuses, const std::vector<std::string>& files,
                             const std::vector<std::string>& told) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::find(told.begin(), told.end(), files[i]) == told.end()) continue;
        for (std::size_t at = i; at < statuses.size(); at += files.size()) statuses[at] = 99;
    }
    return statuses;
}

// Each file's messages once: the window tells a file once, whatever number of its
// criteria met the failure.
std::vector<std::string> OncePerFile(std::vector<std::string> messages) {
    messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
    return messages;
}

// The batch tool's edit options that give 'criteria', in order.
void AppendEditOptions(const std::vector<EditCriterion>& criteria, std::vector<std::string>& args) {
    static const char* const kOptions[] = {"--replace", "--line-start", "--line-end",
                                           "--file-start", "--file-end"};
    for (const auto& criterion : criteria) {
        args.push_back(kOptions[static_cast<unsigned>(criterion.kind)]);
        args.push_back(criterion.text);
        if (criterion.kind == CriterionKind::Replace) args.push_back(criterion.replacement);
    }
}

struct CBatchRun {
    CEditRunResult result;
    std::vector<std::string> messages;
    std::vector<FileEditStatus> shown;  // the report's outcome of each entry
    std::vector<std::size_t> sameAs;    // the entry each entry's file was edited under
};

CBatchRun RunBatchEdits(const std::vector<std::string>& files,
                        const std::vector<EditCriterion>& criteria, const std::string& journal,
                        unsigned workers, bool write = true) {
    CBatchRun run;
    CEditRunOptions options;
    options.bWrite = write;
    options.nWorkers = workers;
    options.strJournalFolder = journal;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        EXPECT_EQ(done.nIndex, run.shown.size());  // handed out in list order
        run.shown.push_back(done.status);
        run.sameAs.push_back(done.nSameAs);
        for (const CFileMessage& message : done.messages) run.messages.push_back(message.strPath);
    };
    run.result = RunEdits(files, criteria, options, events);
    return run;
}

class EquivalenceTest : public ::testing::Test {
protected:
    // A fresh copy of the odd corpus in the folder 'name'; the list of its files.
    std::vector<std::string> OddCorpusIn(const std::string& name) {
        test::MakeFolder(temp / name);
        return BuildOddCorpus(temp / name);
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_F(EquivalenceTest, OddCorpusGivesTheJobsBytesOutcomesAndMessages) {
    const std::string jobRoot = temp / "job/";
    const std::vector<std::string> names = OddCorpusIn("job/");
    const CJobRun job = RunEditJob(Under(jobRoot, names), kOddCriteria, folders.JournalFolder());
    const auto expectedFiles = Files(jobRoot);
    ASSERT_EQ(job.statuses.size(), names.size() * kOddCriteria.size());
    // Each file once: twice.txt under its first entry, linked.txt under its hard link
    // listed first, and a symbolic link under its file's own path.
    std::vector<std::size_t> sameAs(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) sameAs[i] = i;
    sameAs[10] = 1;
    sameAs[13] = 8;
    if (std::filesystem::is_symlink(jobRoot + "sym-link.txt")) {
        // Where the system names the folder otherwise than the test does (short names
        // on Windows), no path reads as free of links, and the first entry is taken.
        sameAs[3] = ReachesFileDirectly(jobRoot + "no-end.txt") ? 4 : 3;
        sameAs[4] = sameAs[3];
        sameAs[14] = 2;
    }
    EXPECT_EQ(job.sameAs, sameAs);

    for (const unsigned workers : {1u, 2u, 5u}) {
        SCOPED_TRACE("workers: " + std::to_string(workers));
        const std::string root = temp / ("batch" + std::to_string(workers) + "/");
        OddCorpusIn("batch" + std::to_string(workers) + "/");
        const CBatchRun batch =
            RunBatchEdits(Under(root, names), kOddCriteria, folders.JournalFolder(), workers);

        EXPECT_EQ(Files(root), expectedFiles);
        EXPECT_EQ(Untold(batch.result.statuses, Under(root, names), OncePerFile(batch.messages)),
                  Untold(job.statuses, Under(jobRoot, names), job.messages));
        EXPECT_EQ(batch.sameAs, job.sameAs);
        EXPECT_EQ(Relative(OncePerFile(batch.messages), root), Relative(job.messages, jobRoot));
        EXPECT_EQ(EditSummaryText(batch.result.nChanges, static_cast<unsigned>(names.size())),
                  job.summary);
    }
}

// The executable over a third copy, with the job's CR LF line breaks: its report and
// summary are the job's outcomes, and its files the job's bytes. Where the job reports
// a file it could not open as "Unchanged" (it told the reason in a message), the
// report names the failure.
TEST_F(EquivalenceTest, ExecutableReportsTheJobsOutcomes) {
    const std::string jobRoot = temp / "job/";
    const std::string root = temp / "tool/";
    const std::vector<std::string> names = OddCorpusIn("job/");
    OddCorpusIn("tool/");
    const CJobRun job = RunEditJob(Under(jobRoot, names), kOddCriteria, folders.JournalFolder());

    const std::vector<std::string> toldOf = Relative(job.messages, jobRoot);
    const std::map<std::string, std::string> failureWords = {
        {"folder.dir", "Failed"}, {"no-folder/x.txt", "Not found"}};
    std::string list, expectedOut;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += root + names[i] + '\0';
        const FileEditStatus shown = ReportStatus(job.statuses, i, names.size());
        std::string word = shown == FileEditStatus::SameFile ? SameFileText(root + names[job.sameAs[i]])
                                                             : std::string(StatusText(shown));
        if (shown == FileEditStatus::Unchanged &&
            std::find(toldOf.begin(), toldOf.end(), names[i]) != toldOf.end())
            word = failureWords.at(names[i]);
        expectedOut += word + "\t" + root + names[i] + "\n";
    }
    expectedOut += job.summary + "\n";
    std::vector<std::string> args = {"--files-from", "-", "-0", "--report", "-q", "--line-breaks", "crlf"};
    AppendEditOptions(kOddCriteria, args);

    const test::CBatchResult result = test::RunBatchTool(args, list);
    EXPECT_EQ(result.out, expectedOut);
    EXPECT_EQ(result.nExitStatus, 1);  // a file was missing, read only, or a folder
    EXPECT_EQ(Files(root), Files(jobRoot));
    // One line for every file the job showed a message for, with the reason.
    const std::map<std::string, std::string> reasons = {
        {"missing.txt", "No such file or directory"},
        {"read-only.txt", "no one may write to it"},
        {"folder.dir", "not a regular file"},
        {"no-folder/x.txt", "No such file or directory"},
        {"sym-link.txt", "No such file or directory"},  // where no link could be made
        {"ahead-link.txt", "No such file or directory"},
    };
    std::vector<std::string> expectedErr;
    std::vector<std::string> shown = Relative(job.messages, jobRoot);
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    for (const auto& path : shown) {
        ASSERT_TRUE(reasons.count(path)) << path;
        expectedErr.push_back("quillforge-batch: " + root + path + ": " + reasons.at(path));
    }
    std::vector<std::string> errLines;
    for (std::size_t at = 0, end; (end = result.err.find('\n', at)) != std::string::npos; at = end + 1)
        errLines.push_back(result.err.substr(at, end - at));
    std::sort(errLines.begin(), errLines.end());
    std::sort(expectedErr.begin(), expectedErr.end());
    EXPECT_EQ(errLines, expectedErr);
}

// A criteria list saved to a file and run with --edits leaves the same bytes, report
// and exit status as the same criteria given as edit options.
TEST_F(EquivalenceTest, CriteriaListFileRunsAsItsEditOptions) {
    std::vector<EditCriterion> criteria = kOddCriteria;
    // Options on Windows are characters, so the text there is "café" in UTF-8; on Linux a
    // byte that is no UTF-8 goes through as it is.
#ifdef _WIN32
    criteria.push_back({CriterionKind::Replace, "older", "\x05\tcaf\xC3\xA9\\"});
#else
    criteria.push_back({CriterionKind::Replace, "older", "\x05\tcaf\xE9\\"});
#endif
    criteria.push_back({CriterionKind::AddToLineEnd, " ", ""});
    const std::vector<std::string> names = OddCorpusIn("options/");
    OddCorpusIn("list/");
    std::string reason;
    ASSERT_TRUE(WriteCriteriaFile(temp / "list.qfc", criteria, reason)) << reason;

    std::vector<std::string> args = {"--report", "-q"};
    AppendEditOptions(criteria, args);
    const std::vector<std::string> listArgs = {"--report", "-q", "--edits", temp / "list.qfc"};
    const auto run = [&](std::vector<std::string> args, const std::string& root) {
        args.push_back("--");
        for (const auto& name : names) args.push_back(root + name);
        return test::RunBatchTool(args);
    };
    const test::CBatchResult byOptions = run(args, temp / "options/");
    const test::CBatchResult byList = run(listArgs, temp / "list/");

    EXPECT_EQ(Files(temp / "list/"), Files(temp / "options/"));
    EXPECT_NE(Files(temp / "list/").at("crlf.txt").first, "old one\r\nold two\r\n");
    const auto relative = [](std::string text, const std::string& root) {
        for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.erase(at, root.size());
        return text;
    };
    EXPECT_EQ(relative(byList.out, temp / "list/"), relative(byOptions.out, temp / "options/"));
    EXPECT_EQ(relative(byList.err, temp / "list/"), relative(byOptions.err, temp / "options/"));
    EXPECT_EQ(byList.nExitStatus, byOptions.nExitStatus);
}

// Generated contents and criteria from a small alphabet, so that matches meet, overlap
// and are made and unmade by the criteria before them.
TEST_F(EquivalenceTest, GeneratedContentsAndCriteria) {
    static const char* const kPieces[] = {"a", "b", "ab", "\r", "\n", "\r\n", "ba"};
    static const char* const kTexts[] = {"a", "ab", "b\r", "\n", "\r\n", "ba", "aa"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](auto& array) {
            return std::string(array[random() % std::size(array)]);
        };
        Corpus corpus;
        for (int f = 0; f < 24; ++f) {
            std::string content;
            const unsigned pieces = random() % 40;
            for (unsigned p = 0; p < pieces; ++p) content += pick(kPieces);
            corpus.push_back({std::string("f").append(std::to_string(f)).append(".txt"), content});
        }
        std::vector<EditCriterion> criteria;
        for (unsigned c = 0, count = 1 + random() % 5; c < count; ++c) {
            const auto kind = static_cast<CriterionKind>(random() % kCriterionKindCount);
            criteria.push_back({kind, pick(kTexts),
                                kind == CriterionKind::Replace ? pick(kPieces) + pick(kPieces)
                                                               : std::string()});
        }
        std::vector<std::string> names;
        for (int e = 0; e < 30; ++e) names.push_back(corpus[random() % corpus.size()].first);

        const std::string jobRoot = temp / ("job" + std::to_string(seed) + "/");
        const std::string root = temp / ("batch" + std::to_string(seed) + "/");
        for (const std::string& folder : {jobRoot, root}) {
            test::MakeFolder(folder);
            for (const auto& [name, content] : corpus) test::WriteFile(folder + name, content);
        }
        const CJobRun job = RunEditJob(Under(jobRoot, names), criteria, folders.JournalFolder());
        const CBatchRun batch =
            RunBatchEdits(Under(root, names), criteria, folders.JournalFolder(), 3);
        EXPECT_EQ(Files(root), Files(jobRoot));
        EXPECT_EQ(batch.result.statuses, job.statuses);
        EXPECT_EQ(batch.sameAs, job.sameAs);
    }
}

// A dry run reports what the real run does and leaves every byte, time and inode.
TEST_F(EquivalenceTest, DryRunPredictsTheOutcomesAndWritesNothing) {
    const std::string jobRoot = temp / "job/";
    const std::string root = temp / "dry/";
    const std::vector<std::string> names = OddCorpusIn("job/");
    OddCorpusIn("dry/");
    const std::string journal = temp / "journal/";
    const CJobRun job = RunEditJob(Under(jobRoot, names), kOddCriteria, journal);

    const auto before = test::TreeState(root);
    const CBatchRun dry = RunBatchEdits(Under(root, names), kOddCriteria, journal + "dry/", 2,
                                        false);
    EXPECT_EQ(Untold(dry.result.statuses, Under(root, names), OncePerFile(dry.messages)),
              Untold(job.statuses, Under(jobRoot, names), job.messages));
    EXPECT_EQ(test::TreeState(root), before);
    EXPECT_FALSE(std::filesystem::exists(journal + "dry"));  // not even a journal slot
}

TEST(ReportStatus, UpdatedWinsThenTheFirstProblem) {
    // Two criteria over three files, criterion by criterion.
    const std::vector<unsigned> statuses = {0, 2, 3,   // first criterion
                                            1, 0, 0};  // second criterion
    EXPECT_EQ(ReportStatus(statuses, 0, 3), FileEditStatus::Updated);
    EXPECT_EQ(ReportStatus(statuses, 1, 3), FileEditStatus::NotFound);
    EXPECT_EQ(ReportStatus(statuses, 2, 3), FileEditStatus::ReadOnly);
    EXPECT_EQ(ReportStatus({0, 0}, 1, 2), FileEditStatus::Unchanged);
}

}  // namespace
}  // namespace qf
