#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

#include <exception>
#include <string>

namespace echomesh {

// The failure of one of the three operations that change the audio setup, with the hardware's
// status. Its description is the text the user sees.
class AudioManagerError : public std::exception {
  public:
    enum class Kind { deviceCreationFailed, deviceDestructionFailed, propertyWriteFailed };

    AudioManagerError(Kind kind, OSStatus status);

    Kind kind() const { return kind_; }
    OSStatus status() const { return status_; }
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    Kind kind_;
    OSStatus status_;
    std::string description_;
};

} // namespace echomesh
