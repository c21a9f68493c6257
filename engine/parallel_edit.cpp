#include "engine/parallel_edit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "engine/file_edits.h"
#include "engine/large_file_turns.h"
#include "engine/same_file.h"
#include "engine/unified_diff.h"
#include "platform/path_info.h"

namespace qf {
namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(100);
// A file is large, and goes through the shared session, from this size on, or from a
// share of the largest file that keeps the workers' own buffers small beside it.
constexpr std::uint64_t kLargeFileFloor = std::uint64_t{4} << 20;

// One file: the list entries that name it, in list order.
struct CUnit {
    std::size_t nFirst = 0;  // into CEditRun::m_entries
    std::size_t nCount = 0;
    std::uint64_t nSize = 0;
    std::atomic<bool> bDone{false};
    // Written by the worker that edits the unit, read by the handing-out thread once
    // bDone is set.
    std::size_t nPrimary = 0;  // the list entry the file is edited under; at first its first
    std::vector<CFileMessage> messages;
    std::string diff;
    std::size_t nEdits = 0;
    bool bHolds = false;  // it holds the run until it is handed out
};

// A session and the scratch space one thread uses for a unit.
struct CWorker {
    explicit CWorker(const CEditRunOptions& options)
        : session([this](const std::string& path,
                         const std::string& reason) { pMessages->push_back({path, reason}); },
                  options.strJournalFolder) {
        session.SetDurable(options.bDurable);
        session.SetChosenFolders(options.chosenFolders);
        session.SetLineBreaks(options.lineBreaks);
        session.SetRun(options.ledgerRun);
        if (options.nMaxFileSize) session.SetMaxFileSize(options.nMaxFileSize);
    }
    CEditSession session;
    std::vector<CFileMessage>* pMessages = nullptr;
    std::vector<const std::string*> paths;
    std::vector<FileEditStatus> outcomes;
    // Units whose file's write the session has staged, in the order staged: each is
    // finished once FlushStaged has written it.
    struct CPending {
        std::size_t unit = 0;
        std::size_t primary = 0;
        std::vector<FileEditStatus> outcomes;
    };
    std::vector<CPending> pending;
};

class CEditRun {
public:
    CEditRun(const std::vector<std::string>& files, std::vector<EditCriterion> criteria,
             const CEditRunOptions& options, const CEditRunEvents& events)
        : m_files(files), m_criteria(std::move(criteria)), m_options(options), m_events(events) {}

    CEditRunResult Run();

private:
    void GroupSameFiles(unsigned workers);
    void Work(CWorker& worker);
    bool EditUnit(std::size_t u, CWorker& worker);
    void EditLargeUnit(std::size_t u, CWorker& worker);
    void FinishUnit(std::size_t u, std::size_t primary, const std::vector<FileEditStatus>& outcomes,
                    CWorker& worker);
    void FlushPending(CWorker& worker);
    bool RunHeld();
    void EndFailedUnit(std::size_t u);
    void HandOut();
    void WaitFor(std::size_t u);
    void WaitWhileHeld();
    bool WorkersEnded();
    bool Cancelled() const;
    unsigned FileChanges(const CUnit& unit) const;

    const std::vector<std::string>& m_files;
    const std::vector<EditCriterion> m_criteria;
    const CEditRunOptions& m_options;
    const CEditRunEvents& m_events;

    std::unique_ptr<CUnit[]> m_units;
    std::size_t m_nUnits = 0;
    std::vector<std::size_t> m_unitOf;   // entry -> unit
    std::vector<std::size_t> m_entries;  // the entries of each unit, unit after unit
    std::uint64_t m_nLargeFrom = 0;

    std::vector<unsigned> m_statuses;
    std::atomic<std::size_t> m_nNextUnit{0};
    std::atomic<std::size_t> m_nEntriesDone{0};

    std::unique_ptr<CWorker> m_largeWorker;
    std::mutex m_largeMutex;  // held while a thread uses m_largeWorker
    std::unique_ptr<CLargeFileTurns> m_largeTurns;

