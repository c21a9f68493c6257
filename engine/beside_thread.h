#pragma once
// Work run on a second thread beside the caller's own, for passes over hundreds of MiB
// that split in two: each core takes a half (and, for a mapped file, the cost of
// touching its pages for the first time).

#include <functional>
#include <thread>
#include <utility>

namespace qf {

class CBesideThread {
public:
    // Starts 'work' on a thread of its own; without a thread to be had, Join runs it.
    explicit CBesideThread(std::function<void()> work) : m_work(std::move(work)) {
        try {
            m_thread = std::thread(m_work);
        } catch (...) {
        }
    }
    ~CBesideThread() { Join(); }
    CBesideThread(const CBesideThread&) = delete;
    CBesideThread& operator=(const CBesideThread&) = delete;

    // Waits until the work is done.
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
        else if (m_work)
            m_work();
        m_work = nullptr;
    }

private:
    std::function<void()> m_work;
    std::thread m_thread;
};

}  // namespace qf
