#pragma once
// The per-user registry: one hive file per root key, HKEY_CURRENT_USER.reg and
// HKEY_CLASSES_ROOT.reg, in ConfigFolder() (registry_text.h gives their format).
//
// Work on a hive happens in sessions, one for each open key. A reading session sees
// the hive as it was read when the process's first session on that root began; it
// takes no lock, since a hive file is only ever replaced whole. A writing session
// holds the lock file ".lock" of the folder (flock) from its beginning, when the hive
// is read again under the lock, to the end of the process's last writing session,
// when every changed hive is replaced at once: written to a temporary file in the same
// folder, flushed, renamed over the old one. So two processes never lose each other's
// keys, and a reader (or a crash) only ever meets a hive as a whole session left it.
//
// A hive that cannot be parsed is renamed aside under the lock, to
// "<hive>.damaged" or, when that name is taken, "<hive>.damaged.2", ".3", ...; the
// root then starts empty. Writing sessions are refused (ERROR_ACCESS_DENIED) when the
// hive cannot be written: the folder cannot be made, or its mode grants write
// permission to nobody, or the process may not write it, or the hive file's mode
// grants write permission to nobody, or it is not a regular file, or it is damaged and
// could not be set aside. Mode bits decide even for a process that could override
// them (root), as they do for the files the program edits. A hive file that is a
// symbolic link is replaced at the link's target.
//
// Thread safety: every member may be called from any thread; one mutex guards the
// store. A writing session of one thread shares the lock with the process's other
// writing sessions.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/registry_hive.h"
#include "platform/registry_types.h"

namespace qf {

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
    };

    CRegistryStore() = default;
    CHiveState* StateOf(RegistryRoot root);
    std::string HivePath(const CHiveState& hive) const;
    bool AnySession() const;
    long TakeLock();
    void ReleaseLock();
    void Load(CHiveState& hive, bool underLock);
    void Unload(CHiveState& hive);
    long FinishWriting();

    std::mutex m_mutex;
    std::string m_strFolder;  // taken when a session begins with none open
    int m_hLock = -1;         // the lock file, locked while writing sessions are open
    int m_nWriteSessions = 0;
    CHiveState m_hives[2] = {CHiveState(RegistryRoot::ClassesRoot),
                             CHiveState(RegistryRoot::CurrentUser)};
};

// "HKEY_CURRENT_USER" or "HKEY_CLASSES_ROOT"; empty for an unknown root.
std::string_view RegistryRootName(RegistryRoot root);

}  // namespace qf