    // The handing-out thread sleeps on m_done while the unit it waits for is not done.
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::atomic<std::size_t> m_nUnitsDone{0};
    unsigned m_nWorkersRunning = 0;  // under m_mutex
    // The units that hold the run (pHoldOnMessage), done and not handed out yet; the
    // workers sleep on m_resume while there are any. Under m_mutex.
    std::size_t m_nHolds = 0;
    std::condition_variable m_resume;
    std::size_t m_nHandedOut = 0;    // the handing-out thread's
    bool m_bCancelled = false;  // the handing-out thread's
    std::atomic<bool> m_bStop{false};  // set when the handing-out thread fails
};

struct CIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    bool bKnown = false;
};

// Runs fn(i) for every i below 'count', on 'threads' threads.
template <typename Fn>
void RunSpread(std::size_t count, unsigned threads, Fn fn) {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([=] {
            for (std::size_t i = count * t / threads; i < count * (t + 1) / threads; ++i) fn(i);
        });
    }
    for (auto& thread : pool) thread.join();
}

void CEditRun::GroupSameFiles(unsigned workers) {
    const std::size_t n = m_files.size();
    std::vector<CIdentity> identities(n);
    RunSpread(n, workers, [&](std::size_t i) {
        CPathInfo info;
        int error = 0;
        if (LookAtPath(m_files[i], info, error))
            identities[i] = {info.device, info.node, info.size, true};
    });

    struct CKeyHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const {
            return std::hash<std::uint64_t>()(key.second) * 31 + std::hash<std::uint64_t>()(key.first);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, CKeyHash> unitOfFile;
    unitOfFile.reserve(n);
    m_unitOf.resize(n);
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < n; ++i) {
        // A path that cannot be looked up is a file of its own; its edits say why.
        std::size_t unit = sizes.size();
        if (identities[i].bKnown)
            unit = unitOfFile.try_emplace({identities[i].device, identities[i].inode}, unit)
                       .first->second;
        if (unit == sizes.size()) sizes.push_back(identities[i].size);
        m_unitOf[i] = unit;
    }

    m_nUnits = sizes.size();
    m_units = std::make_unique<CUnit[]>(m_nUnits);
    for (std::size_t i = 0; i < n; ++i) ++m_units[m_unitOf[i]].nCount;
    std::size_t first = 0;
    std::uint64_t largest = 0;
    for (std::size_t u = 0; u < m_nUnits; ++u) {
        m_units[u].nFirst = first;
        first += m_units[u].nCount;
        m_units[u].nCount = 0;
        m_units[u].nSize = sizes[u];
        largest = std::max(largest, sizes[u]);
    }
    m_entries.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        CUnit& unit = m_units[m_unitOf[i]];
        if (unit.nCount == 0) unit.nPrimary = i;  // until its edit chooses
        m_entries[unit.nFirst + unit.nCount++] = i;
    }
    m_nLargeFrom = std::max(kLargeFileFloor, largest / (4 * std::uint64_t{workers}));
}

// A large file goes beside another through the worker's own session where the run
// allows it; a file that must build its new content meanwhile is given up and, like
// every large file where the run does not allow it, edited alone by the large worker.
void CEditRun::EditLargeUnit(std::size_t u, CWorker& worker) {
    CLargeFileTurns::CTurn turn(*m_largeTurns);
    if (turn.Beside()) {
        // The session's hooks name this turn: they go with it, also when the edit throws.
        struct CHooks {
            CEditSession& session;
            ~CHooks() { session.SetLargeFileTurn({}); }
        } hooks{worker.session};
        worker.session.SetLargeFileTurn({[&turn] { return turn.MayBuild(); }, [&turn] { turn.GoesBeside(); },
                                         turn.Crowded()});
        if (EditUnit(u, worker)) return;
    }
    turn.Alone();
    std::lock_guard lock(m_largeMutex);
    EditUnit(u, *m_largeWorker);
}

