/*
 * Turns a failed audio operation's kind and status into the sentence the user sees and the text
 * the log keeps. The constructor joins what failed with why, taking the server's own reason first
 * and the wording for the status only when that is empty. The status number never enters the
 * sentence here; it is formatted separately for the log.
 */
#include "Services/AudioManagerError.h"

#include "Runtime/OutsideText.h"
#include "Runtime/Translation.h"

namespace echomesh {

namespace {

std::string whatFailed(AudioManagerError::Kind kind) {
    switch (kind) {
    case AudioManagerError::Kind::deviceCreationFailed:
        return translated("Errors", "Could not combine the outputs");
    case AudioManagerError::Kind::deviceDestructionFailed:
        return translated("Errors", "Could not remove the multi-output device");
    case AudioManagerError::Kind::propertyWriteFailed:
        break;
    }
    // Reached by the break above, so a property write is always worded as a change of the default
    // output.
    return translated("Errors", "Could not change the default output");
}

} // namespace

std::string statusReason(OSStatus status) {
    switch (status) {
    case kAudioHardwareNotRunningError:
        return translated("Errors", "the sound server did not answer");
    case kAudioHardwareBadDeviceError:
        return translated("Errors", "an output is no longer available");
    case kAudioHardwareBadObjectError:
        return translated("Errors", "the device is no longer there");
    case kAudioHardwareIllegalOperationError:
        return translated("Errors", "the sound server refused the request");
    case kAudioHardwareUnsupportedOperationError:
        return translated("Errors", "the sound server does not support it");
    case kAudio_ParamError:
        return translated("Errors", "an output's name cannot be passed to the sound server");
    default:
        break;
    }
    return translated("Errors", "the sound server reported an unexpected error");
}

std::string statusCodeText(OSStatus status) {
    // The cast gives the bits as unsigned: -50 becomes 4294967246. When the text is just that
    // number, the signed status is printed instead, so the log reads "-50".
    const auto code = fourCharCodeText(static_cast<FourCharCode>(status));
    // Not four printable characters, it is a plain number.
    if (code == std::to_string(static_cast<FourCharCode>(status))) {
        return std::to_string(status);
    }
    return "'" + code + "' (" + std::to_string(status) + ")";
}

// description_ is built from reason_, so reason_ must stay declared before it in the class:
// members are initialized in declaration order.
AudioManagerError::AudioManagerError(Kind kind, OSStatus status, std::string serverReason)
    : kind_(kind), status_(status),
      reason_(serverReason.empty() ? statusReason(status) : displayLine(serverReason)),
      // What failed, then why: "Could not combine the outputs: the sound server did not answer".
      description_(filledIn(translated("Errors", "%1: %2"), {whatFailed(kind), reason_})) {}

} // namespace echomesh
