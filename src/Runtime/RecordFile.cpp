#include "Runtime/RecordFile.h"

#include "Runtime/ProgramLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace echomesh {

namespace {

// One field: a tab, a line break and the escape's own sign are written as %XX.
std::string escaped(const std::string& value) {
    std::string text;
    for (const char character : value) {
        if (character == '%' || character == '\t' || character == '\n' || character == '\r') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(character)));
            text += code;
        } else {
            text += character;
        }
    }
    return text;
}

std::string unescaped(const std::string& text) {
    std::string value;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            const auto code = text.substr(at + 1, 2);
            char* end = nullptr;
            const auto byte = std::strtoul(code.c_str(), &end, 16);
            if (code.size() == 2 && end == code.c_str() + 2) {
                value += static_cast<char>(byte);
                at += 2;
                continue;
            }
        }
        value += text[at];
    }
    return value;
}

} // namespace

std::filesystem::path RecordFile::statePath(std::string_view name) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/') {
        return std::filesystem::path(state) / "echomesh" / name;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "state" /
           "echomesh" / name;
}

std::optional<std::vector<RecordFile::Line>> RecordFile::load() const {
    // No link is followed, and a FIFO or a device opens without waiting for a writer.
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP) {
            moveAside("it is a symbolic link");
        } else if (errno != ENOENT && errno != ENOTDIR) {
            logLine("could not read " + path_.string() + ": " + std::strerror(errno));
        }
        return std::nullopt;
    }
    struct stat status {};
    std::string text;
    bool readable = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                    static_cast<std::size_t>(status.st_size) <= largestRecord;
    const bool regular = S_ISREG(status.st_mode);
    if (readable) {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0 &&
               text.size() + static_cast<std::size_t>(count) <= largestRecord) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        // Grown meanwhile past what a record can be: the same as a large one.
        readable = count == 0;
    }
    ::close(descriptor);
    if (!readable) {
        moveAside(regular ? "it is larger than a record can be" : "it is not a regular file");
        return std::nullopt;
    }
    std::vector<Line> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);) {
        Line fields;
        std::size_t start = 0;
        for (auto tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(unescaped(line.substr(start, tab - start)));
            start = tab + 1;
        }
        fields.push_back(unescaped(line.substr(start)));
        lines.push_back(std::move(fields));
    }
    return lines;
}

void RecordFile::moveAside(const std::string& why) const {
    auto aside = path_;
    aside += ".unreadable-" + std::to_string(::time(nullptr));
    // rename() moves a link itself, not what it leads to.
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
        logLine(what_ + " " + path_.string() + " was not read, as " + why + "; it is kept as " +
                aside.string());
    } else {
        logLine(what_ + " " + path_.string() + " was not read, as " + why +
                ", and could not be moved aside (" + std::strerror(errno) +
                "); a crash would leave its changes behind");
    }
}

void RecordFile::save(const std::vector<Line>& lines) {
    std::ostringstream text;
    for (const auto& line : lines) {
        for (std::size_t field = 0; field < line.size(); ++field) {
            text << (field == 0 ? "" : "\t") << escaped(line[field]);
        }
        text << "\n";
    }
    const auto contents = text.str();
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    auto aside = path_;
    aside += ".new";
    const auto failed = [this](const std::string& where) {
        if (!std::exchange(saidWriteFailure_, true)) {
            logLine("could not write " + where + " (" + std::strerror(errno) +
                    "); a crash now would leave its changes behind");
        }
    };
    // Whatever is there (a file from a run that died, a link) goes, and the file is made anew.
    ::unlink(aside.c_str());
    const int descriptor =
        ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        failed(aside.string());
        return;
    }
    std::size_t written = 0;
    while (written < contents.size()) {
        const auto count =
            ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // A process that dies finds the old record or the new one: the rename is atomic. (No
    // fsync: this guards against a crash of the program, not of the machine, and the main
    // thread should not wait for the disk.)
    const bool complete = written == contents.size();
    ::close(descriptor);
    if (!complete) {
        failed(aside.string());
        ::unlink(aside.c_str());
        return;
    }
    if (::rename(aside.c_str(), path_.c_str()) != 0) {
        failed(path_.string());
        ::unlink(aside.c_str());
        return;
    }
    saidWriteFailure_ = false;
}

void RecordFile::clear() {
    // Only the record itself: a directory put in its place is no record.
    ::unlink(path_.c_str());
}

} // namespace echomesh