// False when the session gave the file up, to be edited again (SetLargeFileTurn).
bool CEditRun::EditUnit(std::size_t u, CWorker& worker) {
    CUnit& unit = m_units[u];
    const std::size_t k = m_criteria.size();
    worker.paths.clear();
    for (std::size_t e = 0; e < unit.nCount; ++e)
        worker.paths.push_back(&m_files[m_entries[unit.nFirst + e]]);
    // The chain runs once, under the primary's path; the other entries are that file.
    const std::size_t primary = PrimaryPathOf(worker.paths);
    const std::string* const path = worker.paths[primary];
    unit.nPrimary = m_entries[unit.nFirst + primary];
    worker.outcomes.assign(k, FileEditStatus::Unchanged);
    worker.pMessages = &unit.messages;

    const std::size_t staged = worker.session.StagedCount();
    worker.session.ApplyAll(m_criteria, std::span(&path, 1), m_options.bWrite, worker.outcomes);
    if (worker.session.Abandoned()) return false;
    unit.nEdits = worker.session.Edits();
    if (worker.session.StagedCount() > staged) {
        // Room for every staged unit was reserved: the staged file always has its unit.
        worker.pending.emplace_back();
        worker.pending.back().unit = u;
        worker.pending.back().primary = primary;
        try {
            worker.pending.back().outcomes = worker.outcomes;
        } catch (...) {  // left empty: the unit ends as failed once written
        }
        if (worker.session.StagingFull()) FlushPending(worker);
        return true;
    }
    FinishUnit(u, primary, worker.outcomes, worker);
    return true;
}

// Writes the files the worker's session has staged, and finishes their units with
// what the writes gave.
void CEditRun::FlushPending(CWorker& worker) {
    if (worker.pending.empty()) return;
    std::vector<FileEditStatus> results;
    try {
        results = worker.session.FlushStaged([&](std::size_t i) {
            worker.pMessages = &m_units[worker.pending[i].unit].messages;
        });
    } catch (...) {
        // Out of memory on the way: what was written stays journaled for the next
        // start; the units end as failed.
        for (const CWorker::CPending& pending : worker.pending) EndFailedUnit(pending.unit);
        worker.pending.clear();
        return;
    }
    for (std::size_t i = 0; i < worker.pending.size(); ++i) {
        CWorker::CPending& pending = worker.pending[i];
        if (pending.outcomes.size() != m_criteria.size()) {  // memory ran out when it was staged
            EndFailedUnit(pending.unit);
            continue;
        }
        if (results[i] != FileEditStatus::Updated) {
            std::replace(pending.outcomes.begin(), pending.outcomes.end(), FileEditStatus::Updated,
                         results[i]);
            m_units[pending.unit].nEdits = 0;
        }
        FinishUnit(pending.unit, pending.primary, pending.outcomes, worker);
    }
    worker.pending.clear();
}

void CEditRun::FinishUnit(std::size_t u, std::size_t primary,
                          const std::vector<FileEditStatus>& outcomes, CWorker& worker) {
    CUnit& unit = m_units[u];
    const std::size_t k = m_criteria.size(), n = m_files.size();
    const std::string* const path = &m_files[m_entries[unit.nFirst + primary]];
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t e = 0; e < unit.nCount; ++e)
            m_statuses[j * n + m_entries[unit.nFirst + e]] = static_cast<unsigned>(
                e == primary ? outcomes[j] : FileEditStatus::SameFile);
    if (m_options.bDiff) {
        try {
            AppendFileDiff(DiffName(*path, m_options.diffBases), worker.session.FormerContent(),
                           worker.session.NewContent(), unit.diff);
        } catch (const std::bad_alloc&) {
            std::string().swap(unit.diff);
            unit.messages.push_back({*path, "there was not enough memory for its diff"});
        }
    }

    bool holds = false;
    if (!unit.messages.empty() && m_options.pHoldOnMessage && m_options.pHoldOnMessage->load()) {
        std::lock_guard lock(m_mutex);
        unit.bHolds = holds = true;
        ++m_nHolds;
    }
    m_nEntriesDone.fetch_add(unit.nCount);
    unit.bDone.store(true);
    // A unit that holds the run is waited for at once: nothing else goes on meanwhile.
    if (holds) {
        std::lock_guard lock(m_mutex);
        m_done.notify_one();
    }
    // The handing-out thread looks again every tenth of a second by itself; waking it
    // for every file would cost more than the file. The last file wakes it.
    if (m_nUnitsDone.fetch_add(1) + 1 == m_nUnits) {
        std::lock_guard lock(m_mutex);
        m_done.notify_one();
    }
}

bool CEditRun::Cancelled() const {
    return m_bStop.load() || (m_options.pCancel && m_options.pCancel->load());
}

