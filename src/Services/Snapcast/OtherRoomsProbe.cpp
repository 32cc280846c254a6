/*
 * Wraps another probe so that a request for a player of a mix is played on the feed's sink, with a
 * longer tail and a shifted start time, while other requests pass through unchanged.
 */
#include "Services/Snapcast/OtherRoomsProbe.h"

#include <cmath>

namespace echomesh {

OtherRoomsProbe::OtherRoomsProbe(MeasurementProbe& inner, OtherRoomsHardware& hardware,
                                 SnapcastControl& control)
    : inner_(inner), hardware_(hardware), control_(control) {}

void OtherRoomsProbe::playAndRecord(ProbeRequest request, TakeDone done) {
    const auto route = hardware_.probeRoute(request.outputUID);
    if (!route) {
        inner_.playAndRecord(std::move(request), std::move(done));
        return;
    }
    // The mute reaches the players long before the sound: it waits in the server's buffer.
    std::vector<std::string> muted;
    // Players that are muted already stay off the list, so unmute() won't switch on one that was
    // silent before the take.
    for (const auto& clientID : route->silencedClientIDs) {
        if (const auto* client = control_.status().client(clientID); client && !client->muted) {
            muted.push_back(clientID);
            control_.setVolume(clientID, client->volumePercent, true);
        }
    }
    request.outputUID = route->feedUID;
    request.tail += std::chrono::milliseconds(std::lround(std::max(route->addedDelayMs, 0.0)));
    inner_.playAndRecord(std::move(request), [this, muted, added = route->addedDelayMs,
                                              done = std::move(done)](auto take) {
        unmute(muted);
        if (take) {
            // With 1000 ms added, a start at 200 becomes 1200, so a delay counted from it comes
            // out 1000 ms shorter.
            take->soundStartMs += added;
        }
        done(std::move(take));
    });
}

void OtherRoomsProbe::unmute(const std::vector<std::string>& clientIDs) {
    for (const auto& clientID : clientIDs) {
        // The volume is read again here, not remembered from before the take; a player gone from
        // the status is skipped.
        if (const auto* client = control_.status().client(clientID)) {
            control_.setVolume(clientID, client->volumePercent, false);
        }
    }
}

} // namespace echomesh
