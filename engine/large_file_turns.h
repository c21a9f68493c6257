#pragma once
// Whose turn it is to edit a large file, so that the large files of a run take at
// most about two of the largest file's size in memory together.
//
// A large file is read in place: its mapping takes its size. One whose new content is
// built in memory takes that much again, and so goes alone. One whose new content is
// made as it is written (fresh_content.h) takes little more than its mapping, and two
// such files may go beside each other. Which kind a file is shows only after its
// search, so a second file starts only once the first has shown it goes on beside:
// the first, alone meanwhile, may still build. A file edited beside another asks
// before it builds, and when another large file is under way it is given up untouched
// and edited again alone. After the first such file, every large file of the run goes
// alone: the search it wasted is not wasted again.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace qf {

class CLargeFileTurns {
public:
    // Whether large files may go beside each other at all in this run.
    explicit CLargeFileTurns(bool beside) : m_bBesideOff(!beside) {}

    // One edit's hold on its turn: at first beside others (when that is still allowed),
    // alone once it has asked for that.
    class CTurn {
    public:
        explicit CTurn(CLargeFileTurns& turns) : m_turns(turns) {}
        CTurn(const CTurn&) = delete;
        CTurn& operator=(const CTurn&) = delete;
        ~CTurn() { Leave(); }
        // Waits for a turn beside others; false when large files go alone now.
        bool Beside();
        // Whether another large file was under way when this one's turn came.
        bool Crowded() const { return m_bCrowded; }
        // Tells that the file goes on without building: another may start beside it.
        void GoesBeside();
        // Whether the file may build its new content now: yes when it goes alone, or
        // when no other large file is under way (it then goes alone until it leaves).
        bool MayBuild();
        // Waits until no other large file is under way, and goes alone.
        void Alone();
        void Leave();

    private:
        CLargeFileTurns& m_turns;
        bool m_bBeside = false;
        bool m_bAlone = false;
        bool m_bDeciding = false;  // beside, and not yet shown whether it builds
        bool m_bCrowded = false;
    };

private:
    static constexpr std::size_t kMostBeside = 2;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nBeside = 0;        // large files under way beside each other
    std::size_t m_nDeciding = 0;      // of them, those not yet shown whether they build
    bool m_bAlone = false;            // a large file goes alone
    std::size_t m_nWaitingAlone = 0;  // files waiting to go alone, before any new one
    bool m_bBesideOff;
};

}  // namespace qf
