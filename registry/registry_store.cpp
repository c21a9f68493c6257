/*
 * Shares the registry hives, one file for each root key, between the sessions of this process and
 * with other processes. BeginSession loads a hive, Inspect and Change run a caller's function on
 * its key tree, and EndSession lets it go. The first write session takes the lock file; changes
 * stay in memory until the last one ends, when FinishWriting replaces the changed files and
 * releases the lock. The public calls that touch shared state hold m_mutex, and helpers such as
 * Load and FinishWriting rely on their caller holding it.
 */
#include "registry/registry_store.h"

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/paths.h"
#include "registry/registry_text.h"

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
    for (auto& hive : m_hives)
        if (hive.m_root == root) return &hive;
    return nullptr;
}

// Uses the folder fixed by BeginSession, while HiveFilePath asks ConfigFolder afresh and so needs
// no session.
std::string CRegistryStore::HivePath(const CHiveState& hive) const {
    return JoinPath(m_strFolder, std::string(RegistryRootName(hive.m_root)) + ".reg");
}

bool CRegistryStore::AnySession() const {
    if (m_nWriteSessions > 0) return true;
    for (const auto& hive : m_hives)
        if (hive.m_nSessions > 0) return true;
    return false;
}

long CRegistryStore::TakeLock() {
    if (m_strFolder.empty() || !EnsureFolder(m_strFolder) || !FolderWritable(m_strFolder))
        return ERROR_ACCESS_DENIED;
    if (!m_lock.Open(JoinPath(m_strFolder, ".lock"))) return ERROR_ACCESS_DENIED;
    // A stuck copy of the program must not hang this one: the wait has an end.
    const auto deadline = std::chrono::steady_clock::now() + m_lockWait;
    while (true) {
        const CLockFile::Try taken = m_lock.TryLock();
        // The deadline is looked at only after a try, so even a wait of zero makes one attempt.
        // With 50 ms, tries come at about 0, 20, 40 and 60 ms, and the last one gives up.
        if (taken == CLockFile::Try::Locked) return ERROR_SUCCESS;
        if (taken == CLockFile::Try::Failed || std::chrono::steady_clock::now() >= deadline) {
            m_lock.Release();
            // Busy means another holder outlasted the wait; a lock that could not be tried at all
            // is reported as denied access.
            return taken == CLockFile::Try::Busy ? ERROR_TIMEOUT : ERROR_ACCESS_DENIED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CRegistryStore::ReleaseLock() { m_lock.Release(); }

// A hive too large to read is moved aside, under the lock: a writer may have replaced
// it by a sound one since. Missing when it was moved, or what a new read found.
HiveFileRead CRegistryStore::SetLargeHiveAside(CHiveState& hive, bool underLock) {
    const std::string path = HivePath(hive);
    CHiveNotice notice{CHiveNotice::Kind::TooLarge, path, {}, 0};
    HiveFileRead read = HiveFileRead::TooLarge;
    if (!m_bReadOnly) {
        // When the caller already holds the lock, it is neither taken nor released here, since the
        // write sessions still need it.
        const long locked = underLock ? ERROR_SUCCESS : TakeLock();
        if (locked == ERROR_SUCCESS) {
            // Looked at again under a brief lock: a writer may have replaced it meanwhile.
            std::string text;
            bool writable = false;
            // Under the caller's lock the earlier read still stands. Otherwise the file may now be
            // sound, and the new result goes back to Load, which reads it again because this text
            // is local.
            if (!underLock) read = ReadHiveFile(path, text, writable);
            if (read == HiveFileRead::TooLarge) {
                notice.m_strCopy = SetHiveAside(path, notice.m_nError);
                if (!notice.m_strCopy.empty()) read = HiveFileRead::Missing;
            }
            if (!underLock) ReleaseLock();
        } else {
            // The notice carries errno values, so the lock's Win32 status is translated.
            notice.m_nError = locked == ERROR_TIMEOUT ? EWOULDBLOCK : EACCES;
        }
    }
    // Told once: a file moved aside is gone; one left in place is told the first time.
    const bool tell =
        !notice.m_strCopy.empty() || (read == HiveFileRead::TooLarge && hive.m_strToldTooLarge != path);
    if (read == HiveFileRead::TooLarge) hive.m_strToldTooLarge = path;
    if (tell) m_notices.push_back(std::move(notice));
    return read;
}

// A copy of a damaged hive as it was found, made once for each damaged text. Whether
// one is kept: without it the hive must not be written over.
bool CRegistryStore::KeepCopyOfDamage(CHiveState& hive, const std::string& text) {
    const std::string path = HivePath(hive);
    // The same damage at the same path gets the earlier answer, without a second copy or notice.
    if (path == hive.m_strDamagedPath && text == hive.m_strDamagedText) return hive.m_bDamageKept;
    CHiveNotice notice{CHiveNotice::Kind::SkippedLines, path, {}, 0};
    if (!m_bReadOnly) notice.m_strCopy = KeepDamagedCopy(path, text, notice.m_nError);
    hive.m_strDamagedPath = path;
    hive.m_strDamagedText = text;
    // An empty copy name means that nothing was kept, whether in read-only mode or after a
    // failure. Load then leaves the hive unwritable, so the damaged original survives.
    hive.m_bDamageKept = !notice.m_strCopy.empty();
    m_notices.push_back(std::move(notice));
    return hive.m_bDamageKept;
}

void CRegistryStore::Load(CHiveState& hive, bool underLock) {
    const std::string path = HivePath(hive);
    // Parsing fills a fresh tree, and the old one is replaced only further down. Pointers into the
    // old tree die at that moment.
    auto keys = std::make_unique<CHiveKey>(std::string(RegistryRootName(hive.m_root)));
    std::string text;
    bool fileWritable = false;
    HiveFileRead read =
        m_strFolder.empty() ? HiveFileRead::Unusable : ReadHiveFile(path, text, fileWritable);
    if (read == HiveFileRead::TooLarge) {
        read = SetLargeHiveAside(hive, underLock);
        // Another process may have put a sound hive in its place meanwhile.
        if (read == HiveFileRead::Read) read = ReadHiveFile(path, text, fileWritable);
    }
    bool kept = true;  // nothing would be lost by writing the hive over
    // A positive result from ParseHive means damage. The keys it did read are still used.
    if (read == HiveFileRead::Read && ParseHive(text, *keys) > 0) kept = KeepCopyOfDamage(hive, text);

    hive.m_hKeys = std::move(keys);
    // Kept so that FinishWriting can tell whether the formatted hive differs from the file.
    hive.m_strLoadedText = read == HiveFileRead::Read ? text : std::string();
    hive.m_bLoaded = true;
    hive.m_bUnderLock = underLock;
    hive.m_bChanged = false;
    // Writing needs the lock, no unsaved damage, and a file that is absent or was read and is
    // writable. A missing hive under the lock is thus writable and gets created, while one that is
    // too large and still in place, or unusable, is never replaced by an empty tree.
    hive.m_bWritable = underLock && kept &&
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
        // Hives loaded without the lock were only read and have nothing to write.
        if (!hive.m_bUnderLock) continue;
        if (hive.m_bChanged) {
            const std::string text = FormatHive(*hive.m_hKeys);
            // Changes that cancel out, such as a value set and then removed, give the loaded text
            // again and cost no write.
            const long replaced =
                text == hive.m_strLoadedText ? ERROR_SUCCESS : ReplaceHiveFile(HivePath(hive), text);
            if (replaced != ERROR_SUCCESS) {
                // The first failure is the one reported; the remaining hives are still written.
                if (status == ERROR_SUCCESS) status = replaced;
                // Open reading sessions must not go on seeing what never reached the disk.
                if (hive.m_nSessions > 0) Load(hive, true);
            }
        }
        hive.m_bUnderLock = hive.m_bWritable = hive.m_bChanged = false;
    }
    // Released only after the last file is replaced, so another process that takes the lock finds
    // finished hives. Trees with open reading sessions stay loaded.
    ReleaseLock();
    for (auto& hive : m_hives)
        if (hive.m_nSessions == 0) Unload(hive);
    return status;
}

long CRegistryStore::BeginSession(RegistryRoot root, bool write) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    // The folder is chosen only while no session is open, so that lock, reading and writing all
    // stay in one place.
    if (!AnySession()) m_strFolder = ConfigFolder();

    if (write) {
        if (m_bReadOnly) return ERROR_ACCESS_DENIED;
        // Later write sessions share the lock the first one took.
        if (m_nWriteSessions == 0) {
            const long status = TakeLock();
            if (status != ERROR_SUCCESS) return status;
        }
        ++m_nWriteSessions;
        // A tree loaded for reading may be out of date by now, so it is read again under the lock
        // before it can be changed.
        if (!hive->m_bUnderLock) Load(*hive, true);
        if (!hive->m_bWritable) {
            // Undoes the count. If this was the only write session, FinishWriting releases the
            // lock and unloads what no session uses.
            if (--m_nWriteSessions == 0) FinishWriting();
            return ERROR_ACCESS_DENIED;
        }
    } else if (!hive->m_bLoaded) {
        // While a write session is open the lock is held, so a hive first opened for reading
        // counts as loaded under it too.
        Load(*hive, m_nWriteSessions > 0);
    }
    // A write session counts here as well as in m_nWriteSessions; EndSession must be given the
    // same 'write' to take both back.
    ++hive->m_nSessions;
    return ERROR_SUCCESS;
}

long CRegistryStore::EndSession(RegistryRoot root, bool write) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    // Refuses an end without a matching begin, which would take a counter below zero.
    if (hive->m_nSessions == 0 || (write && m_nWriteSessions == 0)) return ERROR_INVALID_HANDLE;

    --hive->m_nSessions;
    // With write sessions open on both roots, ending the first writes nothing; ending the second
    // writes both hives.
    if (write && --m_nWriteSessions == 0) return FinishWriting();
    // A hive under the lock may hold unwritten changes, so it stays loaded until FinishWriting.
    if (hive->m_nSessions == 0 && !hive->m_bUnderLock) Unload(*hive);
    return ERROR_SUCCESS;
}

