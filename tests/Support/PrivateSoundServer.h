#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace echomesh::testing {

// A sound server of its own for one test: PulseAudio, or PipeWire with its PulseAudio server,
// in a fresh temporary folder with its own socket, touching nothing system-wide. Its processes
// die with the test process even when that is killed, and are stopped (TERM, then KILL after
// 3 s) when the object goes.
class PrivateSoundServer {
  public:
    enum class Kind { pulseAudio, pipeWire };

    struct Sink {
        std::string name;
        std::uint32_t rate = 48000;
        std::map<std::string, std::string> properties;
    };

    explicit PrivateSoundServer(Kind kind);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    static const char* nameOf(Kind kind);
    Kind kind() const { return kind_; }
    // The address to hand to a client, "unix:<folder>/run/pulse/native".
    const std::string& address() const { return address_; }
    const std::string& folder() const { return folder_; }

    // A built-in card, a USB DAC, Bluetooth headphones and an HDMI output, at 48, 96, 44.1 and
    // 48 kHz, with the properties real devices of their kind carry.
    static std::vector<Sink> standardSinks();

    // Loads a null sink; returns its module.
    std::uint32_t addSink(const Sink& sink);
    // An input-only device; returns its module.
    std::uint32_t addInputOnlySource(const std::string& name, const std::string& description);
    void unloadModule(std::uint32_t module);
    void setDefaultSink(const std::string& name);

    // Runs a command against this server and gives its output; throws when it fails or runs
    // past `timeout` (then it is killed).
    std::string run(const std::vector<std::string>& command,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    std::string pactl(const std::vector<std::string>& arguments) const;

    // Starts a command in the background; give its pid to `interrupt` or `terminate`.
    pid_t spawn(const std::vector<std::string>& command, const std::string& outputPath) const;
    // Sends SIGINT and waits for the end, at most `timeout`; gives the exit status.
    int interrupt(pid_t process, std::chrono::milliseconds timeout) const;

    // Stops every process of the server, as a crash or a shutdown would; `start` brings a new
    // one up on the same socket.
    void stop();
    // Kills every process of the server at once with SIGKILL, as a crash would.
    void crash();
    void start();
    // Freezes every process of the server (SIGSTOP), as a hung server; `resume` thaws them.
    void suspend();
    void resume();

  private:
    void startPulseAudio();
    void startPipeWire();
    void waitUntil(const std::string& what, const std::vector<std::string>& probe,
                   const std::string& expected);
    pid_t daemon(const std::vector<std::string>& command, const std::string& logName);

    Kind kind_;
    std::string folder_;
    std::string address_;
    std::vector<std::string> environment_;
    std::vector<pid_t> processes_;
    int generation_ = 0;
};

} // namespace echomesh::testing
