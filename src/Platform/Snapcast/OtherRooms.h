#pragma once

#include "Platform/Snapcast/SnapserverProcess.h"
#include "Platform/Snapcast/TcpSnapcastLink.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "Services/Snapcast/OtherRoomsHardware.h"
#include "Services/Snapcast/OtherRoomsSettings.h"
#include "Services/Snapcast/PlayerFifo.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace echomesh {

// The speakers in other rooms, switched on and off: the FIFO, the feed's sink, Echomesh's own
// Snapcast server (or the control connection to the user's), and the players as outputs of the
// hardware the program works with. Main thread only.
class OtherRooms final : public QObject, public PlayerFeed {
    Q_OBJECT

  public:
    static constexpr const char* feedSinkName = "echomesh.other-rooms";
    // How much later than the Snapcast server's buffer the players sound, measured here with
    // the buffer at 300 ms (bench/OtherRoomsBench.cpp): on PulseAudio the FIFO adds about
    // nothing; PipeWire's combined sink holds its other members back by the latency the pipe
    // sink reports, which leaves the players about 10 ms early.
    static constexpr int pulseAudioFeedPathMs = 0;
    static constexpr int pipeWireFeedPathMs = -10;
    // How long Echomesh's own server takes to listen once started.
    static constexpr int serverStartMs = 300;
    // How long switching off waits for the server to answer what was given back.
    static constexpr int answerWaitAtEndMs = 1000;

    OtherRooms(PulseAudioHardware& sound, MainLoop& loop, DefaultsStore& defaults);
    ~OtherRooms() override;

    // The hardware with the players among its outputs.
    OtherRoomsHardware& hardware() { return *hardware_; }
    SnapcastControl& control() { return control_; }

    // Starts what the settings ask for, and removes what a run that ended unexpectedly left.
    // Only the one running program may: the FIFO, the server's ports and the sink are shared.
    void begin();
    bool enabled() const { return settings_.enabled; }
    // Switches the speakers in other rooms on or off, and keeps the choice.
    void setEnabled(bool on);
    // Why the players cannot play, in words; none while they can.
    std::optional<QString> problem() const;
    // Everything of ours goes: the server, the sink and the FIFO.
    void shutDown();

    OSStatus prepare(std::string& outSinkUID) override;
    std::string sinkUID() const override { return feedSinkName; }
    std::uint32_t playerDelayMs() const override;
    std::string streamID() const override;
    std::string lastFailureReason() const override { return failureReason_; }

  signals:
    // `enabled()`, `problem()` or the players changed.
    void changed();

  private:
    void start();
    void stop();
    // Echomesh's own server, or the user's.
    SnapcastControl::Endpoint endpoint() const;
    QString fifoLine() const;
    // Whether the sound server lists the feed's sink: a server restart unloads it.
    bool feedSinkExists() const;

    PulseAudioHardware& sound_;
    DefaultsStore& defaults_;
    OtherRoomsSettings settings_;
    TcpSnapcastLink link_;
    SnapcastControl control_;
    SnapserverProcess server_;
    std::unique_ptr<PlayerFifo> fifo_;
    FilePlayerChangeStore record_;
    std::unique_ptr<OtherRoomsHardware> hardware_;
    std::optional<QString> startProblem_;
    bool begun_ = false;
    std::string failureReason_;
};

} // namespace echomesh
