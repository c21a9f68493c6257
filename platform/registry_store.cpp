/*
 * Shares one parsed tree per root among all sessions of the process. BeginSession loads the tree
 * when needed and counts the session, Inspect and Change run a callback on it, and EndSession
 * counts down until FinishWriting writes the changes, releases the lock and drops unused trees.
 * These public calls take m_mutex; the private helpers rely on it being held and do not lock it
 * themselves.
 */
#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"
#include "platform/registry_file.h"
#include "platform/registry_text.h"

namespace qf {

std::string_view RegistryRootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RegistryRoot::CurrentUser:
            return "HKEY_CURRENT_USER";
    }
    return {};
}

CRegistryStore& CRegistryStore::Instance() {
    static CRegistryStore store;
    return store;
}

CRegistryStore::CHiveState* CRegistryStore::StateOf(RegistryRoot root) {
    // m_root does not change after construction, so callers may search before taking the mutex.
    for (auto& hive : m_hives)
        if (hive.m_root == root) return &hive;
    return nullptr;
}

std::string CRegistryStore::HivePath(const CHiveState& hive) const {
    return JoinPath(m_strFolder, std::string(RegistryRootName(hive.m_root)) + ".reg");
}

// While a session is open the folder must stay as it is, or a hive could be written to a different
// place from the one it was read from.
bool CRegistryStore::AnySession() const {
    if (m_nWriteSessions > 0) return true;
    for (const auto& hive : m_hives)
        if (hive.m_nSessions > 0) return true;
    return false;
}

long CRegistryStore::TakeLock() {
    if (m_strFolder.empty() || !EnsureFolder(m_strFolder) || !FolderWritable(m_strFolder))
        return ERROR_ACCESS_DENIED;
    // The lock is on this separate file because a hive is replaced by rename: a lock on the hive
    // would stay with the old file.
    const int fd = ::open(JoinPath(m_strFolder, ".lock").c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return ERROR_ACCESS_DENIED;
    // A signal can interrupt the wait, which is then taken up again.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
    }
    m_hLock = fd;
    return ERROR_SUCCESS;
}

void CRegistryStore::ReleaseLock() {
    // Closing the descriptor gives up the flock; the file itself stays for the next writer.
    if (m_hLock >= 0) ::close(m_hLock);
    m_hLock = -1;
}

void CRegistryStore::Load(CHiveState& hive, bool underLock) {
    const std::string name(RegistryRootName(hive.m_root));
    const std::string path = HivePath(hive);
    auto keys = std::make_unique<CHiveKey>(name);
    std::string text;
    bool fileWritable = false;
    HiveFileRead read = HiveFileRead::Unusable;
    bool damaged = false;
    const auto readAndParse = [&] {
        // A parse that failed may have left keys behind, so each attempt starts from an empty
        // tree.
        keys = std::make_unique<CHiveKey>(name);
        read = m_strFolder.empty() ? HiveFileRead::Unusable
                                   : ReadHiveFile(path, text, fileWritable);
        damaged = read == HiveFileRead::Read && !ParseHive(text, *keys);
    };
    readAndParse();

    if (damaged) {
        // Only under the lock may the file be moved: a writer may have replaced the
        // damaged file by a sound one since it was read.
        const bool briefLock = !underLock && TakeLock() == ERROR_SUCCESS;
        if (briefLock) readAndParse();
        if (damaged && (underLock || briefLock) && SetHiveAside(path)) {
            damaged = false;
            read = HiveFileRead::Missing;
            text.clear();
        }
        if (briefLock) ReleaseLock();
        // A damaged hive counts as an empty root, without the keys parsed before the error.
        if (damaged || read == HiveFileRead::Missing) keys = std::make_unique<CHiveKey>(name);
    }

    hive.m_hKeys = std::move(keys);
    // FinishWriting compares the new text with this one to tell whether the file needs replacing.
    hive.m_strLoadedText = read == HiveFileRead::Read ? text : std::string();
    hive.m_bLoaded = true;
    hive.m_bUnderLock = underLock;
    hive.m_bChanged = false;
    // A missing file may be created, but one that is unreadable or too large must not be replaced
    // by a tree that lacks its contents. A file with mode 0444 is read, yet writing is refused.
    hive.m_bWritable = underLock && !damaged &&
                       (read == HiveFileRead::Missing || (read == HiveFileRead::Read && fileWritable));
}

