/*
 * Switches playback in other rooms on and off and reports, in words, what stands in its way.
 * Switching on makes the FIFO, starts a Snapcast server of its own unless the settings name one,
 * and then opens the control connection; the sink that feeds the FIFO waits until prepare() is
 * called. Switching off takes these down in the opposite direction, after the server has had time
 * to answer. fifo_, startProblem_ and the state of control_ are what problem(), prepare() and
 * streamID() judge by. begin() must come first, since setEnabled() does nothing before it.
 */
#include "Platform/Snapcast/OtherRooms.h"

#include "Runtime/ProgramLog.h"
#include "Runtime/RecordFile.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace echomesh {

// Nothing starts here; that is left to begin(). hardware_ is handed references to control_,
// record_ and this object, so it is built after them and destroyed before them.
OtherRooms::OtherRooms(PulseAudioHardware& sound, MainLoop& loop, DefaultsStore& defaults)
    : sound_(sound), defaults_(defaults), settings_(OtherRoomsSettings::read(defaults)),
      control_(link_, loop),
      hardware_(std::make_unique<OtherRoomsHardware>(sound, control_, *this, record_)) {
    control_.addObserver([this] { emit changed(); });
    // A server that fails leaves settings_.enabled as it is: the choice stays on, and problem()
    // gives the reason until the next start() or stop().
    connect(&server_, &SnapserverProcess::failed, this, [this](const QString& why) {
        logLine(why.toStdString());
        startProblem_ = why;
        emit changed();
    });
}

OtherRooms::~OtherRooms() {
    shutDown();
}

void OtherRooms::begin() {
    begun_ = true;
    if (settings_.enabled) {
        start();
    } else {
        // What a run that ended without switching off left: a sink that feeds nobody.
        sound_.destroyPipeSink(feedSinkName);
    }
    emit changed();
}

// Ignored before begin() and after shutDown(), when begun_ is false, so the stored choice stays
// untouched too.
void OtherRooms::setEnabled(bool on) {
    if (on == settings_.enabled || !begun_) {
        return;
    }
    // Read again so that this switch works with the server and ports the store holds now; only the
    // enabled flag is then set by hand.
    settings_ = OtherRoomsSettings::read(defaults_);
    settings_.enabled = on;
    defaults_.setBool(DefaultsKeys::otherRooms, on);
    if (on) {
        start();
    } else {
        stop();
    }
    emit changed();
}

// Each check that fails puts its reason in startProblem_ and returns, with enabled still true, so
// that problem() can show it.
void OtherRooms::start() {
    startProblem_.reset();
    if (settings_.unreadableServer) {
        startProblem_ = QCoreApplication::translate(
                            "Snapcast", "The Snapcast server setting \"%1\" is not a host name "
                                        "or host:port")
                            .arg(QString::fromStdString(*settings_.unreadableServer));
        return;
    }
    const auto path = PlayerFifo::defaultPath();
    if (!path) {
        startProblem_ = QCoreApplication::translate(
            "Snapcast", "There is no runtime folder (XDG_RUNTIME_DIR) for the FIFO the speakers "
                        "in other rooms are fed through");
        return;
    }
    std::string why;
    // Made before the server starts, because the server is given this path to read from.
    fifo_ = PlayerFifo::make(*path, why);
    if (!fifo_) {
        startProblem_ = QString::fromStdString(why);
        return;
    }
    if (!settings_.server) {
        // In the program's state folder, beside its records.
        const auto data = RecordFile::statePath("snapserver");
        server_.start({QString::fromStdString(fifo_->path().string()),
                       QString::fromStdString(data.string()), settings_.streamPort,
                       settings_.controlPort});
        // It listens a moment after it starts; asked at once, it would refuse the first try.
        QTimer::singleShot(serverStartMs, this, [this] {
            // Within the wait the user may have switched off, and stop() has then dropped fifo_;
            // connecting now would bring back a connection nobody wants.
            if (settings_.enabled && fifo_) {
                control_.start(endpoint());
            }
        });
        return;
    }
    control_.start(endpoint());
}

void OtherRooms::stop() {
    // What the mix gave back at its end must reach the server before the connection goes.
    link_.settle([this] { return control_.idle(); }, answerWaitAtEndMs);
    control_.stop();
    server_.stop();
    // The sink writes into the FIFO, so it goes before the FIFO does.
    sound_.destroyPipeSink(feedSinkName);
    fifo_.reset();
    startProblem_.reset();
}

// The exchange makes a second call harmless, such as the destructor's after an explicit one. The
// stored choice is not changed, so the next run starts with the speakers on again.
void OtherRooms::shutDown() {
    if (std::exchange(begun_, false) && settings_.enabled) {
        stop();
    }
}

