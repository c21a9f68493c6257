// The least an in-place replacement can cost: every regular file under a folder is
// read whole into a reused buffer, searched with memmem, and written back in place
// from its first change with pwrite (cut when it shrank). No journal, no lock, no
// undo, one thread. The speed table measures the batch tool against it.
//
// Usage: floor_edit TEXT WITH FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Walk finds the files and EditFile changes them one at a time. The two vectors are members so
// that their memory carries over from file to file, and failures adds up over the whole run to
// decide the exit code.
struct CFloorEdit {
    std::string_view text;
    std::string_view with;
    // Grows to the largest file met and never shrinks, so bytes past the current file's length are
    // left over from earlier ones; EditFile stops at 'done', not at the vector's size.
    std::vector<char> former;
    std::vector<char> fresh;
    int failures = 0;

    void EditFile(int dirFd, const char* name) {
        const int fd = openat(dirFd, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            ++failures;
            if (fd >= 0) close(fd);
            return;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        if (former.size() < size) former.resize(size);
        std::size_t done = 0;
        // pread may return fewer bytes than asked, so it repeats from where it stopped; 0 means
        // the file ended sooner than fstat said.
        while (done < size) {
            const ssize_t n = pread(fd, former.data() + done, size - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        const char* begin = former.data();
        const char* end = begin + done;
        // Without a match the file is closed unwritten, so its bytes and modification time stay as
        // they were.
        const void* hit = memmem(begin, done, text.data(), text.size());
        if (!hit) {
            close(fd);
            return;
        }
        // The new content from the first change to the end.
        const auto first = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
        fresh.clear();
        const char* at = begin + first;
        // With "ab" -> "c", "xxabyab" gives first = 2 and fresh = "cyc": three bytes go to offset
        // 2 and the file is cut from 7 bytes to 5. The search resumes after each match, so
        // replacements are not searched again and matches never overlap.
        while (hit) {
            const char* h = static_cast<const char*>(hit);
            fresh.insert(fresh.end(), at, h);
            fresh.insert(fresh.end(), with.begin(), with.end());
            at = h + text.size();
            hit = memmem(at, static_cast<std::size_t>(end - at), text.data(), text.size());
        }
        fresh.insert(fresh.end(), at, end);
        std::size_t written = 0;
        while (written < fresh.size()) {
            const ssize_t n = pwrite(fd, fresh.data() + written, fresh.size() - written,
                                     static_cast<off_t>(first + written));
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        if (written != fresh.size()) ++failures;
        if (first + fresh.size() < done && ftruncate(fd, static_cast<off_t>(first + fresh.size())) != 0)
            ++failures;
        close(fd);
    }

    void Walk(int dirFd) {
        // On success the stream owns dirFd and closedir closes it; on failure it is still ours to
        // close.
        DIR* dir = fdopendir(dirFd);
        if (!dir) {
            close(dirFd);
            ++failures;
            return;
        }
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            // Following "." or ".." would walk the same folders without end; other names with a
            // leading dot are handled normally.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                // The parent's stream stays open during the recursion, so each level of depth
                // holds a descriptor.
                const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (sub >= 0) Walk(sub);
            } else if (type == DT_REG) {
                EditFile(dirfd(dir), name);
            }
        }
        closedir(dir);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // An empty TEXT would match without advancing and keep EditFile's loop running forever; an
    // empty WITH is fine and deletes the matches.
    if (argc != 4 || argv[1][0] == 0) {
        std::fprintf(stderr, "usage: floor_edit TEXT WITH FOLDER\n");
        return 2;
    }
    CFloorEdit floor;
    floor.text = argv[1];
    floor.with = argv[2];
    const int root = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[3]);
        return 1;
    }
    floor.Walk(root);
    return floor.failures ? 1 : 0;
}