void CRegistryStore::Unload(CHiveState& hive) {
    hive.m_hKeys.reset();
    hive.m_strLoadedText.clear();
    hive.m_bLoaded = hive.m_bUnderLock = hive.m_bWritable = hive.m_bChanged = false;
}

long CRegistryStore::FinishWriting() {
    long status = ERROR_SUCCESS;
    for (auto& hive : m_hives) {
        if (!hive.m_bUnderLock) continue;
        if (hive.m_bChanged) {
            const std::string text = FormatHive(*hive.m_hKeys);
            // Changes that cancel out, such as a value set and then set back, give the loaded text
            // again and leave the file alone.
            const long replaced =
                text == hive.m_strLoadedText ? ERROR_SUCCESS : ReplaceHiveFile(HivePath(hive), text);
            if (replaced != ERROR_SUCCESS) {
                // The first failure is the one reported; the other hives are still tried.
                if (status == ERROR_SUCCESS) status = replaced;
                // Open reading sessions must not go on seeing what never reached the disk.
                if (hive.m_nSessions > 0) Load(hive, true);
            }
        }
        // The reload above sets m_bUnderLock again, so the flags are cleared after it. The tree
        // stays for reading sessions.
        hive.m_bUnderLock = hive.m_bWritable = hive.m_bChanged = false;
    }
    // Released only after every replacement, so the next process to get the lock reads the
    // finished files.
    ReleaseLock();
    // Hives whose sessions ended earlier were kept for this write and can go now.
    for (auto& hive : m_hives)
        if (hive.m_nSessions == 0) Unload(hive);
    return status;
}

long CRegistryStore::BeginSession(RegistryRoot root, bool write) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    if (!AnySession()) m_strFolder = ConfigFolder();

    if (write) {
        if (m_nWriteSessions == 0) {
            const long status = TakeLock();
            if (status != ERROR_SUCCESS) return status;
        }
        ++m_nWriteSessions;
        // A hive already read under this lock may hold changes not yet written, which a second
        // load would discard. One read without the lock may be out of date and is read again, also
        // for its open reading sessions.
        if (!hive->m_bUnderLock) Load(*hive, true);
        if (!hive->m_bWritable) {
            // The refused session was counted already. If it was the only writing one,
            // FinishWriting releases the lock taken above.
            if (--m_nWriteSessions == 0) FinishWriting();
            return ERROR_ACCESS_DENIED;
        }
    } else if (!hive->m_bLoaded) {
        // With a writing session open the lock is already held, and Load must know it: a second
        // flock through a new descriptor would wait for the first one forever.
        Load(*hive, m_nWriteSessions > 0);
    }
    ++hive->m_nSessions;
    return ERROR_SUCCESS;
}

long CRegistryStore::EndSession(RegistryRoot root, bool write) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    if (hive->m_nSessions == 0 || (write && m_nWriteSessions == 0)) return ERROR_INVALID_HANDLE;

    --hive->m_nSessions;
    if (write && --m_nWriteSessions == 0) return FinishWriting();
    // A hive under the lock stays loaded though its count is 0, as its changes wait for the last
    // writing session. A writer on one root may end while another root's writer goes on.
    if (hive->m_nSessions == 0 && !hive->m_bUnderLock) Unload(*hive);
    return ERROR_SUCCESS;
}

long CRegistryStore::Inspect(RegistryRoot root, const std::function<long(const CHiveKey&)>& op) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    if (hive->m_nSessions == 0 || !hive->m_hKeys) return ERROR_INVALID_HANDLE;
    // The mutex is held while 'op' runs, so it must not call the store again, nor keep the
    // reference after returning.
    return op(*hive->m_hKeys);
}

long CRegistryStore::Change(RegistryRoot root, const std::function<long(CHiveKey&, bool&)>& op) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    if (hive->m_nSessions == 0 || !hive->m_hKeys) return ERROR_INVALID_HANDLE;
    if (!hive->m_bUnderLock || !hive->m_bWritable) return ERROR_ACCESS_DENIED;
    bool changed = false;
    const long status = op(*hive->m_hKeys, changed);
    // The flag is only raised here, so a later 'op' that changes nothing does not cancel earlier
    // changes. It counts even when 'op' returns an error, since the tree may have changed by then.
    if (changed) hive->m_bChanged = true;
    return status;
}

}  // namespace qf
