#include "Services/AudioManagerError.h"

namespace echomesh {

namespace {

std::string describe(AudioManagerError::Kind kind, OSStatus status) {
    const auto code = " (OSStatus " + std::to_string(status) + ")";
    switch (kind) {
    case AudioManagerError::Kind::deviceCreationFailed:
        return "Failed to create multi-output device" + code;
    case AudioManagerError::Kind::deviceDestructionFailed:
        return "Failed to destroy multi-output device" + code;
    case AudioManagerError::Kind::propertyWriteFailed:
        return "Failed to set default device" + code;
    }
    return "Audio setup failed" + code;
}

} // namespace

AudioManagerError::AudioManagerError(Kind kind, OSStatus status)
    : kind_(kind), status_(status), description_(describe(kind, status)) {}

} // namespace echomesh
