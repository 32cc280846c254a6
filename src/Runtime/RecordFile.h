#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh {

// A small file of what a run changed and must be undone, as lines of tab-separated fields,
// written aside and then renamed into place, so that a process that dies finds the old record or
// the new one. What is found at its path is not trusted: only a regular file of at most
// `largestRecord` bytes is read, never through a link and never waiting for a writer; anything
// else there is moved aside (and said once), so that the next record can be written.
class RecordFile {
  public:
    using Line = std::vector<std::string>;

    static constexpr std::size_t largestRecord = 64 * 1024;

    // `what` names the record in what the log says of it ("the mix record").
    RecordFile(std::filesystem::path path, std::string what)
        : path_(std::move(path)), what_(std::move(what)) {}

    // $XDG_STATE_HOME/echomesh/NAME, or ~/.local/state/echomesh/NAME.
    static std::filesystem::path statePath(std::string_view name);

    const std::filesystem::path& path() const { return path_; }
    // None where there is no record, or none that could be read.
    std::optional<std::vector<Line>> load() const;
    void save(const std::vector<Line>& lines);
    void clear();

  private:
    // Moves what is at the path out of the way, and says why.
    void moveAside(const std::string& why) const;

    std::filesystem::path path_;
    std::string what_;
    bool saidWriteFailure_ = false;
};

} // namespace echomesh
