/*
 * Runs a PulseAudio or PipeWire server as child processes inside a temporary folder and drives it
 * with command-line clients. The constructor makes the folder, builds one environment that points
 * into it, and starts the daemons; clients get the same environment, so both sides meet at the
 * same sockets. Daemons and clients alike are forked by `spawn`. The daemons' pids are kept in
 * start order for stopping, crashing and freezing, while `run` waits for its own child. Readiness
 * is found by polling with real client commands, and devices are modules loaded through `pactl`.
 */
#include "Support/PrivateSoundServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace echomesh::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The pointers lead into `strings`, which must outlive them and stay unchanged. The exec call
// finds the end of each list by its null pointer.
std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const auto& text : strings) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for a child, at most until `deadline`; gives its status, or -1 while it still runs.
int reap(pid_t process, Clock::time_point deadline) {
    while (true) {
        int status = 0;
        const auto done = waitpid(process, &status, WNOHANG);
        // ECHILD means that no such child is left to wait for, so it counts as ended with status 0
        // instead of being polled until the deadline.
        if (done == process || (done < 0 && errno == ECHILD)) {
            return done == process ? status : 0;
        }
        // Checked after `waitpid`, so even a deadline already past gets one look at the child.
        if (Clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
}

void stopProcess(pid_t process) {
    // A process frozen by `suspend` acts on SIGTERM only once it is continued.
    kill(process, SIGCONT);
    kill(process, SIGTERM);
    if (reap(process, Clock::now() + 3s) == -1) {
        kill(process, SIGKILL);
        reap(process, Clock::now() + 3s);
    }
}

std::string tail(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const auto all = text.str();
    // A file of 2500 bytes gives its bytes from 500 on; a missing one gives an empty string.
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Gives key='value' pairs in key order, such as device.bus='usb' device.description='Modi USB
// DAC'. Values go in as they are, so they must hold no single quote.
std::string quotedProperties(const std::map<std::string, std::string>& properties) {
    std::string text;
    for (const auto& [key, value] : properties) {
        text += (text.empty() ? "" : " ") + key + "='" + value + "'";
    }
    return text;
}

} // namespace

const char* PrivateSoundServer::nameOf(Kind kind) {
    return kind == Kind::pulseAudio ? "PulseAudio" : "PipeWire";
}

PrivateSoundServer::PrivateSoundServer(Kind kind) : kind_(kind) {
    // An array and not a pointer to a literal, because `mkdtemp` writes the folder's real name
    // over the X's.
    char pattern[] = "/tmp/echomesh-sound-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a folder for the sound server");
    }
    folder_ = pattern;
    for (const auto* sub :
         {"/run", "/run/pulse", "/home", "/config", "/state", "/data", "/cache"}) {
        std::filesystem::create_directories(folder_ + sub);
    }
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask made of it
    // above.
    chmod((folder_ + "/run").c_str(), 0700);
    address_ = "unix:" + folder_ + "/run/pulse/native";
    {
        // The block closes the stream, so the configuration is on disk before a daemon reads it.
        std::ofstream configuration(folder_ + "/daemon.conf");
        configuration << "rlimit-nofile = 4096\n";
    }

    const std::map<std::string, std::string> overrides = {
        {"HOME", folder_ + "/home"},
        {"XDG_RUNTIME_DIR", folder_ + "/run"},
        {"XDG_CONFIG_HOME", folder_ + "/config"},
        {"XDG_STATE_HOME", folder_ + "/state"},
        {"XDG_DATA_HOME", folder_ + "/data"},
        {"XDG_CACHE_HOME", folder_ + "/cache"},
        {"PULSE_RUNTIME_PATH", folder_ + "/run/pulse"},
        {"PULSE_SERVER", address_},
        {"PULSE_CONFIG", folder_ + "/daemon.conf"},
        {"PIPEWIRE_RUNTIME_DIR", folder_ + "/run"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder_ + "/run/bus"},
    };
    // These are removed rather than replaced. An inherited PULSE_SINK, for one, would send
    // playback to a sink of that name instead of the server's default.
    const std::vector<std::string> dropped = {"DISPLAY",    "WAYLAND_DISPLAY", "PIPEWIRE_REMOTE",
                                              "PULSE_SINK", "PULSE_SOURCE",    "PULSE_COOKIE"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const auto name = variable.substr(0, variable.find('='));
        // Leaving out the overridden names here keeps one entry for each of them; with two, it
        // would be up to the reader which one counts.
        if (!overrides.contains(name) &&
            std::find(dropped.begin(), dropped.end(), name) == dropped.end()) {
            environment_.push_back(variable);
        }
    }
    for (const auto& [name, value] : overrides) {
        environment_.push_back(name + "=" + value);
    }

    // No destructor runs for an object whose constructor throws, so daemons already started and
    // the folder have to go here.
    try {
        start();
    } catch (...) {
        stop();
        std::filesystem::remove_all(folder_);
        throw;
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    // The daemons go first, since they could still write into the folder while it is removed. The
    // error code keeps a failed removal from throwing out of the destructor.
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void PrivateSoundServer::start() {
    // Numbers the log files, so that a restart writes pulseaudio-2.log and leaves pulseaudio-1.log
    // readable. Daemons that still run are not ended here: call `stop` or `crash` first.
    ++generation_;
    // Stale sockets from a killed server make readiness checks lie.
    for (const auto* socket : {"/run/pulse/native", "/run/pipewire-0", "/run/bus"}) {
        std::filesystem::remove(folder_ + socket);
    }
    if (kind_ == Kind::pulseAudio) {
        startPulseAudio();
    } else {
        startPipeWire();
    }
}

void PrivateSoundServer::stop() {
    // Last started, first stopped: the daemons that lean on the bus and on pipewire end before
    // those do.
    for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) {
        stopProcess(*process);
    }
    // The pids have been waited for and may be given to other processes, so they must not be
    // signalled again. A second `stop` then does nothing.
    processes_.clear();
}

void PrivateSoundServer::crash() {
    // All are killed before the first is waited for, so they go almost together, unlike in `stop`.
    for (const auto process : processes_) {
        kill(process, SIGKILL);
    }
    for (const auto process : processes_) {
        reap(process, Clock::now() + 3s);
    }
    processes_.clear();
}

void PrivateSoundServer::suspend() {
    // The sockets stay open, so a client waits for an answer instead of being refused.
    for (const auto process : processes_) {
        kill(process, SIGSTOP);
    }
}

void PrivateSoundServer::resume() {
    for (const auto process : processes_) {
        kill(process, SIGCONT);
    }
}

void PrivateSoundServer::startPulseAudio() {
    // With -n the default script is not loaded, so the socket module has to be named here. Clients
    // need no cookie, and an idle time of -1 keeps the daemon up while nobody is connected.
    daemon({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disable-shm=yes", "--log-target=stderr", "-L",
            "module-native-protocol-unix socket=" + folder_ + "/run/pulse/native auth-anonymous=1"},
           "pulseaudio");
    waitUntil("PulseAudio", {"pactl", "info"}, "Server Name");
}

void PrivateSoundServer::startPipeWire() {
    daemon({"dbus-daemon", std::string("--config-file=") + ECHOMESH_TEST_BUS_CONFIG,
            "--address=unix:path=" + folder_ + "/run/bus", "--nofork", "--nopidfile"},
           "dbus");
    // Each daemon needs the socket of the one before it. Running past the deadline throws nothing
    // here; the failure shows in the `waitUntil` calls below, which add the logs.
    const auto busDeadline = Clock::now() + 10s;
    while (!std::filesystem::exists(folder_ + "/run/bus") && Clock::now() < busDeadline) {
        std::this_thread::sleep_for(10ms);
    }
    daemon({"pipewire"}, "pipewire");
    const auto deadline = Clock::now() + 10s;
    while (!std::filesystem::exists(folder_ + "/run/pipewire-0") && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    daemon({"wireplumber"}, "wireplumber");
    daemon({"pipewire-pulse"}, "pipewire-pulse");
    waitUntil("WirePlumber", {"pw-cli", "ls", "Metadata"}, "metadata.name = \"default\"");
    waitUntil("pipewire-pulse", {"pactl", "info"}, "Server Name");
}

pid_t PrivateSoundServer::daemon(const std::vector<std::string>& command,
                                 const std::string& logName) {
    const auto process =
        spawn(command, folder_ + "/" + logName + "-" + std::to_string(generation_) + ".log");
    processes_.push_back(process);
    return process;
}

pid_t PrivateSoundServer::spawn(const std::vector<std::string>& command,
                                const std::string& outputPath) const {
    // The parent's pid and both pointer arrays are made before the fork, so the child allocates no
    // memory: another thread might have held the allocator's lock at that moment.
    const auto parent = getpid();
    auto arguments = pointersTo(command);
    auto environment = pointersTo(environment_);
    const auto process = fork();
    if (process < 0) {
        throw std::runtime_error("fork failed");
    }
    if (process == 0) {
        // In a session of its own the child gets no Ctrl-C from the terminal, so its end is left
        // to this class.
        setsid();
        // Dies with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before `prctl` took effect would send no signal any more; the changed
        // parent pid shows that case.
        if (getppid() != parent) {
            _exit(127);
        }
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execvpe(arguments[0], arguments.data(), environment.data());
        // Reached only when exec fails. `_exit` skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    return process;
}

int PrivateSoundServer::interrupt(pid_t process, std::chrono::milliseconds timeout) const {
    kill(process, SIGINT);
    // This is the raw wait status, to be read with WIFEXITED and its kin: exit code 1 comes as
    // 256. It is -1 when the process had to be killed.
    const auto status = reap(process, Clock::now() + timeout);
    if (status == -1) {
        kill(process, SIGKILL);
        reap(process, Clock::now() + 3s);
    }
    return status;
}

std::string PrivateSoundServer::run(const std::vector<std::string>& command,
                                    std::chrono::milliseconds timeout) const {
    // Every call writes to this one file, so two calls must not overlap.
    const auto outputPath = folder_ + "/command.out";
    const auto process = spawn(command, outputPath);
    const auto status = reap(process, Clock::now() + timeout);
    if (status == -1) {
        kill(process, SIGKILL);
        reap(process, Clock::now() + 3s);
    }
    // Holds standard output and standard error together, and at most the last 2000 bytes: a longer
    // listing loses its beginning.
    const auto output = tail(outputPath);
    // The -1 is tested first because it is no wait status and the macros would misread it.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string text;
        for (const auto& part : command) {
            text += part + " ";
        }
        throw std::runtime_error(text + (status == -1 ? "timed out" : "failed") + ": " + output);
    }
    return output;
}

std::string PrivateSoundServer::pactl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command{"pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command);
}

void PrivateSoundServer::waitUntil(const std::string& what, const std::vector<std::string>& probe,
                                   const std::string& expected) {
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
        try {
            // With 2 s for each probe, one that hangs uses up only part of the 15 s.
            if (run(probe, 2s).find(expected) != std::string::npos) {
                return;
            }
        } catch (const std::runtime_error&) {
            // Not up yet.
        }
        std::this_thread::sleep_for(20ms);
    }
    // Gathers the end of each daemon log in the folder, those of earlier starts included, because
    // the folder is gone once a failed constructor has cleaned up.
    std::string logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        if (entry.path().extension() == ".log") {
            logs += "\n--- " + entry.path().filename().string() + "\n" + tail(entry.path());
        }
    }
    throw std::runtime_error(what + " did not come up" + logs);
}

