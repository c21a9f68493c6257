#pragma once
// Playing back the ledgers of edit runs that did not end: a process killed while it
// rewrote a file, or a rewrite whose rollback failed.
//
// For each record still active, the file is put back to its former content only when
// it can be nothing but what an interrupted write or rollback leaves: the same file
// (identity), a length between the former and the new one, and every byte equal to
// the former or to the new content at its place. The new content is rebuilt from the
// former one and the record's criteria and checked against its recorded hash, and the
// former one against its own, so the check is exact. A file that holds its former or
// its new content whole is settled as it is. Anything else was changed by someone
// after the crash: it is left as it is, and the former content, where it can be
// rebuilt, is kept as a copy in the journal folder's "kept" folder. Every restore and
// every record that cannot be settled yet is told; a ledger that another user owns or
// others may write is never played back.

#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct CPlaybackNotice {
    enum class Kind {
        Restored,   // the former content is back in the file
        Kept,       // the file was left as it is; strDetail: the copy of its former content
        LeftAlone,  // the file was changed, replaced or removed since; nothing to keep
        TryLater,   // the file could not be checked now; strDetail: why
        Refused,    // a ledger that is not safe to trust; strPath: the ledger
    };
    Kind kind = Kind::Restored;
    std::string strPath;
    std::string strDetail;
};

// Plays back every ledger in 'folder' that no running edit holds. Ledgers whose
// records are all settled are deleted.
std::vector<CPlaybackNotice> PlayBackJournal(const std::string& folder);

// One line for a notice, e.g. "An interrupted edit was undone; the former content is
// back in: PATH".
std::string PlaybackNoticeText(const CPlaybackNotice& notice);
inline constexpr std::string_view kRestoredFileMessage =
    "An interrupted edit was undone; the former content is back in: %s";
std::string RestoredFileText(std::string_view path);
// The window's one message for all the notices of a playback.
std::string PlaybackMessage(const std::vector<CPlaybackNotice>& notices);

}  // namespace qf
