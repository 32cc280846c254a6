/*
 * Checks that names given by devices reach the panel's QML as plain text, on one line and within
 * its width. The fixture gathers the texts that can be seen and maps them into the root item,
 * while a socket listening on the loopback tells whether an image tag in a name was followed. The
 * first test brings the world into a mix, removes an output and only then shows the panel, so
 * rows, chips and banner are read together before the sync rows are opened. The second reads the
 * panel in the middle of a measurement, and the last goes through the preview scenes.
 */
#include "Desktop/PanelHarness.h"
#include "Runtime/OutsideText.h"

#include <QRectF>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace echomesh::testing {
namespace {

// A listener on the loopback that no one should ever call.
class Listener {
  public:
    // Binds to port 0, which lets the system pick a free port, and reads the chosen one back with
    // getsockname. Runs side by side thus do not compete for a fixed number. The socket has to
    // listen before the port is written into a name.
    Listener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(socket_); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    // A connection waiting in the queue makes a listening socket readable, so nothing has to be
    // accepted. The timeout of 0 makes this a look and not a wait, so time for a call to arrive
    // must pass before it. The connection is left in the queue, so a later look still sees it.
    bool wasCalled() const {
        pollfd waiting{socket_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

  private:
    int socket_ = -1;
    int port_ = 0;
};

class OutsideText : public PanelTest {
  protected:
    // Leaves out hidden and empty texts. The list holds plain pointers into the scene and is
    // gathered anew for each check, since settling can make or remove items.
    std::vector<QQuickItem*> visibleTexts() const {
        std::vector<QQuickItem*> shown;
        for (auto* text : itemsUnder(view->rootObject(), isText)) {
            if (text->isVisible() && !text->property("text").toString().isEmpty()) {
                shown.push_back(text);
            }
        }
        return shown;
    }

    // The width is the caller's, because a text item can be wider than what it draws.
    QRectF inRoot(QQuickItem* item, qreal width) const {
        return item->mapRectToItem(view->rootObject(), QRectF(0, 0, width, item->height()));
    }
};

TEST_F(OutsideText, HostileNamesShowAsLiteralTextInsideThePanel) {
    const Listener listener;
    // The port is known only at run time, so this name is put together here. Read as rich text, it
    // would make the panel call the listener.
    const auto image =
        "<img src=\"http://127.0.0.1:" + std::to_string(listener.port()) + "/x.png\">";
    const std::vector<std::pair<std::string, std::string>> names = {
        {"bold", "<b>Bold</b> Speaker"},
        {"font", "<font size=\"7\" color=\"red\">BIG</font>"},
        {"link", "<a href=\"https://example.com/\">Link</a>"},
        {"image", image},
        {"long", std::string(300, 'W')},
        {"newline", "First line\nSecond line"},
        {"rtl", "\u05e8\u05de\u05e7\u05d5\u05dc \u05e1\u05dc\u05d5\u05df"},
    };
    for (const auto& [uid, name] : names) {
        world.addOutput(uid, name, TransportType::usb, 48000);
    }
    auto& state = world.start();
    for (const auto& [uid, name] : names) {
        state.toggle(uid);
    }
    // Fusing comes after the toggles, so the names are in the mix and get chips as well as rows.
    state.fuse();
    world.settle();
    // The image name leaves the mix: its banner title carries it too.
    world.hardware.removeDevice(*world.hardware.deviceWithUID("image"));
    world.settle();
    show();
    QTest::qWait(200); // time for a request that must not come

    EXPECT_FALSE(listener.wasCalled()) << "a name made the panel fetch an address";
    const auto panelWidth = view->rootObject()->width();
    for (auto* text : visibleTexts()) {
        const auto shown = text->property("text").toString();
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << shown.toStdString();
        // The narrower of the two widths is what counts: a text of 80 px in an item of 200 px is
        // checked as 80 px. The half pixel below allows for fractions in the layout.
        const auto drawn =
            inRoot(text, std::min(text->width(), text->property("contentWidth").toReal()));
        EXPECT_GE(drawn.left(), -0.5) << shown.toStdString();
        EXPECT_LE(drawn.right(), panelWidth + 0.5) << shown.toStdString();
    }

    // Each name is there as written, in the rows and the chips, long ones elided.
    int chipsWithLongName = 0;
    for (const auto& [uid, name] : names) {
        // The panel shows the name as displayLine gives it, so the one with a line break is looked
        // for in its single-line form.
        const auto expected = QString::fromStdString(displayLine(name));
        int seen = 0;
        for (auto* text : visibleTexts()) {
            if (text->property("text").toString() == expected) {
                ++seen;
                if (uid == "long") {
                    EXPECT_TRUE(text->property("truncated").toBool());
                    ++chipsWithLongName;
                }
            }
        }
        // The image's output has been removed, so no number of places is asked of it; its name is
        // looked for in the banner below.
        EXPECT_GE(seen, uid == "image" ? 0 : 2) << uid; // its row and its chip
    }
    EXPECT_EQ(chipsWithLongName, 2);
    const auto* banner = item("disconnectBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    bool titled = false;
    for (auto* text : visibleTexts()) {
        // The banner's title has words of its own around the name, hence contains and not
        // equality.
        titled = titled || text->property("text").toString().contains(
                               QString::fromStdString(displayLine(image)));
    }
    EXPECT_TRUE(titled);

    // The card's sync rows show the same names, as plain text too.
    item("aggregateCard")->setProperty("syncOpen", true);
    settle();
    EXPECT_FALSE(listener.wasCalled()) << "a sync row made the panel fetch an address";
    int syncRowsWithBold = 0;
    for (auto* text : visibleTexts()) {
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText)
            << text->property("text").toString().toStdString();
        syncRowsWithBold += text->property("text").toString() == "<b>Bold</b> Speaker" ? 1 : 0;
    }
    EXPECT_EQ(syncRowsWithBold, 3); // its row, its chip and its sync row
}

TEST_F(OutsideText, TheMeasurementShowsOutputAndInputNamesAsTheyAre) {
    world.addOutput("bold", "<b>Bold</b> Speaker", TransportType::usb, 48000);
    world.addOutput("plain", "Plain", TransportType::usb, 48000);
    world.hardware.addDevice(
        SimulatedAudioHardware::inputOnlyDevice("mic", "<i>Mic</i>\nsecond line"));
    auto& state = world.start();
    state.toggle("bold");
    state.toggle("plain");
    state.fuse();
    world.settle();
    show();
    item("aggregateCard")->setProperty("syncOpen", true);
    auto* input = item("measureInput");
    ASSERT_NE(input, nullptr);
    // Index 1 is the added microphone, so its name is the one shown.
    input->setProperty("currentIndex", 1);
    world.measurement->start();
    // Half a second is still within the first output's turn, which gives "output 1 of 2". Settling
    // would let the world's waits pass and the measurement end.
    world.loop.advance(std::chrono::milliseconds(500));
    QCoreApplication::processEvents(); // the measurement goes on: no settling
    QStringList shown;
    for (auto* text : visibleTexts()) {
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
        shown << text->property("text").toString();
    }
    EXPECT_TRUE(shown.contains("Listening with the microphone: <b>Bold</b> Speaker plays (output "
                               "1 of 2)"))
        << shown.join(" | ").toStdString();
    // The line break in the microphone's name is shown as a space, while its tags stay as written.
    EXPECT_TRUE(shown.contains("<i>Mic</i> second line")) << shown.join(" | ").toStdString();
}

TEST_F(OutsideText, NoSceneShowsTextThatCouldBeReadAsMarkup) {
    for (const auto& scene : previewScenes()) {
        const ScenePanel panel(scene);
        ASSERT_EQ(panel.view.status(), QQuickView::Ready) << scene.name;
        // Takes hidden texts too, unlike visibleTexts, since a later state of the panel could show
        // them.
        for (auto* text : itemsUnder(panel.view.rootObject(), isText)) {
            EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText)
                << scene.name << ": " << text->property("text").toString().toStdString();
        }
    }
}

} // namespace
} // namespace echomesh::testing
