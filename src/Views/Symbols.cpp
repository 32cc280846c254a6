#include "Views/Symbols.h"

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
    case TransportType::pci:
    case TransportType::firewire:
    case TransportType::virtual_:
    case TransportType::aggregate:
    case TransportType::unknown:
        break;
    }
    return "speaker.wave.2";
}

} // namespace echomesh
