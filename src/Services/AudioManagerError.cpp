#include "Services/AudioManagerError.h"

#include "Runtime/OutsideText.h"

namespace echomesh {

namespace {

std::string whatFailed(AudioManagerError::Kind kind) {
    switch (kind) {
    case AudioManagerError::Kind::deviceCreationFailed:
        return "Could not combine the outputs";
    case AudioManagerError::Kind::deviceDestructionFailed:
        return "Could not remove the multi-output device";
    case AudioManagerError::Kind::propertyWriteFailed:
        break;
    }
    return "Could not change the default output";
}

} // namespace

std::string statusReason(OSStatus status) {
    switch (status) {
    case kAudioHardwareNotRunningError:
        return "the sound server did not answer";
    case kAudioHardwareBadDeviceError:
        return "an output is no longer available";
    case kAudioHardwareBadObjectError:
        return "the device is no longer there";
    case kAudioHardwareIllegalOperationError:
        return "the sound server refused the request";
    case kAudioHardwareUnsupportedOperationError:
        return "the sound server does not support it";
    case kAudio_ParamError:
        return "an output's name cannot be passed to the sound server";
    default:
        break;
    }
    return "the sound server reported an unexpected error";
}

std::string statusCodeText(OSStatus status) {
    const auto code = fourCharCodeText(static_cast<FourCharCode>(status));
    // Not four printable characters, it is a plain number.
    if (code == std::to_string(static_cast<FourCharCode>(status))) {
        return std::to_string(status);
    }
    return "'" + code + "' (" + std::to_string(status) + ")";
}

AudioManagerError::AudioManagerError(Kind kind, OSStatus status, std::string serverReason)
    : kind_(kind), status_(status),
      description_(whatFailed(kind) + ": " +
                   (serverReason.empty() ? statusReason(status) : displayLine(serverReason))) {}

} // namespace echomesh
