// echomesh_program_bench: the desktop program as a user meets it, measured from outside on a
// virtual display with a tray (run through scripts/with-desktop) and a private PulseAudio:
// start to tray icon, panel show (first and later) to its first drawn pixels, memory at rest
// before the first showing and with the panel hidden after it was shown, and the idle
// program's wake-ups.
//
// Usage: echomesh_program_bench PROGRAM [IDLE_SECONDS]

#include "Support/PrivateSoundServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Works on its own copy, so the caller's values stay in run order for printing. An even count
// gives the upper of the two middle values: ten values take index 5, the sixth smallest. No values
// give 0 instead of a read past the end.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Polls `condition` every half millisecond, at most `timeout`.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // The steady clock keeps the deadline in place when the wall clock is set. Time is checked
    // only between calls, so a slow condition can overrun the timeout, and the sleep limits how
    // finely the callers can measure.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(500us);
    }
    return false;
}

// Owns one X connection and asks the server afresh on every call, so each answer is the state of
// that moment and nothing is cached. Every query waits for its reply, and a reply belongs to the
// caller, who must free it.
class Display {
  public:
    // With two null arguments XCB takes the display from DISPLAY. The root is that of the first
    // screen, whichever screen DISPLAY names.
    Display() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Display() { xcb_disconnect(connection_); }

    std::vector<xcb_window_t> children(xcb_window_t window) const {
        std::vector<xcb_window_t> result;
        // A window can vanish between being listed and being queried. The reply is then null and
        // the result empty, so searches just go on to the next window.
        auto* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (tree != nullptr) {
            const auto* windows = xcb_query_tree_children(tree);
            result.assign(windows, windows + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return result;
    }

    std::string className(xcb_window_t window) const {
        // WM_CLASS holds two strings, instance and class, each ended by a null byte, and the
        // result keeps those bytes. A prefix test therefore looks at the instance first. The
        // length 64 counts four-byte units, so up to 256 bytes are read; without the property the
        // name is empty.
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
            nullptr);
        std::string name;
        if (reply != nullptr) {
            name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return name;
    }

    struct Geometry {
        int x, y, width, height;
        bool mapped;
    };
    Geometry geometry(xcb_window_t window) const {
        // A window that is gone keeps these zeros and counts as unmapped. The position is relative
        // to the parent, so it is a screen position only for children of the root.
        Geometry result{0, 0, 0, 0, false};
        if (auto* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window),
                                                 nullptr)) {
            result = {reply->x, reply->y, reply->width, reply->height, false};
            std::free(reply);
        }
        if (auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr)) {
            // Viewable means that the window and all its ancestors are mapped; a mapped window
            // inside an unmapped one does not count.
            result.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
        }
        return result;
    }

    // The tray's panel: the window that embeds the icons.
    std::optional<xcb_window_t> trayPanel() const {
        for (const auto window : children(root_)) {
            // The explicit length of 12 (5 + 1 + 6) carries the null byte between instance and
            // class into the string. Without it the text would end at "panel" and match any window
            // whose instance begins so.
            if (className(window).starts_with(std::string("panel\0trayer", 12))) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Whether a window of the program's class lies anywhere under `window`.
    bool holdsProgramWindow(xcb_window_t window) const {
        // Searches depth first, because the icon need not be a direct child of the tray: it may
        // sit inside a wrapper window. The class of `window` itself is not looked at.
        for (const auto child : children(window)) {
            if (className(child).starts_with("echomesh") || holdsProgramWindow(child)) {
                return true;
            }
        }
        return false;
    }

    // The mapped panel window of the program: a top-level window 320 wide of class echomesh.
    std::optional<Geometry> shownPanel() const {
        for (const auto window : children(root_)) {
            // Geometry is asked first and the class last, so the property is fetched only for
            // mapped windows of the right width.
            const auto shape = geometry(window);
            if (shape.mapped && shape.width == 320 && className(window).starts_with("echomesh")) {
                return shape;
            }
        }
        return std::nullopt;
    }

    // Whether the pixel is anything but the bare root's black.
    bool drawnAt(int x, int y) const {
        // Reads one pixel of the root, which includes whatever windows are visible there, so it
        // sees what is on the screen and not what a window has merely been asked to show. A failed
        // read counts as not drawn.
        auto* image = xcb_get_image_reply(connection_,
                                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        root_, static_cast<int16_t>(x),
                                                        static_cast<int16_t>(y), 1, 1, ~0U),
                                          nullptr);
        bool drawn = false;
        if (image != nullptr) {
            const auto* data = xcb_get_image_data(image);
            for (int index = 0; index < xcb_get_image_data_length(image); ++index) {
                // One colour byte above 64 is enough. A pixel of 0x20 in each channel still passes
                // for background, so the probed spot must be brighter than that.
                drawn = drawn || data[index] > 0x40;
            }
            std::free(image);
        }
        return drawn;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// The thread's number is part of the key, so threads with the same name stay apart and the same
// thread can be found again in a later reading.
std::map<std::string, long> contextSwitches(qint64 pid) {
    std::map<std::string, long> perThread;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        QFile status(tasks.filePath(task + "/status"));
        // A thread may end between the listing and the opening of its files; it is left out.
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        long switches = 0;
        for (const auto& line : status.readAll().split('\n')) {
            // Matches both the voluntary and the nonvoluntary line, so 12 of one and 3 of the
            // other give 15.
            if (line.contains("ctxt_switches")) {
                switches += line.split(':').last().trimmed().toLong();
            }
        }
        perThread[comm.readAll().trimmed().toStdString() + " (" + task.toStdString() + ")"] +=
            switches;
    }
    return perThread;
}

// The process's resident memory in all, and of it the anonymous pages (its heaps and the
// window's buffers, the part no other process could share), in MB.
struct Memory {
    double resident = 0;
    double anonymous = 0;
};

// If the process is gone, both figures stay 0.
Memory memoryOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    Memory memory;
    if (!status.open(QIODevice::ReadOnly)) {
        return memory;
    }
    // `prefix` is the length of the label to cut off, and the kernel gives the value in kB:
    // "VmRSS: 51200 kB" with prefix 6 leaves "51200", which is 50 MB.
    const auto megabytes = [](const QByteArray& line, int prefix) {
        return line.mid(prefix).trimmed().split(' ').first().toDouble() / 1024.0;
    };
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            memory.resident = megabytes(line, 6);
        } else if (line.startsWith("RssAnon:")) {
            memory.anonymous = megabytes(line, 8);
        }
    }
    return memory;
}

