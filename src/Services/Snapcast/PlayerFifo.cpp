#include "Services/Snapcast/PlayerFifo.h"

#include "Runtime/Translation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace echomesh {

namespace {

// `sentence` names the path as %1 and the system's reason as %2.
std::string failed(const char* sentence, const std::filesystem::path& path) {
    return filledIn(translated("Snapcast", sentence), {path.string(), std::strerror(errno)});
}

} // namespace

std::optional<std::filesystem::path> PlayerFifo::defaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(runtime) / "echomesh" / "other-rooms.fifo";
}

std::unique_ptr<PlayerFifo> PlayerFifo::make(const std::filesystem::path& path,
                                             std::string& outWhy) {
    const auto folder = path.parent_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        outWhy =
            failed(ECHOMESH_TRANSLATABLE("Snapcast", "could not make the folder %1: %2"), folder);
        return nullptr;
    }
    // The folder must be a folder of the user's own that nobody else can put anything into.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 0077) != 0) {
        outWhy = filledIn(translated("Snapcast", "%1 is not a folder of yours that only you can "
                                                 "open; the speakers in other rooms need one"),
                          {folder.string()});
        return nullptr;
    }
    // unlink() removes a link itself, never what it leads to.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        outWhy = failed(ECHOMESH_TRANSLATABLE("Snapcast", "could not remove %1: %2"), path);
        return nullptr;
    }
    if (::mkfifo(path.c_str(), 0600) != 0) {
        outWhy = failed(ECHOMESH_TRANSLATABLE("Snapcast", "could not make the FIFO %1: %2"), path);
        return nullptr;
    }
    // Read and write, so that the open neither waits for the other end nor ends it.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        outWhy = failed(ECHOMESH_TRANSLATABLE("Snapcast", "could not open the FIFO %1: %2"), path);
        return nullptr;
    }
    std::unique_ptr<PlayerFifo> fifo(new PlayerFifo(path, descriptor));
    fifo->keepSize();
    return fifo;
}

PlayerFifo::~PlayerFifo() {
    ::close(descriptor_);
    ::unlink(path_.c_str());
}

bool PlayerFifo::keepSize() const {
    return ::fcntl(descriptor_, F_SETPIPE_SZ, size) >= size;
}

} // namespace echomesh
