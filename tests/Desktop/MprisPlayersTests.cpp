#include "Desktop/PrivateBus.h"
#include "Platform/Bus/MprisPlayers.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A media player on the bus: it says how it plays, and does what it is told. It lives on a thread
// of its own, as a player is a program of its own: the program waits for its answers.
class FakePlayer final : public QDBusVirtualObject {
  public:
    explicit FakePlayer(QString status) : status_(std::move(status)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QMutexLocker lock(&mutex_);
        if (message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == QLatin1String("PlaybackStatus")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(status_))));
        } else if (message.member() == QLatin1String("Pause") ||
                   message.member() == QLatin1String("Play")) {
            calls_ << message.member();
            status_ = message.member() == QLatin1String("Pause") ? QStringLiteral("Paused")
                                                                 : QStringLiteral("Playing");
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    QStringList calls() const {
        const QMutexLocker lock(&mutex_);
        return calls_;
    }

  private:
    mutable QMutex mutex_;
    QString status_;
    QStringList calls_;
};

class MprisPlayersTest : public testing::PrivateBusTest {
  protected:
    void SetUp() override {
        PrivateBusTest::SetUp();
        playerThread.start();
    }

    // Each player on a connection of its own, as each is a program of its own.
    void offer(const QString& name, FakePlayer& player) {
        connections.push_back(name);
        player.moveToThread(&playerThread);
        auto bus = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=%1/bus").arg(folder.path()), name);
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player));
        ASSERT_TRUE(bus.registerService(name));
    }

    void TearDown() override {
        for (const auto& name : connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        playerThread.quit();
        playerThread.wait();
        PrivateBusTest::TearDown();
    }

    // Gone only once their connections and their thread are.
    FakePlayer music{QStringLiteral("Playing")};
    FakePlayer video{QStringLiteral("Paused")};
    QThread playerThread;
    QStringList connections;
};

TEST_F(MprisPlayersTest, PausesThePlayersThatPlayAndOnlyThoseAreToldToPlayAgain) {
    offer(QStringLiteral("org.mpris.MediaPlayer2.music"), music);
    offer(QStringLiteral("org.mpris.MediaPlayer2.video"), video);

    MprisPlayers players(*programBus);
    const auto paused = players.pausePlaying();
    EXPECT_THAT(paused, ElementsAre("org.mpris.MediaPlayer2.music"));
    EXPECT_EQ(music.calls(), QStringList{"Pause"});

    players.play(paused);
    EXPECT_TRUE(QTest::qWaitFor([&] { return music.calls().size() == 2; }, 5000));
    EXPECT_EQ(music.calls(), (QStringList{"Pause", "Play"}));
    EXPECT_TRUE(video.calls().isEmpty());
}

TEST_F(MprisPlayersTest, WithoutPlayersOrABusNothingIsPaused) {
    EXPECT_THAT(MprisPlayers(*programBus).pausePlaying(), IsEmpty());
    EXPECT_THAT(MprisPlayers(QDBusConnection(QStringLiteral("none"))).pausePlaying(), IsEmpty());
}

} // namespace
} // namespace echomesh
