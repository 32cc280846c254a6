/*
 * Picks a symbol name from a device's transport, except that a Snapcast player's uid decides
 * before its transport is looked at.
 */
#include "Views/Symbols.h"

#include "Models/SnapcastPlayer.h"

namespace echomesh {

std::string_view transportSymbol(TransportType transport) {
    switch (transport) {
    case TransportType::builtIn:
        return "laptopcomputer";
    case TransportType::bluetooth:
    case TransportType::bluetoothLE:
        return "headphones";
    case TransportType::usb:
        return "hifispeaker";
    case TransportType::thunderbolt:
    case TransportType::hdmi:
    case TransportType::displayPort:
        return "display";
    case TransportType::airPlay:
        return "airplayaudio";
    // Spelled out instead of left to a default label, so a compiler's switch warning can point at
    // a newly added transport; these fall through to the general speaker.
    case TransportType::pci:
    case TransportType::firewire:
    case TransportType::virtual_:
    case TransportType::aggregate:
    case TransportType::unknown:
        break;
    }
    return "speaker.wave.2";
}

std::string_view deviceSymbol(const AudioDevice& device) {
    return isSnapcastPlayer(device.uid) ? "hifispeaker" : transportSymbol(device.transportType);
}

} // namespace echomesh