SnapcastControl::Endpoint OtherRooms::endpoint() const {
    return settings_.server.value_or(SnapcastControl::Endpoint{"127.0.0.1", settings_.controlPort});
}

QString OtherRooms::fifoLine() const {
    return QStringLiteral("source = pipe://%1?name=Echomesh&mode=read")
        .arg(fifo_ ? QString::fromStdString(fifo_->path().string()) : QString());
}

// Goes from the earliest cause to the latest: a failed start, then the connection, then the
// stream. None does not prove that the players can play: it is also the answer while switched off
// or still connecting.
std::optional<QString> OtherRooms::problem() const {
    if (!settings_.enabled) {
        return std::nullopt;
    }
    if (startProblem_) {
        return startProblem_;
    }
    if (!control_.ready()) {
        // The first connection to a server just started is still under way.
        if (!control_.problem()) {
            return std::nullopt;
        }
        return QCoreApplication::translate("Snapcast", "No answer from the Snapcast server: %1")
            .arg(QString::fromStdString(*control_.problem()));
    }
    if (streamID().empty()) {
        return QCoreApplication::translate(
                   "Snapcast", "The Snapcast server at %1 has no stream that plays Echomesh. Add "
                               "this line to the [stream] section of its snapserver.conf and "
                               "restart it: %2")
            .arg(QString::fromStdString(endpoint().host + ":" + std::to_string(endpoint().port)),
                 fifoLine());
    }
    return std::nullopt;
}

// Because problem() is also silent while switched off or connecting, the FIFO and the connection
// are asked about separately. outSinkUID is set only on success; otherwise failureReason_ holds
// the words.
OSStatus OtherRooms::prepare(std::string& outSinkUID) {
    failureReason_.clear();
    if (const auto why = problem(); why || !fifo_ || !control_.ready()) {
        failureReason_ = why ? why->toStdString()
                             : QCoreApplication::translate(
                                   "Snapcast", "the speakers in other rooms are switched off")
                                   .toStdString();
        return kAudioHardwareNotRunningError;
    }
    // A sink that is still there is used again; one that a sound server restart took away is made
    // anew.
    if (!feedSinkExists()) {
        if (const auto status = sound_.createPipeSink(feedSinkName, fifo_->path().string());
            status != noErr) {
            failureReason_ = QCoreApplication::translate(
                                 "Snapcast", "the sound server could not make the sink that feeds "
                                             "the speakers in other rooms (%1)")
                                 .arg(QString::fromStdString(sound_.lastFailureReason()))
                                 .toStdString();
            return status;
        }
        // The sink's own writes must not fill more than this: what waits is heard late.
        fifo_->keepSize();
    }
    outSinkUID = feedSinkName;
    return noErr;
}

bool OtherRooms::feedSinkExists() const {
    AudioPropertyValue list;
    if (sound_.getPropertyData(kAudioObjectSystemObject, kAudioHardwareDevicesAddress, list) !=
        noErr) {
        // A list that cannot be had counts as no sink, so prepare() goes on to try making one.
        return false;
    }
    const auto ids = std::get<std::vector<AudioObjectID>>(list);
    return std::any_of(ids.begin(), ids.end(), [this](AudioObjectID id) {
        AudioPropertyValue uid;
        return sound_.getPropertyData(id, globalAddress(kAudioDevicePropertyDeviceUID), uid) ==
                   noErr &&
               uid == AudioPropertyValue{std::string(feedSinkName)};
    });
}

// With Echomesh's own server this is 300 + 0 = 300 ms on PulseAudio and 300 - 10 = 290 ms on
// PipeWire.
std::uint32_t OtherRooms::playerDelayMs() const {
    const auto buffer =
        settings_.server ? static_cast<int>(settings_.serverBufferMs) : SnapserverProcess::bufferMs;
    const auto path = sound_.serverIdentity().kind == SoundServerIdentity::Kind::pipeWire
                          ? pipeWireFeedPathMs
                          : pulseAudioFeedPathMs;
    // The sum is signed and held at 0 or more: a server buffer of 0 on PipeWire gives -10, which
    // would turn into a delay of over four billion as an unsigned number.
    return static_cast<std::uint32_t>(std::max(buffer + path, 0));
}

std::string OtherRooms::streamID() const {
    if (!fifo_) {
        return {};
    }
    for (const auto& stream : control_.status().streams) {
        // The stream is known by its FIFO path, not its name, so a stream of the same name that
        // reads elsewhere is not taken for ours.
        if (stream.pipePath == fifo_->path().string()) {
            return stream.id;
        }
    }
    return {};
}

} // namespace echomesh