// A worker takes units in list order until none is left or the run is stopped; a unit
// it has taken it always finishes, so the units done when every worker has ended are
// exactly those taken.
void CEditRun::Work(CWorker& worker) {
    for (;;) {
        // A staged file is written before the run waits: the unit that holds it may be
        // waiting to be handed out after one of them.
        if (!worker.pending.empty() && RunHeld()) FlushPending(worker);
        WaitWhileHeld();
        if (Cancelled()) break;
        const std::size_t u = m_nNextUnit.fetch_add(1);
        if (u >= m_nUnits) break;
        // Whatever escapes a unit's edit (the edit itself catches everything; its
        // bookkeeping may still run out of memory) ends that unit, never the program.
        try {
            if (m_units[u].nSize >= m_nLargeFrom) {
                EditLargeUnit(u, worker);
            } else {
                EditUnit(u, worker);
            }
        } catch (...) {
            EndFailedUnit(u);
        }
    }
    // A unit taken is always finished, staged ones too.
    FlushPending(worker);
    std::lock_guard lock(m_mutex);
    --m_nWorkersRunning;
    m_done.notify_one();
}

// A unit whose bookkeeping failed: its outcomes are what its edit had set so far, and
// it is told, if memory allows.
void CEditRun::EndFailedUnit(std::size_t u) {
    CUnit& unit = m_units[u];
    if (unit.bDone.load()) return;
    try {
        const std::size_t first = m_entries[unit.nFirst];
        unit.messages.push_back({m_files[first], "an unexpected error stopped its edit"});
    } catch (...) {
    }
    m_nEntriesDone.fetch_add(unit.nCount);
    unit.bDone.store(true);
    if (m_nUnitsDone.fetch_add(1) + 1 == m_nUnits) {
        std::lock_guard lock(m_mutex);
        m_done.notify_one();
    }
}

// A unit taken is always finished, so the units before a holding one are all taken:
// holding can never keep the handing-out thread from reaching it.
void CEditRun::WaitWhileHeld() {
    if (!m_options.pHoldOnMessage) return;
    std::unique_lock lock(m_mutex);
    while (m_nHolds > 0 && m_options.pHoldOnMessage->load() && !Cancelled())
        m_resume.wait_for(lock, kProgressEvery);
}

bool CEditRun::RunHeld() {
    if (!m_options.pHoldOnMessage || !m_options.pHoldOnMessage->load()) return false;
    std::lock_guard lock(m_mutex);
    return m_nHolds > 0;
}

bool CEditRun::WorkersEnded() {
    std::lock_guard lock(m_mutex);
    return m_nWorkersRunning == 0;
}

void CEditRun::WaitFor(std::size_t u) {
    std::unique_lock lock(m_mutex);
    m_done.wait_for(lock, kProgressEvery, [&] { return m_units[u].bDone.load(); });
}

unsigned CEditRun::FileChanges(const CUnit& unit) const {
    const std::size_t n = m_files.size();
    unsigned changes = 0;
    for (std::size_t j = 0; j < m_criteria.size(); ++j)
        for (std::size_t e = 0; e < unit.nCount; ++e)
            if (m_statuses[j * n + m_entries[unit.nFirst + e]] ==
                static_cast<unsigned>(FileEditStatus::Updated))
                ++changes;
    return changes;
}

void CEditRun::HandOut() {
    const std::size_t n = m_files.size();
    auto lastProgress = std::chrono::steady_clock::now();
    const auto progress = [&] {
        if (m_events.progress) m_events.progress(m_nEntriesDone.load(), n);
        lastProgress = std::chrono::steady_clock::now();
    };
    bool skipUndone = false;  // stopped, and every worker has ended
    for (std::size_t i = 0; i < n;) {
        // Stopped: no unit is begun any more, and every entry of a unit that is done is
        // still handed out, in list order; the entries of units no worker took are not.
        if (Cancelled()) m_bCancelled = true;
        CUnit& unit = m_units[m_unitOf[i]];
        if (!unit.bDone.load()) {
            if (skipUndone) {
                ++i;
                continue;
            }
            if (m_bCancelled && WorkersEnded()) {
                skipUndone = true;
                continue;
            }
            WaitFor(m_unitOf[i]);
            progress();
            continue;
        }
        CFileDone done;
        done.nIndex = i;
        done.status = ReportStatus(m_statuses, i, n);
        done.nSameAs = unit.nPrimary;
        const bool primaryEntry = unit.nPrimary == i;
        if (primaryEntry) {
            done.messages = unit.messages;
            done.diff = unit.diff;
            done.nFileChanges = FileChanges(unit);
            done.nFileEdits = unit.nEdits;
        }
        if (m_events.fileDone) m_events.fileDone(done);
        if (primaryEntry) {
            std::vector<CFileMessage>().swap(unit.messages);
            std::string().swap(unit.diff);
            if (unit.bHolds) {
                {
                    std::lock_guard lock(m_mutex);
                    unit.bHolds = false;
                    --m_nHolds;
                }
                m_resume.notify_all();
            }
        }
        ++m_nHandedOut;
        ++i;
        if (i % 256 == 0 && std::chrono::steady_clock::now() - lastProgress >= kProgressEvery)
            progress();
    }
    progress();
}

