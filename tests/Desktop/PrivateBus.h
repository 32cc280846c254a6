#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace echomesh::testing {

// A session bus of the test's own, with a desktop service on one connection and the program on
// another, as two processes would be.
class PrivateBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const auto address = QStringLiteral("unix:path=%1/bus").arg(folder.path());
        // A bus that starts no service of the machine's: the test's fakes stand for the
        // desktop's, and a portal installed here must not take their names. The daemon prints
        // its address once it listens; its socket file is there before.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=" ECHOMESH_TEST_BUS_CONFIG), "--nofork",
                      "--nopidfile", "--print-address", "--address=" + address});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                daemon.waitForReadyRead(100);
                return daemon.canReadLine();
            },
            10000));
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("service")));
        programBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("program")));
        ASSERT_TRUE(serviceBus->isConnected() && programBus->isConnected());
    }

    void TearDown() override {
        serviceBus.reset();
        programBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        daemon.terminate();
        daemon.waitForFinished();
    }

    QTemporaryDir folder;
    QProcess daemon;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> programBus;
};

} // namespace echomesh::testing
