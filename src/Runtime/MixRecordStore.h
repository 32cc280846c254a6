#pragma once

#include "Runtime/RecordFile.h"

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

// A record file of its own (see RecordFile for how what is found there is read).
class FileMixRecordStore final : public MixRecordStore {
  public:
    static constexpr std::size_t largestRecord = RecordFile::largestRecord;

    explicit FileMixRecordStore(std::filesystem::path path)
        : file_(std::move(path), "the mix record") {}

    // $XDG_STATE_HOME/echomesh/mix-record, or ~/.local/state/echomesh/mix-record.
    static std::filesystem::path defaultPath();

    std::optional<MixRecord> load() const override;
    void save(const MixRecord& record) override;
    void clear() override;

  private:
    RecordFile file_;
};

} // namespace echomesh