long CRegistryStore::Inspect(RegistryRoot root, const std::function<long(const CHiveKey&)>& op) {
    CHiveState* hive = StateOf(root);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(m_mutex);
    if (hive->m_nSessions == 0 || !hive->m_hKeys) return ERROR_INVALID_HANDLE;
    // The mutex is held while 'op' runs, so the tree cannot be replaced under it. References into
    // the tree must not be kept after 'op' returns.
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
    // Follows what 'op' says it changed, even when it returns an error, and is never cleared here,
    // so a later call without changes does not lose an earlier one.
    if (changed) hive->m_bChanged = true;
    return status;
}

std::vector<CHiveNotice> CRegistryStore::TakeNotices() {
    std::lock_guard guard(m_mutex);
    // Hands over the notices and leaves the list empty, so each is delivered once.
    return std::exchange(m_notices, {});
}

std::string CRegistryStore::HiveFilePath(RegistryRoot root) const {
    return JoinPath(ConfigFolder(), std::string(RegistryRootName(root)) + ".reg");
}

void CRegistryStore::SetReadOnly(bool readOnly) {
    std::lock_guard guard(m_mutex);
    m_bReadOnly = readOnly;
}

void CRegistryStore::SetLockWait(std::chrono::milliseconds wait) {
    std::lock_guard guard(m_mutex);
    // Takes effect the next time the lock is taken; a wait already running has its deadline fixed.
    m_lockWait = wait;
}

std::chrono::milliseconds CRegistryStore::LockWait() {
    std::lock_guard guard(m_mutex);
    return m_lockWait;
}

}  // namespace qf