// Blocks until the program answers, so the round trip is part of the measured time. The reply is
// dropped: a failed call shows up as a panel that never appears.
void showPanel() {
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        "com.echomesh.Echomesh", "/com/echomesh/Echomesh", "com.echomesh.Echomesh", "ShowPanel"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "usage: scripts/with-desktop echomesh_program_bench PROGRAM [IDLE_SECONDS]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;

    // Declared before the process object and so destroyed after it. On an early return the
    // QProcess destructor first kills the program, and only then do the display connection, the
    // settings directory and the sound server go.
    echomesh::testing::PrivateSoundServer server(
        echomesh::testing::PrivateSoundServer::Kind::pulseAudio);
    const auto sinks = echomesh::testing::PrivateSoundServer::standardSinks();
    for (const auto& sink : sinks) {
        server.addSink(sink);
    }
    // A fresh settings directory keeps the user's own settings out of the measurement and
    // untouched by it.
    QTemporaryDir config;
    QDir().mkpath(config.path() + "/echomesh");
    QFile settings(config.path() + "/echomesh/settings.json");
    settings.open(QIODevice::WriteOnly);
    // Selects the second and third sinks, so the standard list must hold at least three. Both
    // names are filled in by one call, which keeps a percent sign in the first from being taken
    // for a placeholder.
    settings.write(
        QStringLiteral(R"({"welcomeShown": true, "selectedUIDs": ["%1", "%2"]})")
            .arg(QString::fromStdString(sinks[1].name), QString::fromStdString(sinks[2].name))
            .toUtf8());
    // Closing flushes the text to disk before the first start reads it.
    settings.close();
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", QString::fromStdString(server.address()));
    environment.insert("XDG_CONFIG_HOME", config.path());

    Display display;
    const auto tray = display.trayPanel();
    if (!tray) {
        std::fprintf(stderr, "no tray on this display\n");
        return 1;
    }

    // Start to tray icon, five times; the last run stays for the rest.
    std::vector<double> starts;
    QProcess echomesh;
    for (int run = 0; run < 5; ++run) {
        echomesh.setProcessEnvironment(environment);
        // Taken before the process is created, so loading the program counts as part of the start.
        const auto start = Clock::now();
        echomesh.start(program, {});
        if (!pollUntil([&] { return display.holdsProgramWindow(*tray); }, 10s)) {
            std::fprintf(stderr, "the icon never reached the tray\n");
            return 1;
        }
        starts.push_back(millisecondsSince(start));
        if (run < 4) {
            echomesh.terminate();
            echomesh.waitForFinished();
            // The old icon must be gone before the next start; otherwise the next poll would find
            // it at once and record a start of almost no time.
            pollUntil([&] { return !display.holdsProgramWindow(*tray); }, 10s);
        }
    }
    // Let the program's bus name settle before asking it anything.
    pollUntil(
        [] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered("com.echomesh.Echomesh")
                .value();
        },
        5s);

    // At rest after the start, the panel never shown.
    std::this_thread::sleep_for(2s);
    // Must come before the first ShowPanel, since it stands for a program that has not yet built
    // up its panel on screen.
    const auto atStart = memoryOf(echomesh.processId());

    // Panel show to its first drawn pixels, then hidden again by a click elsewhere.
    std::vector<double> shows;
    for (int run = 0; run < 11; ++run) {
        const auto start = Clock::now();
        showPanel();
        // Set inside the poll and tested before it is read, so the pixel is looked up only once a
        // mapped panel exists. A mapped window may not have painted yet, which is why the pixel
        // decides and not the mapping.
        std::optional<Display::Geometry> panel;
        const bool drawn = pollUntil(
            [&] {
                panel = display.shownPanel();
                return panel && display.drawnAt(panel->x + 40, panel->y + 20);
            },
            10s);
        if (!drawn) {
            std::fprintf(stderr, "the panel never showed\n");
            return 1;
        }
        // Recorded before the pause below, so the pause is not counted.
        shows.push_back(millisecondsSince(start));
        std::this_thread::sleep_for(300ms); // past the monitor's arming
        // Waits for xdotool to finish. The point near the lower left must lie outside the panel
        // for the click to close it.
        QProcess::execute("xdotool", {"mousemove", "5", "790", "click", "1"});
        // A panel still visible at the next round would be found already drawn and make that
        // showing look instant.
        pollUntil([&] { return !display.shownPanel(); }, 5s);
    }
    std::this_thread::sleep_for(2s);
    const auto afterShows = memoryOf(echomesh.processId());

    const auto before = contextSwitches(echomesh.processId());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto after = contextSwitches(echomesh.processId());

    std::printf("start to tray icon: median %.0f ms of 5 (each: ", median(starts));
    for (const auto value : starts) {
        std::printf("%.0f ", value);
    }
    std::printf("ms)\n");
    // The first showing is kept apart so that one-time work in it does not colour the median of
    // the other ten.
    std::printf("panel show to first pixels: first %.1f ms, later median %.1f ms of 10\n", shows[0],
                median(std::vector<double>(shows.begin() + 1, shows.end())));
    std::printf("memory at rest, panel never shown: %.1f MB resident, %.1f MB anonymous\n",
                atStart.resident, atStart.anonymous);
    std::printf("memory, panel hidden after showing: %.1f MB resident, %.1f MB anonymous\n",
                afterShows.resident, afterShows.anonymous);
    long wakeups = 0;
    std::printf("context switches while idle for %d s, panel hidden:\n", idleSeconds);
    for (const auto& [thread, count] : after) {
        // A thread that began during the idle time has no earlier count and is counted from 0. One
        // that ended during it is missing from `after`, so its switches are in neither the list
        // nor the sum.
        const auto previous = before.contains(thread) ? before.at(thread) : 0;
        wakeups += count - previous;
        std::printf("  %-32s %ld\n", thread.c_str(), count - previous);
    }
    std::printf("  in all: %ld\n", wakeups);

    echomesh.terminate();
    echomesh.waitForFinished();
    return 0;
}
