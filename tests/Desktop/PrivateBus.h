#pragma once

#include <QDBusConnection>
#include <QFile>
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
        // desktop's, and a portal installed here must not take their names.
        const auto config = folder.filePath(QStringLiteral("bus.conf"));
        QFile configFile(config);
        ASSERT_TRUE(configFile.open(QIODevice::WriteOnly));
        configFile.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                             .arg(address)
                             .toUtf8());
        configFile.close();
        // The daemon prints its address once it listens; its socket file is there before.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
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
