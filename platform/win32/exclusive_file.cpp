#include "platform/exclusive_file.h"

#include "platform/fault_seam.h"
#include "platform/paths.h"
#include "platform/win32/wide_path.h"

#include <cerrno>

namespace qf {
namespace {

HANDLE HandleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

OpenError Classify(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return OpenError::DoesNotExist;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return OpenError::AccessDenied;
        default:  // ERROR_SHARING_VIOLATION: the file is open in another program
            return OpenError::Other;
    }
}

// The open file's identity: volume serial number and file index. The index of an NTFS
// file holds a sequence number that changes when its record is reused, so it alone
// tells a replaced file apart. The creation time is left out: any program may set it,
// and Wine reports the time of the last change there, which would make every file that
// an edit wrote look like another one.
bool IdentityOf(HANDLE file, CFileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = FileIndex(info);
    identity.bHasBirth = false;
    return true;
}

// The size and the time of the last write, in one call. The time counts 100 ns steps
// since 1601; it is kept as seconds and nanoseconds of that count, which is enough to
// compare two stamps of one file.
bool StampOf(HANDLE file, CFileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return Failed();
    stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    const std::uint64_t ticks = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    stamp.changedSeconds = static_cast<std::int64_t>(ticks / 10000000);
    stamp.changedNanoseconds = static_cast<std::uint32_t>(ticks % 10000000) * 100;
    return true;
}

}  // namespace

CExclusiveFile::~CExclusiveFile() {
    if (m_fd >= 0) CloseHandle(HandleOf(m_fd));
}

OpenError CExclusiveFile::Open(const std::string& path, bool followLink) {
    m_strOpenFailure.clear();
    if (m_fd >= 0) return OpenError::Other;
    if (!FileOpAllowed(FileOp::Open)) return OpenError::Other;
    const std::string name = LastComponent(path);
    if (name.empty()) return OpenError::Other;

    const std::wstring wide = LongPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing folder on the way is not a missing file.
        if (error == ERROR_FILE_NOT_FOUND) return OpenError::DoesNotExist;
        return FailedOpen(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OpenError::Other;
    if (!followLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return OpenError::Other;
    if (attributes & FILE_ATTRIBUTE_READONLY) return OpenError::AccessDenied;

    // No sharing: while this handle is open no other program can open the file.
    CHandle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                             nullptr));
    if (!file.Valid()) return FailedOpen(GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !IdentityOf(file.get(), m_identity))
        return OpenError::Other;
    m_fd = reinterpret_cast<std::intptr_t>(file.Release());
    return OpenError::None;
}

OpenError CExclusiveFile::FailedOpen(unsigned long error) {
    const OpenError kind = Classify(error);
    // The system's own words are kept where looking at the file again would say
    // nothing better: a program that holds it (and may share it, so that it opens when
    // asked again), a name Windows refuses, an error with no match among the C
    // library's. A missing folder or a refusal is told as on every system.
    const int number = ErrnoOf(error);
    if (kind == OpenError::Other && (number == EBUSY || number == EINVAL || number == EIO))
        m_strOpenFailure = SystemMessage(error);
    return kind;
}

bool CExclusiveFile::Size(std::uint64_t& size) {
    if (!FileOpAllowed(FileOp::Size)) return false;
    if (!StampOf(HandleOf(m_fd), m_readStamp)) return false;
    m_bStamped = true;
    size = m_readStamp.size;
    return true;
}

bool CExclusiveFile::StampNow(CFileStamp& stamp) {
    if (!FileOpAllowed(FileOp::Check)) return false;
    return StampOf(HandleOf(m_fd), stamp);
}

bool CExclusiveFile::ReadAll(std::uint64_t size, CByteBuffer& out) {
    return FileOpAllowed(FileOp::Read) && ReadBytes(size, out);
}

bool CExclusiveFile::ReadBytes(std::uint64_t size, CByteBuffer& out) {
    if (!out.Resize(size)) {
        errno = ENOMEM;
        return false;
    }
    std::size_t got = 0;
    if (!ReadAtOffset(HandleOf(m_fd), 0, out.data(), size, got)) return false;
    out.Resize(got);  // shorter than it was a moment ago
    return true;
}

bool CExclusiveFile::Reserve(std::uint64_t length) {
    if (!FileOpAllowed(FileOp::Reserve)) return false;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (SetFileInformationByHandle(HandleOf(m_fd), FileAllocationInfo, &allocation, sizeof allocation))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return Failed();
    return true;  // a file system that cannot reserve
}

bool CExclusiveFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    if (!FileOpAllowed(FileOp::Write)) return false;
    return WriteAtOffset(HandleOf(m_fd), offset, bytes);
}

bool CExclusiveFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) {
    return FileOpAllowed(FileOp::Read) && ReadExactlyAtOffset(HandleOf(m_fd), offset, into, size);
}

bool CExclusiveFile::CutTo(std::uint64_t length) {
    if (!FileOpAllowed(FileOp::Truncate)) return false;
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(HandleOf(m_fd), FileEndOfFileInfo, &end, sizeof end) || Failed();
}

std::string CExclusiveFile::CanonicalPath() const {
    if (m_fd < 0) return {};
    return FinalPath(HandleOf(m_fd));
}

bool CExclusiveFile::Sync() { return FlushFileBuffers(HandleOf(m_fd)) || Failed(); }

// Flushing a whole volume takes administrator rights here: each file is flushed.
bool CExclusiveFile::SyncFileSystem() { return Sync(); }

bool SyncAll(std::span<CExclusiveFile* const> files) {
    for (CExclusiveFile* file : files)
        if (!file->Sync()) return false;
    return true;
}

bool CExclusiveFile::Close() {
    if (m_fd < 0) return true;
    const HANDLE file = HandleOf(m_fd);
    m_fd = -1;
    const bool allowed = FileOpAllowed(FileOp::Close);
    const bool closed = CloseHandle(file) != 0;
    return allowed && closed;
}

}  // namespace qf
