#pragma once

// The real program on a desktop of its own (scripts/with-desktop: Xvfb, a tray, a session bus)
// and a private PulseAudio server with null-sink outputs, driven by real clicks and key presses.

#include "App/EchomeshApp.h"
#include "Desktop/FakeStatusNotifierWatcher.h"
#include "Panel/QtConversions.h"
#include "Support/PrivateSoundServer.h"
#include "Support/ToneCheck.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QtMath>
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

namespace echomesh::testing {

class DesktopEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
            << "run me through scripts/with-desktop";
        server = std::make_unique<PrivateSoundServer>(PrivateSoundServer::Kind::pulseAudio);
        for (const auto& sink : PrivateSoundServer::standardSinks()) {
            server->addSink(sink);
        }
        builtIn = PrivateSoundServer::standardSinks().at(0).name;
        usbDAC = PrivateSoundServer::standardSinks().at(1).name;
        headphones = PrivateSoundServer::standardSinks().at(2).name;
        hdmi = PrivateSoundServer::standardSinks().at(3).name;
        server->setDefaultSink(builtIn);
        configFolder = QString::fromStdString(server->folder()) + "/config";
        qputenv("XDG_CONFIG_HOME", configFolder.toLocal8Bit());
        // Where the program keeps its record of what a mix changed.
        qputenv("XDG_STATE_HOME",
                (QString::fromStdString(server->folder()) + "/state").toLocal8Bit());
    }

    void TearDown() override {
        if (HasFailure()) {
            // What the screen showed, tray and panel, for whoever reads the failure.
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            QDir().mkpath(ECHOMESH_E2E_ARTIFACTS);
            const auto path = QStringLiteral(ECHOMESH_E2E_ARTIFACTS "/%1.png").arg(test->name());
            QGuiApplication::primaryScreen()->grabWindow(0).save(path);
            std::printf("screenshot: %s\n", qPrintable(path));
        }
    }

    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
        return QTest::qWaitFor(condition, milliseconds);
    }

    static void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
            << qPrintable(arguments.join(' '));
    }

    static void clickAt(QPoint point) {
        xdotool(
            {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
    }

    // Clicks the item's centre once it has stopped moving: the panel animates its changes.
    static void clickItem(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const auto centre = [item] {
            return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        auto last = centre();
        for (int settled = 0; settled < 3;) {
            QTest::qWait(100);
            const auto now = centre();
            settled = now == last ? settled + 1 : 0;
            last = now;
        }
        clickAt(last);
    }

    std::string defaultSink() const {
        auto sink = server->pactl({"get-default-sink"});
        while (!sink.empty() && sink.back() == '\n') {
            sink.pop_back();
        }
        return sink;
    }

    bool sharing() const { return defaultSink().starts_with("com.echomesh.multioutput."); }

    bool combinedSinkLoaded() const {
        return server->pactl({"list", "short", "modules"}).find("module-combine-sink") !=
               std::string::npos;
    }

    // Whether a delay stage of a mix is loaded.
    bool delayStageLoaded() const {
        return server->pactl({"list", "short", "modules"}).find("delay_5s") != std::string::npos;
    }

    // Whether the tray shows the title in green, read off the screen.
    static bool titleIsGreen(const QRect& icon) {
        const auto image = QGuiApplication::primaryScreen()
                               ->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height())
                               .toImage();
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                green += pixel.green() > pixel.red() + 60 && pixel.green() > pixel.blue() + 60;
            }
        }
        return green >= 4;
    }

    void storeSettings(const QByteArray& json) const {
        QDir().mkpath(configFolder + "/echomesh");
        QFile file(configFolder + "/echomesh/settings.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // The USB DAC and the headphones ticked, the welcome confirmed.
    void storeTwoTickedOutputs() const {
        storeSettings(QStringLiteral(R"({"welcomeShown": true, "selectedUIDs": ["%1", "%2"]})")
                          .arg(QString::fromStdString(usbDAC), QString::fromStdString(headphones))
                          .toUtf8());
    }

    // The program run as its own process talks to the private server, in English unless told.
    QProcessEnvironment programEnvironment(const QString& language = "en") const {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", QString::fromStdString(server->address()));
        environment.insert("LANGUAGE", language);
        environment.insert("LC_ALL", "C.UTF-8");
        return environment;
    }

    struct Result {
        int status;
        QString output;
        QString errors;
    };
    // Runs `echomesh ARGUMENTS` to its end.
    static Result run(const QProcessEnvironment& environment, const QStringList& arguments) {
        QProcess command;
        command.setProcessEnvironment(environment);
        command.start(QStringLiteral(ECHOMESH_PROGRAM), arguments);
        EXPECT_TRUE(command.waitForFinished(30000));
        return Result{command.exitCode(), QString::fromUtf8(command.readAllStandardOutput()),
                      QString::fromUtf8(command.readAllStandardError())};
    }

    std::unique_ptr<PrivateSoundServer> server;
    std::string builtIn, usbDAC, headphones, hdmi;
    QString configFolder;
};

} // namespace echomesh::testing
