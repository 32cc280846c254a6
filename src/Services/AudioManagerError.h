#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

#include <exception>
#include <string>

namespace echomesh {

// The failure of one of the three operations that change the audio setup, with the hardware's
// status and, where the sound server gave one, its own reason. Its description is the sentence
// the user sees: what failed and why, in words; the status number is for the log.
class AudioManagerError : public std::exception {
  public:
    enum class Kind { deviceCreationFailed, deviceDestructionFailed, propertyWriteFailed };

    AudioManagerError(Kind kind, OSStatus status, std::string serverReason = {});

    Kind kind() const { return kind_; }
    OSStatus status() const { return status_; }
    const std::string& errorDescription() const { return description_; }
    // Only why, in words: "the sound server did not answer".
    const std::string& reason() const { return reason_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    Kind kind_;
    OSStatus status_;
    std::string reason_;
    std::string description_;
};

// A status in words, for a failure the sound server gave no reason for.
std::string statusReason(OSStatus status);

// The status as the log writes it: "'nope' (1852797029)", "-50".
std::string statusCodeText(OSStatus status);

} // namespace echomesh
