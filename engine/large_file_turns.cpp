/*
 * Every turn draws on one set of counters under a shared mutex, and its own flags record what it
 * must give back. Beside takes a place, GoesBeside lets a second file in, MayBuild or Alone claims
 * sole use, and Leave returns whatever is held.
 */
#include "engine/large_file_turns.h"

namespace qf {

bool CLargeFileTurns::CTurn::Beside() {
    std::unique_lock lock(m_turns.m_mutex);
    m_turns.m_changed.wait(lock, [this] {
        return m_turns.m_bBesideOff || (!m_turns.m_bAlone && m_turns.m_nWaitingAlone == 0 &&
                                        m_turns.m_nDeciding == 0 && m_turns.m_nBeside < kMostBeside);
    });
    if (m_turns.m_bBesideOff) return false;
    // Read before this turn is counted, so it tells of others only.
    m_bCrowded = m_turns.m_nBeside > 0;
    ++m_turns.m_nBeside;
    ++m_turns.m_nDeciding;
    m_bBeside = m_bDeciding = true;
    return true;
}

void CLargeFileTurns::CTurn::GoesBeside() {
    if (!m_bDeciding) return;
    {
        std::lock_guard lock(m_turns.m_mutex);
        --m_turns.m_nDeciding;
    }
    m_bDeciding = false;
    m_turns.m_changed.notify_all();
}

bool CLargeFileTurns::CTurn::MayBuild() {
    std::lock_guard lock(m_turns.m_mutex);
    if (m_bAlone) return true;
    // The 1 is this turn itself; it stays counted while alone, and Leave gives back both.
    if (m_bBeside && m_turns.m_nBeside == 1) {
        m_turns.m_bAlone = true;
        m_bAlone = true;
        if (m_bDeciding) --m_turns.m_nDeciding;
        m_bDeciding = false;
        return true;
    }
    m_turns.m_bBesideOff = true;
    return false;
}

void CLargeFileTurns::CTurn::Alone() {
    // A turn still counted in m_nBeside would wait below for itself forever.
    Leave();
    std::unique_lock lock(m_turns.m_mutex);
    ++m_turns.m_nWaitingAlone;
    m_turns.m_changed.wait(lock, [this] { return !m_turns.m_bAlone && m_turns.m_nBeside == 0; });
    --m_turns.m_nWaitingAlone;
    m_turns.m_bAlone = true;
    m_bAlone = true;
}

void CLargeFileTurns::CTurn::Leave() {
    // Makes a repeated call, such as the destructor's, harmless to the counters.
    if (!m_bBeside && !m_bAlone) return;
    {
        std::lock_guard lock(m_turns.m_mutex);
        if (m_bBeside) --m_turns.m_nBeside;
        if (m_bDeciding) --m_turns.m_nDeciding;
        if (m_bAlone) m_turns.m_bAlone = false;
    }
    m_bBeside = m_bAlone = m_bDeciding = false;
    m_turns.m_changed.notify_all();
}

}  // namespace qf
