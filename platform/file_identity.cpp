/*
 * Decides whether two identities denote one file, by inode and birth time.
 */
#include "platform/exclusive_file.h"

namespace qf {

bool CFileIdentity::Matches(const CFileIdentity& other) const {
    if (device != other.device || inode != other.inode) return false;
    // With either birth time unknown, device and inode alone decide.
    if (!bHasBirth || !other.bHasBirth) return true;
    return birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
}

bool CFileIdentity::MatchesMoved(const CFileIdentity& other) const {
    // The device is ignored, so an unknown birth time means no match.
    return inode == other.inode && bHasBirth && other.bHasBirth &&
           birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
}

}  // namespace qf
