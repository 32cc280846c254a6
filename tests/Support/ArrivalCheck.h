#pragma once

#include "Services/AudioDeviceManager.h"
#include "Support/PrivateSoundServer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace echomesh::testing {

// Per click of a recording that holds one click a second on each channel: how much later it
// arrives on the right channel than on the left, in ms, from the cross-correlation of the two
// channels around each click of the left one. A click with nothing on the right within 450 ms,
// or too near the recording's ends, gives nothing.
std::vector<double> rightChannelLagsMs(const std::vector<std::int16_t>& stereo, unsigned rate);

// Two outputs on a private server, one of which sounds later than it says, as a Bluetooth
// output does: the "far" sink's sound reaches the room through a loopback that holds it back
// by about `delayMs`. Both members' sound is recorded in one stream, so that its two channels
// are sample-aligned: the near member's on the left, the far member's on the right.
class ArrivalRig {
  public:
    static constexpr const char* nearSink = "arrival_near";
    static constexpr const char* farSink = "arrival_far";

    ArrivalRig(PrivateSoundServer& server, unsigned delayMs);

    // One more late member, `sink`, whose sound reaches the room `delayMs` late as the far one's
    // does: on the right channel, so that only one of the late members may play in a mix.
    void addLateMember(const std::string& sink, unsigned delayMs);

    // Plays a click a second for `seconds` on `sink` and gives the far member's lag behind the
    // near one at each click, in ms.
    std::vector<double> farLagsMs(const std::string& sink, int seconds) const;
    // The same on a mix of the near and the far member made through `manager`, the far one
    // with the offset given; the mix goes again afterwards.
    std::vector<double> farLagsInMix(AudioDeviceManager& manager, std::uint32_t farOffsetMs,
                                     int seconds) const {
        return lagsInMix(manager, farSink, farOffsetMs, seconds);
    }
    // The same on a mix of the near member and the late member `lateSink`.
    std::vector<double> lagsInMix(AudioDeviceManager& manager, const std::string& lateSink,
                                  std::uint32_t lateOffsetMs, int seconds) const;

  private:
    // Until a sound played on the near member and on `lateSink` reaches its channel of the
    // recording.
    void waitUntilBothArrive(const std::string& lateSink) const;
    void loop(const std::string& source, const std::string& sink, unsigned latencyMs,
              const std::string& channel) const;

    PrivateSoundServer& server_;
};

// The median of the last `count` values (all of them when there are fewer); none when empty.
std::optional<double> medianOfLast(const std::vector<double>& values, std::size_t count);

// How long from the first click until every later lag lies within `toleranceMs` of 0, in
// seconds at one click a second; none when the last one does not.
std::optional<int> settleSeconds(const std::vector<double>& lagsMs, double toleranceMs);

} // namespace echomesh::testing