CEditRunResult CEditRun::Run() {
    CEditRunResult result;
    const std::size_t n = m_files.size();
    m_statuses.assign(m_criteria.size() * n, static_cast<unsigned>(FileEditStatus::Unchanged));
    if (n > 0) {
        unsigned workers = m_options.nWorkers ? m_options.nWorkers
                                              : std::max(1u, std::thread::hardware_concurrency());
        GroupSameFiles(workers);
        workers = static_cast<unsigned>(std::min<std::size_t>(workers, m_nUnits));
        m_largeWorker = std::make_unique<CWorker>(m_options);
        // Two large files at once only for a lone plain Replace, whose large edits
        // mostly make their new content as they write it.
        const bool besideLarge = workers > 1 && m_options.bWrite && !m_options.bDurable &&
                                 m_criteria.size() == 1 && m_criteria[0].kind == CriterionKind::Replace &&
                                 m_criteria[0].options.IsPlain() && m_criteria[0].text != m_criteria[0].replacement;
        m_largeTurns = std::make_unique<CLargeFileTurns>(besideLarge);
        std::vector<std::unique_ptr<CWorker>> pool;
        std::vector<std::thread> threads;
        // What the events throw (the window's requests may) ends the run: the workers
        // stop after the files at hand and are joined before it goes on to the caller.
        std::exception_ptr failure;
        try {
            for (unsigned t = 0; t < workers; ++t) {
                pool.push_back(std::make_unique<CWorker>(m_options));
                // A durable run writes small files in groups, one flush for each; a
                // group keeps its files open, so all groups together stay well within
                // what a process may hold open.
                if (m_options.bDurable) {
                    const std::size_t group = std::clamp<std::size_t>(512 / workers, 16, 256);
                    pool.back()->pending.reserve(group);
                    pool.back()->session.SetStaging(group);
                }
                {
                    std::lock_guard lock(m_mutex);
                    ++m_nWorkersRunning;
                }
                threads.emplace_back([this, worker = pool.back().get()] { Work(*worker); });
            }
            HandOut();
        } catch (...) {
            failure = std::current_exception();
            m_bStop = true;
        }
        for (auto& thread : threads) thread.join();
        if (failure) std::rethrow_exception(failure);
    }
    result.nChanges = static_cast<unsigned>(std::count(
        m_statuses.begin(), m_statuses.end(), static_cast<unsigned>(FileEditStatus::Updated)));
    result.statuses = std::move(m_statuses);
    // Stopped even when every file was done by then: the stop was asked for, and the
    // caller tells it.
    result.bCancelled = m_bCancelled;
    result.nHandedOut = m_nHandedOut;
    return result;
}

std::vector<EditCriterion> KnownKinds(const std::vector<EditCriterion>& criteria) {
    std::vector<EditCriterion> known;
    for (const EditCriterion& criterion : criteria)
        if (static_cast<unsigned>(criterion.kind) < kCriterionKindCount) known.push_back(criterion);
    return known;
}

}  // namespace

CEditRunResult RunEdits(const std::vector<std::string>& files,
                        const std::vector<EditCriterion>& criteria,
                        const CEditRunOptions& options, const CEditRunEvents& events) {
    CEditRun run(files, KnownKinds(criteria), options, events);
    return run.Run();
}

}  // namespace qf
