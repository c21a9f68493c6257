#pragma once
// The journal that keeps a file's former content safe while the file is rewritten.
//
// Each worker owns one slot: a file in the per-user state folder, locked while the
// worker holds it and rewritten in place for every edit (creating or shortening files
// costs far more than rewriting one). Before the first byte of a file changes, the
// slot takes the file's path, device, inode, former content and the hashes of the
// former and the new content, and is marked active; once the file holds its new
// content the slot is marked done. A slot left active by a process that died is
// played back at the next start: a file that holds neither its former nor its new
// content gets its former content back.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class CJournalSlot {
public:
    CJournalSlot() = default;
    ~CJournalSlot();
    CJournalSlot(const CJournalSlot&) = delete;
    CJournalSlot& operator=(const CJournalSlot&) = delete;

    // Takes the first slot in 'folder' that no other worker holds, creating the folder
    // and the slot when needed; a slot left active is played back first. False when no
    // slot can be had.
    bool Open(const std::string& folder);
    bool IsOpen() const { return m_fd >= 0; }

    // Records an edit about to happen and marks the slot active. With 'durable', the
    // slot reaches the disk before this returns.
    bool Record(const std::string& path, dev_t device, ino_t inode, std::string_view oldContent,
                std::string_view newContent, bool durable);
    // Marks the recorded edit done.
    bool MarkDone();

private:
    int m_fd = -1;
};

// What the window and the batch tool tell the user for each file that a playback
// restored.
inline constexpr std::string_view kRestoredFileMessage =
    "An interrupted edit was undone; the former content is back in: %s";
std::string RestoredFileText(std::string_view path);

// Plays back every slot in 'folder' that was left active and that no running worker
// holds. Returns the paths of the files whose former content was restored.
std::vector<std::string> PlayBackJournal(const std::string& folder);

}  // namespace qf