std::vector<PrivateSoundServer::Sink> PrivateSoundServer::standardSinks() {
    // The order matters: echomesh-sound-server makes the first one the default sink.
    return {
        {"alsa_output.pci-0000_00_1f.3.analog-stereo",
         48000,
         {{"device.description", "Built-in Audio Analog Stereo"},
          {"device.bus", "pci"},
          {"device.form_factor", "internal"},
          {"device.profile.name", "analog-stereo"}}},
        {"alsa_output.usb-Schiit_Modi-00.analog-stereo",
         96000,
         {{"device.description", "Modi USB DAC"},
          {"device.bus", "usb"},
          {"device.vendor.name", "Schiit Audio"},
          {"device.profile.name", "analog-stereo"}}},
        {"bluez_output.00_1B_66_AA_BB_CC.1",
         44100,
         {{"device.description", "Headphones"},
          {"device.bus", "bluetooth"},
          {"device.string", "00:1B:66:AA:BB:CC"},
          {"device.form_factor", "headphone"},
          {"bluetooth.protocol", "a2dp_sink"}}},
        {"alsa_output.pci-0000_01_00.1.hdmi-stereo",
         48000,
         {{"device.description", "Monitor HDMI"},
          {"device.bus", "pci"},
          {"device.profile.name", "hdmi-stereo"}}},
    };
}

