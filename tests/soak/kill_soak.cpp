/*
 * Kills the batch tool at random moments while it edits a corpus, and checks that no file is left
 * with anything but its former or its new content. One undisturbed run is timed first and sets the
 * range of the kill moments. Each kill is followed by a playback start of the tool, and the next
 * run continues on the files as they then stand. After a set number of kills a run is left to
 * finish, its result is checked, and the corpus is reset for the next job. The first problem found
 * ends the soak.
 */
#include "tests/soak/kill_soak.h"

#include <chrono>
#include <random>
#include <thread>

#include "engine/content_edits.h"
#include "tests/support/child_process.h"
#include "tests/support/file_facts.h"
#include "tests/support/temp_folder.h"

namespace qf::test {
namespace {

// The job: two replacements, one growing and one shrinking the files. Running it
// again on a finished file changes nothing, so a later run completes an interrupted
// job.
const std::vector<std::string> kEdits = {"--replace", "alpha", "omega-omega",
                                         "--replace", "beta", "b"};

// Both contents are worked out before any run, so each check is a plain comparison with what is on
// disk.
struct CSoakFile {
    std::string path;
    std::string former;
    std::string fresh;
    std::uint64_t node = 0;  // which file it is
};

// Stops at the first word that reaches the size, so the text runs over by at most 8 bytes, within
// the reserve. "alphabet" has the edit hit the inside of a word: it becomes "omega-omegabet".
std::string MakeContent(std::mt19937& rng, std::size_t bytes) {
    static constexpr std::string_view kWords[] = {"alpha", "beta", "gamma", "delta", "\r\n",
                                                  "\n",    "text", "beta\n", "alphabet"};
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        text += kWords[rng() % std::size(kWords)];
        text += ' ';
    }
    return text;
}

std::string NewContent(std::string content) {
    // kEdits comes in threes of option, old and new text: i = 0 takes entries 1 and 2, i = 3 takes
    // 4 and 5. The tool gets the same list, so expectation and job cannot drift apart.
    for (std::size_t i = 0; i + 2 < kEdits.size(); i += 3)
        ReplaceAll(content, kEdits[i + 1], kEdits[i + 2], CCodePage::SingleByte());
    return content;
}

// Counts the text wherever it stands, not only at the start of a line.
int CountLines(const std::string& text, std::string_view start) {
    int count = 0;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        ++count;
    return count;
}

class CKillSoak {
public:
    CKillSoak(const CKillSoakOptions& options, std::ostream* progress)
        : m_options(options), m_progress(progress), m_rng(options.nSeed) {}

    CKillSoakFigures Run();

private:
    void MakeCorpus();
    void ResetCorpus();
    std::vector<std::string> JobArgs() const;
    // After a kill: every file former, new, or put back by the tool's next start.
    void CheckAfterKill();
    // After a run that ended by itself: every file new, nothing else in the folder.
    void CheckCompleted(int status);
    // Keeps the first 20 texts and drops the rest. Run also reads the list as its stop sign, so
    // adding one here ends the kill loop.
    void Problem(std::string text) {
        if (m_figures.problems.size() < 20) m_figures.problems.push_back(std::move(text));
    }

