#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// What a mix changed on the sound server and must be undone: kept while the mix lives, so that
// a run that ends without undoing it (a crash, a kill) is undone at the next start.
struct MixRecord {
    // The default output before the mix; empty when none was known.
    std::string previousDefaultUID;
    // The multi-output devices made for it.
    std::vector<std::string> deviceUIDs;
    // The mix had the default output, or had it until the server chose another when the mix
    // went (a rebuild, a server restart): a default found elsewhere at the next start is then
    // the server's choice, not the user's.
    bool heldDefault = false;

    friend bool operator==(const MixRecord&, const MixRecord&) = default;
};

class MixRecordStore {
  public:
    MixRecordStore() = default;
    MixRecordStore(const MixRecordStore&) = delete;
    MixRecordStore& operator=(const MixRecordStore&) = delete;
    virtual ~MixRecordStore() = default;

    virtual std::optional<MixRecord> load() const = 0;
    // Whole or not at all, also when the process dies in the middle.
    virtual void save(const MixRecord& record) = 0;
    virtual void clear() = 0;
};

// In memory, for the tests and the demo.
class MemoryMixRecordStore final : public MixRecordStore {
  public:
    std::optional<MixRecord> load() const override { return record_; }
    void save(const MixRecord& record) override { record_ = record; }
    void clear() override { record_.reset(); }

  private:
    std::optional<MixRecord> record_;
};

// A small text file, written aside and then renamed into place. What is found at its path is
// not trusted: only a regular file of at most `largestRecord` bytes is read, never through a
// link and never waiting for a writer; anything else there is moved aside (and said once), so
// that the next record can be written. The file aside is made new, never followed.
class FileMixRecordStore final : public MixRecordStore {
  public:
    static constexpr std::size_t largestRecord = 64 * 1024;

    explicit FileMixRecordStore(std::filesystem::path path) : path_(std::move(path)) {}

    // $XDG_STATE_HOME/echomesh/mix-record, or ~/.local/state/echomesh/mix-record.
    static std::filesystem::path defaultPath();

    std::optional<MixRecord> load() const override;
    void save(const MixRecord& record) override;
    void clear() override;

  private:
    // Moves what is at the path out of the way, and says why.
    void moveAside(const std::string& why) const;

    std::filesystem::path path_;
    mutable bool saidWriteFailure_ = false;
};

} // namespace echomesh
