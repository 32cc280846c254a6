#include "Desktop/AutostartSetting.h"
#include "Desktop/QtMainLoop.h"
#include "Desktop/SettingsDefaultsStore.h"
#include "Desktop/TitleIconEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    void write(const QByteArray& json) const {
        QDir().mkpath(folder.path() + "/echomesh");
        QFile file(folder.path() + "/echomesh/settings.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    QTemporaryDir folder;
    QByteArray previous;
};

TEST_F(Settings, StoredValuesReadBackWithTheirTypes) {
    {
        SettingsDefaultsStore store(QStringLiteral("settings.json"));
        store.setBool(DefaultsKeys::welcomeShown, true);
        store.setStringArray(DefaultsKeys::selectedUIDs, {"alsa_output.usb", "b\"quoted\""});
        store.setFloatDictionary(DefaultsKeys::deviceVolumes, {{"a", 0.7F}, {"b", 1.0F}});
        EXPECT_EQ(store.fileName(), folder.path() + "/echomesh/settings.json");
    }
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), true);
    EXPECT_EQ(store.stringArray(DefaultsKeys::selectedUIDs),
              (std::vector<std::string>{"alsa_output.usb", "b\"quoted\""}));
    EXPECT_EQ(store.floatDictionary(DefaultsKeys::deviceVolumes),
              (std::map<std::string, float>{{"a", 0.7F}, {"b", 1.0F}}));
    // Another file, such as the demo's, is apart.
    SettingsDefaultsStore demo(QStringLiteral("demo-settings.json"));
    EXPECT_EQ(demo.boolValue(DefaultsKeys::welcomeShown), std::nullopt);
}

TEST_F(Settings, ValuesOfTheWrongShapeReadAsAbsent) {
    write(R"({"welcomeShown": "true", "selectedUIDs": ["a", 3],
              "deviceVolumes": {"a": 0.5, "b": [1]}, "other": [["nested"]]})");
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), std::nullopt);
    EXPECT_EQ(store.stringArray(DefaultsKeys::selectedUIDs), std::nullopt);
    EXPECT_EQ(store.floatDictionary(DefaultsKeys::deviceVolumes), std::nullopt);
    EXPECT_EQ(store.value("other"), std::nullopt);
}

TEST_F(Settings, AnUnreadableFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
    write("{ not json");
    {
        SettingsDefaultsStore store(QStringLiteral("settings.json"));
        EXPECT_EQ(store.value(DefaultsKeys::selectedUIDs), std::nullopt);
        store.setBool(DefaultsKeys::welcomeShown, true);
    }
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), true);
}

TEST_F(Settings, StartAtLoginWritesReadsAndRemovesTheAutostartEntry) {
    const AutostartSetting autostart;
    EXPECT_EQ(AutostartSetting::entryPath(),
              folder.path() + "/autostart/com.echomesh.Echomesh.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    EXPECT_EQ(autostart.setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart.isEnabled());
    QFile entry(AutostartSetting::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // This test program is not on PATH: the entry names it by its full path.
    EXPECT_TRUE(entry.readAll().contains(
        "Exec=" + QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8()));
    entry.close();
    // Switched off in the desktop's own settings.
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_FALSE(autostart.isEnabled());

    EXPECT_EQ(autostart.setEnabled(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(AutostartSetting::entryPath()));
    EXPECT_EQ(autostart.setEnabled(false), std::nullopt); // nothing to remove

    // Where the folder cannot be made, the user reads why.
    ASSERT_TRUE(QDir().rmdir(folder.path() + "/autostart"));
    QFile blocker(folder.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto failure = autostart.setEnabled(true);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith("Could not write " + AutostartSetting::entryPath()));
    EXPECT_FALSE(autostart.isEnabled());
}

TEST(QtMainLoop, RunsPostedWorkInOrderAndDelayedWorkNoEarlier) {
    QtMainLoop loop;
    std::vector<std::string> ran;
    const auto start = loop.now();
    MainLoop::TimePoint delayedAt{};
    loop.postAfter(std::chrono::milliseconds(30), [&] {
        delayedAt = loop.now();
        ran.emplace_back("delayed 1");
    });
    loop.postAfter(std::chrono::milliseconds(30), [&] { ran.emplace_back("delayed 2"); });
    loop.post([&] { ran.emplace_back("first"); });
    std::thread other([&] { loop.post([&] { ran.emplace_back("from another thread"); }); });
    other.join();
    loop.post([&] { ran.emplace_back("last"); });
    EXPECT_TRUE(ran.empty()); // never inside the call

    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, 5000));
    EXPECT_THAT(ran, ElementsAre("first", "from another thread", "last", "delayed 1", "delayed 2"));
    EXPECT_GE(delayedAt - start, std::chrono::milliseconds(30));
}

// How many of the image's pixels are clearly green.
int greenPixels(const QImage& image) {
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            green += pixel.alpha() > 128 && pixel.green() > pixel.red() + 60 &&
                     pixel.green() > pixel.blue() + 60;
        }
    }
    return green;
}

TEST(TitleIcon, DrawsTheTitleSharpAtTheTraysSizeAndGreenOnlyWhileSharing) {
    const QIcon plain(new TitleIconEngine(StatusTitle::forSharing(false)));
    const QIcon sharing(new TitleIconEngine(StatusTitle::forSharing(true)));

    const auto plainImage = plain.pixmap(QSize(22, 22), 2.0).toImage();
    const auto sharingImage = sharing.pixmap(QSize(22, 22), 2.0).toImage();
    EXPECT_EQ(sharingImage.size(), QSize(44, 44)); // drawn at the screen's density, not scaled
    EXPECT_EQ(greenPixels(plainImage), 0);
    EXPECT_GT(greenPixels(sharingImage), 20);
    // Something is drawn in the plain title too.
    int drawn = 0;
    for (int y = 0; y < plainImage.height(); ++y) {
        for (int x = 0; x < plainImage.width(); ++x) {
            drawn += plainImage.pixelColor(x, y).alpha() > 128;
        }
    }
    EXPECT_GT(drawn, 20);
}

} // namespace
} // namespace echomesh
