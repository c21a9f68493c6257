#pragma once
// The per-user registry: one hive file per root key, HKEY_CURRENT_USER.reg and
// HKEY_CLASSES_ROOT.reg, in ConfigFolder() (registry_text.h gives their format).
//
// Work on a hive happens in sessions, one for each open key. A reading session sees
// the hive as it was read when the process's first session on that root began; it
// takes no lock, since a hive file is only ever replaced whole. A writing session
// holds the lock file ".lock" of the folder (CLockFile) from its beginning, when the hive
// is read again under the lock, to the end of the process's last writing session,
// when every changed hive is replaced at once: written to a temporary file in the same
// folder, flushed, renamed over the old one. So two processes never lose each other's
// keys, and a reader (or a crash) only ever meets a hive as a whole session left it.
//
// A hive with lines that cannot be read keeps every value that can: a copy of the file
// as found is kept in "<hive>.damaged" (or ".damaged.2", ".3", ... when that name is
// taken by another file; a copy holding the same bytes is used again), and the hive
// itself stays until the next save writes it back without those lines. A hive larger
// than the store reads is not read: it is renamed aside under the lock to such a name
// and the root starts empty. Either is told once per process through TakeNotices.
// Writing sessions are refused (ERROR_ACCESS_DENIED) when the hive cannot be written:
// the folder cannot be made, or its mode grants write permission to nobody, or the
// process may not write it, or the hive file's mode grants write permission to
// nobody, or it is not a regular file, or it is damaged and no copy of it could be
// kept. Mode bits decide even for a process that could override them (root), as they
// do for the files the program edits. A hive file that is a symbolic link is replaced
// at the link's target.
//
// The lock is waited for at most LockWait (5 seconds unless set); past it, a writing
// session is refused with ERROR_TIMEOUT and nothing on disk changes. A store set to
// read only creates, renames and writes nothing at all in the folder, not even the
// lock file: writing sessions are refused and no copy of a damaged hive is made.
//
// Thread safety: every member may be called from any thread; one mutex guards the
// store. A writing session of one thread shares the lock with the process's other
// writing sessions.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lock_file.h"
#include "platform/registry_file.h"
#include "registry/registry_hive.h"
#include "platform/registry_types.h"

namespace qf {

// Something reading a hive met that the user must hear of.
struct CHiveNotice {
    enum class Kind {
        SkippedLines,  // lines that could not be read were skipped; the rest was kept
        TooLarge,      // the file was larger than the store reads and was not read
    };
    Kind m_kind = Kind::SkippedLines;
    std::string m_strHive;  // the hive file's path
    std::string m_strCopy;  // the copy kept, or where the file was moved; "" when none
    int m_nError = 0;       // why there is no copy: a system error number, 0 when the
                            // store was set to read only
};

class CRegistryStore {
public:
    // The process's store.
    static CRegistryStore& Instance();

    // Begins a session on a root's hive. ERROR_INVALID_HANDLE for an unknown root;
    // for a writing session ERROR_ACCESS_DENIED when the hive cannot be written.
    // Blocks while another process holds the lock.
    long BeginSession(RegistryRoot root, bool write);
    // Ends a session begun with the same arguments. When it was the process's last
    // writing session, changed hives are replaced and the lock is released; the status
    // is then that of replacing them (ERROR_DISK_FULL, ERROR_ACCESS_DENIED,
    // ERROR_WRITE_FAULT), and nothing of those changes remains.
    long EndSession(RegistryRoot root, bool write);

    // Runs 'op' on the root key of a hive that has a session, returning its status;
    // ERROR_INVALID_HANDLE when it has none.
    long Inspect(RegistryRoot root, const std::function<long(const CHiveKey&)>& op);
    // The same for a change: ERROR_ACCESS_DENIED unless a writing session is open.
    // 'op' sets its bool when it changed the hive.
    long Change(RegistryRoot root, const std::function<long(CHiveKey&, bool&)>& op);

    // What reading hives met since the last call, each hive's trouble once per process.
    std::vector<CHiveNotice> TakeNotices();

    // The path of a root's hive file in the current configuration folder.
    std::string HiveFilePath(RegistryRoot root) const;

    void SetReadOnly(bool readOnly);
    void SetLockWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds LockWait();

private:
    // What the process holds of one root's hive.
    struct CHiveState {
        explicit CHiveState(RegistryRoot root) : m_root(root) {}
        RegistryRoot m_root;
        int m_nSessions = 0;
        bool m_bLoaded = false;
        bool m_bUnderLock = false;  // read while this process held the lock, and still held
        bool m_bWritable = false;   // may be replaced (meaningful under the lock only)
        bool m_bChanged = false;
        std::string m_strLoadedText;  // the file's text as read ("" when there was none)
        std::unique_ptr<CHiveKey> m_hKeys;
        // The damaged hive last met (its path and text) and whether a copy of it is
        // kept, and the too large hive last told of: each is told only once.
        std::string m_strDamagedPath;
        std::string m_strDamagedText;
        bool m_bDamageKept = false;
        std::string m_strToldTooLarge;
    };

    CRegistryStore() = default;
    CHiveState* StateOf(RegistryRoot root);
    std::string HivePath(const CHiveState& hive) const;
    bool AnySession() const;
    long TakeLock();
    void ReleaseLock();
    void Load(CHiveState& hive, bool underLock);
    HiveFileRead SetLargeHiveAside(CHiveState& hive, bool underLock);
    bool KeepCopyOfDamage(CHiveState& hive, const std::string& text);
    void Unload(CHiveState& hive);
    long FinishWriting();

    std::mutex m_mutex;
    std::string m_strFolder;  // taken when a session begins with none open
    CLockFile m_lock;         // the lock file, locked while writing sessions are open
    int m_nWriteSessions = 0;
    bool m_bReadOnly = false;
    std::chrono::milliseconds m_lockWait{5000};
    std::vector<CHiveNotice> m_notices;
    CHiveState m_hives[2] = {CHiveState(RegistryRoot::ClassesRoot),
                             CHiveState(RegistryRoot::CurrentUser)};
};

// "HKEY_CURRENT_USER" or "HKEY_CLASSES_ROOT"; empty for an unknown root.
std::string_view RegistryRootName(RegistryRoot root);

}  // namespace qf