    CKillSoakOptions m_options;
    std::ostream* m_progress;
    // One generator serves both contents and kill moments, so an added or removed draw changes
    // everything after it for the same seed.
    std::mt19937 m_rng;
    CTempFolder m_root;
    std::vector<CSoakFile> m_files;
    CKillSoakFigures m_figures;
};

void CKillSoak::MakeCorpus() {
    MakeFolder(m_root / "files");
    MakeFolder(m_root / "empty");
    for (int i = 0; i < m_options.nSmallFiles + m_options.nLargeFiles; ++i) {
        const bool large = i >= m_options.nSmallFiles;
        const std::string folder = m_root / ("files/d" + std::to_string(i % 10) + "/");
        // The first ten files fall into d0 to d9 in turn, so each folder is made just before its
        // first file.
        if (i < 10) MakeFolder(folder);
        CSoakFile file;
        file.path = folder + "f" + std::to_string(i) + ".txt";
        // Small files aim for 100 to 4,099 bytes.
        file.former = MakeContent(m_rng, large ? m_options.nLargeBytes : 100 + m_rng() % 4000);
        file.fresh = NewContent(file.former);
        WriteFile(file.path, file.former);
        // Later checks compare with this number, so the tool's edits and the rewrites in
        // ResetCorpus must both keep the file and not put a new one in its place.
        file.node = FactsOf(file.path).node;
        m_files.push_back(std::move(file));
    }
}

void CKillSoak::ResetCorpus() {
    for (const CSoakFile& file : m_files)
        if (ReadFile(file.path) != file.former) WriteFile(file.path, file.former);
}

std::vector<std::string> CKillSoak::JobArgs() const {
    std::vector<std::string> args = {"-q", "-f", m_root / "files", "-s", "-t", "*.txt"};
    args.insert(args.end(), kEdits.begin(), kEdits.end());
    return args;
}

void CKillSoak::CheckAfterKill() {
    // Torn files are counted before the playback and are no problem yet: a half-written file is
    // what the journal is there to put back.
    std::vector<const CSoakFile*> torn;
    for (const CSoakFile& file : m_files) {
        const std::string now = ReadFile(file.path);
        if (now != file.former && now != file.fresh) torn.push_back(&file);
        if (FactsOf(file.path).node != file.node) Problem("inode changed: " + file.path);
    }
    m_figures.nTornFiles += static_cast<int>(torn.size());

    // The next start plays the journal back; --list on an empty folder edits nothing
    // else, so what changes now is the playback's doing.
    const std::string errPath = m_root / "playback.err";
    CRunningProcess playback;
    if (!playback.Start(m_options.strBatchExe, {"-q", "--list", "-f", m_root / "empty", "-t", "*"}, errPath) ||
        playback.Wait() != 0)
        Problem("the playback run failed");
    m_figures.nRestoredFiles += CountLines(ReadFile(errPath), "An interrupted edit was undone");
    // Reads everything again, as only the state after playback decides. A file torn above that now
    // holds its former content leaves nLostFiles alone; one that is still neither is lost.
    for (const CSoakFile& file : m_files) {
        const std::string now = ReadFile(file.path);
        if (now != file.former && now != file.fresh) {
            ++m_figures.nLostFiles;
            Problem("lost after playback: " + file.path);
        }
    }
}

// A job counts as completed by content alone; a bad status is noted separately. One wrong file is
// enough, so the scan stops there.
void CKillSoak::CheckCompleted(int status) {
    if (status != 0)
        Problem("a completing run failed with status " + std::to_string(status));
    bool allNew = true;
    for (const CSoakFile& file : m_files)
        if (ReadFile(file.path) != file.fresh) {
            allNew = false;
            Problem("not new after a completing run: " + file.path);
            break;
        }
    if (allNew) ++m_figures.nJobsCompleted;
}

CKillSoakFigures CKillSoak::Run() {
    MakeCorpus();
    const std::string errPath = m_root / "run.err";

    // A whole run, timed, sets the range of the kill moments.
    const auto start = std::chrono::steady_clock::now();
    CRunningProcess first;
    if (!first.Start(m_options.strBatchExe, JobArgs(), errPath)) {
        Problem("cannot start " + m_options.strBatchExe);
        return m_figures;
    }
    // If this run already fails, the problem it records keeps the kill loop from starting.
    CheckCompleted(first.Wait());
    const auto fullRun = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ResetCorpus();
    if (m_progress) *m_progress << "a whole run takes " << fullRun.count() / 1000 << " ms" << std::endl;

    // Kills since the last reset. The corpus is not restored between them, so later runs start on
    // a mix of former and new files.
    int killsIntoJob = 0;
    while (m_figures.nKills < m_options.nKills && m_figures.problems.empty()) {
        CRunningProcess run;
        if (!run.Start(m_options.strBatchExe, JobArgs(), errPath)) {
            Problem("cannot start " + m_options.strBatchExe);
            break;
        }
        // With nKillsPerJob = 3, three runs are killed and the fourth is left alone and must
        // finish the job.
        if (killsIntoJob < m_options.nKillsPerJob) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(m_rng() % (fullRun.count() + 1)));
            run.Kill();
        }
        const int status = run.Wait();
        if (status < 0) {  // killed before it ended by itself
            ++m_figures.nKills;
            ++killsIntoJob;
            CheckAfterKill();
            if (m_progress && m_figures.nKills % 50 == 0)
                *m_progress << m_figures.nKills << " kills, " << m_figures.nTornFiles
                            << " files caught half written, " << m_figures.nLostFiles
                            << " lost" << std::endl;
            continue;
        }
        // Also reached when a run finished before its kill came. It does not count as a kill, but
        // must have completed the job like an undisturbed one.
        CheckCompleted(status);
        ResetCorpus();
        killsIntoJob = 0;
    }
    return m_figures;
}

}  // namespace

// The temporary soak object owns the corpus folder, so both are gone once the figures are
// returned. progress may be null.
CKillSoakFigures RunKillSoak(const CKillSoakOptions& options, std::ostream* progress) {
    return CKillSoak(options, progress).Run();
}

}  // namespace qf::test
