#include "cvutil/cvu_savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace cv {
namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The new file keeps the old one's permissions; a first file gets the given ones, less
// the umask.
mode_t ModeFor(const std::string& path, unsigned newFileMode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(newFileMode) & ~mask;
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool SaveFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                        const SaveHook& hook, std::string& error, unsigned newFileMode) {
    auto stop = [&](SaveStage stage) { return hook && !hook(stage); };
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = Reason("cannot create a temporary file");
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = why;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (stop(SaveStage::TempCreated)) return fail("interrupted");
    size_t half = bytes.size() / 2;
    if (!WriteAll(fd, bytes.data(), half)) return fail(Reason("write failed"));
    if (stop(SaveStage::HalfWritten)) return fail("interrupted");
    if (!WriteAll(fd, bytes.data() + half, bytes.size() - half))
        return fail(Reason("write failed"));
    if (::fchmod(fd, ModeFor(path, newFileMode)) != 0)
        return fail(Reason("cannot set permissions"));
    if (::fsync(fd) != 0) return fail(Reason("flush failed"));
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(Reason("close failed"));
    if (stop(SaveStage::Synced)) return fail("interrupted");
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(Reason("rename failed"));
    SyncFolder(folder);
    if (stop(SaveStage::Renamed)) {
        error = "interrupted";
        return false;
    }
    return true;
}

}  // namespace cv