std::uint32_t PrivateSoundServer::addSink(const Sink& sink) {
    auto properties = sink.properties;
    // The property list contains spaces, so it gets double quotes around the single-quoted values
    // to stay one module argument.
    const auto output = pactl({"load-module", "module-null-sink", "sink_name=" + sink.name,
                               "rate=" + std::to_string(sink.rate),
                               "sink_properties=\"" + quotedProperties(properties) + "\""});
    // `pactl` prints the new module's index and a newline; "23\n" gives 23, and output without a
    // leading number throws.
    return static_cast<std::uint32_t>(std::stoul(output));
}

std::uint32_t PrivateSoundServer::addInputOnlySource(const std::string& name,
                                                     const std::string& description) {
    // A server that crashed leaves its pipe behind, and the module will not take it over.
    std::filesystem::remove(folder_ + "/" + name + ".fifo");
    const auto output =
        pactl({"load-module", "module-pipe-source", "source_name=" + name,
               "file=" + folder_ + "/" + name + ".fifo",
               "source_properties=\"device.description='" + description + "' device.bus='usb'\""});
    return static_cast<std::uint32_t>(std::stoul(output));
}

void PrivateSoundServer::unloadModule(std::uint32_t module) {
    pactl({"unload-module", std::to_string(module)});
}

void PrivateSoundServer::setDefaultSink(const std::string& name) {
    pactl({"set-default-sink", name});
}

} // namespace echomesh::testing
