/*
 * Checks the adapters between the program and the desktop: the settings file, the autostart entry,
 * the main loop, the tray icon, and the status read from bus properties. The settings and
 * autostart tests work on real files in a temporary folder that XDG_CONFIG_HOME points to; where a
 * value must have reached the disk, a second store reads it back. The loop test runs Qt's event
 * loop, the icon test draws the icons and measures their pixels by contrast, and the status test
 * passes in a property map without a bus.
 */
#include "Panel/QtConversions.h"
#include "Platform/Bus/ControlService.h"
#include "Platform/Loop/QtMainLoop.h"
#include "Platform/Settings/AutostartSetting.h"
#include "Platform/Settings/SettingsDefaultsStore.h"
#include "Platform/Tray/TitleIconEngine.h"
#include "Views/Contrast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QProcess>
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
        // Must be set before a test builds a store or asks for the autostart path, as both are
        // expected below this folder.
        qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    // Replaces the whole file. The QFile closes on return and so flushes its contents, and a store
    // made afterwards finds them complete.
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
        // This store ends with the block, so the values below come from the file and not from its
        // memory.
        SettingsDefaultsStore store(QStringLiteral("settings.json"));
        store.setBool(DefaultsKeys::welcomeShown, true);
        // The quotes inside the second name must be escaped in the JSON and come back unchanged.
        store.setStringArray(DefaultsKeys::selectedUIDs, {"alsa_output.usb", "b\"quoted\""});
        // 0.7F has no exact binary form and the comparison below allows no rounding, so the number
        // must come through the file as the very same float.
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
    // One element of the wrong type spoils its whole setting: the 3 makes the entire list absent
    // rather than shortening it to "a", and the [1] does the same to the volumes. The string
    // "true" does not pass for a boolean.
    write(R"({"welcomeShown": "true", "selectedUIDs": ["a", 3],
              "deviceVolumes": {"a": 0.5, "b": [1]}, "other": [["nested"]]})");
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), std::nullopt);
    EXPECT_EQ(store.stringArray(DefaultsKeys::selectedUIDs), std::nullopt);
    EXPECT_EQ(store.floatDictionary(DefaultsKeys::deviceVolumes), std::nullopt);
    EXPECT_EQ(store.value("other"), std::nullopt);
}

TEST_F(Settings, AnUnreadableFileIsKeptAsideAndTheUserToldOnce) {
    const auto path = folder.path() + "/echomesh/settings.json";
    // The binary case gives its length, 5, because a QByteArray made from the bare literal would
    // end at the leading zero byte.
    const std::pair<const char*, QByteArray> unreadable[] = {
        {"malformed", "{ \"selectedUIDs\": [\"a\", "},
        {"an array", "[\"selectedUIDs\"]"},
        {"binary", QByteArray("\x00\xff\xfe{\x01", 5)},
    };
    for (const auto& [name, contents] : unreadable) {
        SCOPED_TRACE(name);
        // Clears the copy kept in the round before, so that exactly one is expected each time.
        QDir(folder.path() + "/echomesh").removeRecursively();
        write(contents);
        std::vector<QString> told;
        SettingsDefaultsStore store(QStringLiteral("settings.json"));
        // The handler is set after the store is built, so a problem found as early as construction
        // must still reach it.
        store.setProblemHandler([&told](const QString& message) { told.push_back(message); });
        EXPECT_EQ(store.value(DefaultsKeys::selectedUIDs), std::nullopt);
        // This write puts new contents in the file's place, so the unreadable ones must have been
        // set aside by then.
        store.setBool(DefaultsKeys::welcomeShown, true);

        // The copy's name has an ending that the test does not know, hence the pattern.
        const auto kept =
            QDir(folder.path() + "/echomesh").entryList({"settings.json.unreadable-*"});
        ASSERT_EQ(kept.size(), 1);
        QFile copy(folder.path() + "/echomesh/" + kept.front());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), contents);
        ASSERT_EQ(told.size(), 1U);
        EXPECT_TRUE(told.front().contains(copy.fileName()));
        // A fresh store shows that the new file is readable and holds the value set after the
        // failure.
        EXPECT_EQ(SettingsDefaultsStore(QStringLiteral("settings.json"))
                      .boolValue(DefaultsKeys::welcomeShown),
                  true);
    }
    // A folder in the file's place is moved aside as well.
    QDir(folder.path() + "/echomesh").removeRecursively();
    // Makes a folder named settings.json, which the write below must replace with a regular file.
    QDir().mkpath(path);
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    store.setBool(DefaultsKeys::welcomeShown, true);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(Settings, ASettingThatCannotBeReadIsKeptInACopyAndTheUserToldOnce) {
    // 180 lies within the range of 0 to 1000 asked for below, but "late" is no number, and that
    // one entry makes the whole dictionary absent.
    const QByteArray contents = R"({"syncOffsets": {"a": 180, "b": "late"}, "welcomeShown": true})";
    write(contents);
    std::vector<QString> told;
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    store.setProblemHandler([&told](const QString& message) { told.push_back(message); });
    EXPECT_EQ(store.integerDictionary(DefaultsKeys::syncOffsets, 0, 1000), std::nullopt);
    // The second read must fail in the same way without a second copy or message; the counts of 1
    // below check that.
    EXPECT_EQ(store.integerDictionary(DefaultsKeys::syncOffsets, 0, 1000), std::nullopt);
    // The other settings are read as they are, and the next write replaces the bad value.
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), true);
    store.setIntegerDictionary(DefaultsKeys::syncOffsets, std::map<std::string, int>{{"c", 40}});

    const auto kept = QDir(folder.path() + "/echomesh").entryList({"settings.json.unreadable-*"});
    ASSERT_EQ(kept.size(), 1);
    QFile copy(folder.path() + "/echomesh/" + kept.front());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy holds the whole file as it was, not just the setting that could not be read.
    EXPECT_EQ(copy.readAll(), contents);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_TRUE(told.front().contains("syncOffsets"));
    EXPECT_TRUE(told.front().contains(copy.fileName()));
    EXPECT_EQ(SettingsDefaultsStore(QStringLiteral("settings.json"))
                  .boolValue(DefaultsKeys::welcomeShown),
              true);
}

TEST_F(Settings, AFailedWriteIsToldOnceWithThePathAndTheProgramGoesOn) {
    // A file where the settings folder belongs: no one can write there, root included.
    QFile blocker(folder.path() + "/echomesh");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<QString> told;
    SettingsDefaultsStore store(QStringLiteral("settings.json"));
    store.setProblemHandler([&told](const QString& message) { told.push_back(message); });
    store.setBool(DefaultsKeys::welcomeShown, true);
    // This write fails as well, yet the count below stays at one message.
    store.setStringArray(DefaultsKeys::selectedUIDs, {"a"});
    ASSERT_EQ(told.size(), 1U);
    EXPECT_TRUE(told.front().contains(store.fileName()));
    // What was set still reads back while the program runs.
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), true);
}

TEST_F(Settings, ALinkInTheFilesPlaceStaysAndItsTargetIsWritten) {
    const auto managed = folder.path() + "/dotfiles/echomesh.json";
    QDir().mkpath(folder.path() + "/dotfiles");
    QDir().mkpath(folder.path() + "/echomesh");
    // The target does not exist yet, so the link dangles, and the store must create the file at
    // its far end rather than put a new one in the link's place.
    ASSERT_TRUE(QFile::link(managed, folder.path() + "/echomesh/settings.json"));
    SettingsDefaultsStore(QStringLiteral("settings.json"))
        .setBool(DefaultsKeys::welcomeShown, true);
    EXPECT_TRUE(QFileInfo(folder.path() + "/echomesh/settings.json").isSymLink());
    QFile target(managed);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_TRUE(target.readAll().contains("welcomeShown"));
    // The one entry is the link itself. Hidden files are counted too, so a leftover temporary file
    // would show.
    EXPECT_EQ(QDir(folder.path() + "/echomesh").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Settings, StartAtLoginWritesReadsAndRemovesTheAutostartEntry) {
    const AutostartSetting autostart;
    EXPECT_EQ(AutostartSetting::entryPath(),
              folder.path() + "/autostart/com.echomesh.Echomesh.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    // setEnabled returns nothing on success and the text of the problem on failure.
    EXPECT_EQ(autostart.setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart.isEnabled());
    QFile entry(AutostartSetting::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // This test program is not on PATH: the entry names it by its full path.
    EXPECT_TRUE(entry.readAll().contains(
        "Exec=" + QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8()));
    // Closed so that it can be opened again below: a QFile that is already open refuses a second
    // open.
    entry.close();
    // The desktop's own validator takes it.
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {AutostartSetting::entryPath()});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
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
    // Both delayed tasks are posted before the others and with the same delay: they must run after
    // the immediate ones and, between themselves, in the order posted.
    loop.postAfter(std::chrono::milliseconds(30), [&] {
        delayedAt = loop.now();
        ran.emplace_back("delayed 1");
    });
    loop.postAfter(std::chrono::milliseconds(30), [&] { ran.emplace_back("delayed 2"); });
    loop.post([&] { ran.emplace_back("first"); });
    std::thread other([&] { loop.post([&] { ran.emplace_back("from another thread"); }); });
    // Joining before "last" is posted fixes the thread's place in the order; without it the two
    // posts would race.
    other.join();
    loop.post([&] { ran.emplace_back("last"); });
    EXPECT_TRUE(ran.empty()); // never inside the call

    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, 5000));
    EXPECT_THAT(ran, ElementsAre("first", "from another thread", "last", "delayed 1", "delayed 2"));
    // Just the lower bound is checked, as a busy machine may run the work later.
    EXPECT_GE(delayedAt - start, std::chrono::milliseconds(30));
}

// The icon as a tray of `background` shows it, in device pixels.
QImage onTray(const QIcon& icon, int size, qreal scale, const QColor& background) {
    // The size is in logical pixels: 22 at a scale of 2 must give an image of 44 by 44.
    auto image = icon.pixmap(QSize(size, size), scale).toImage();
    EXPECT_EQ(image.size(), QSize(qRound(size * scale), qRound(size * scale)))
        << "drawn at the screen's density, not scaled";
    // Blends each pixel with the tray's colour, since the contrast measured later needs the colour
    // that is seen and not a half-transparent one.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(
                x, y, toQColor(over(fromQColor(image.pixelColor(x, y)), fromQColor(background))));
        }
    }
    return image;
}

// The height, in logical pixels, of what stands out from `from` by 3:1 or more; with
// `lighter`, only what is lighter than it.
double heightStandingOut(const QImage& image, const QColor& from, qreal scale, bool lighter) {
    // These start values cross, so an image in which nothing stands out keeps bottom below top and
    // gives 0. Otherwise the result spans the first to the last row that stands out, gaps
    // included: rows 4 to 39 at a scale of 2 give (39 - 4 + 1) / 2 = 18.
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const auto pixel = fromQColor(image.pixelColor(x, y));
            const auto ground = fromQColor(from);
            if (contrastRatio(pixel, ground) >= 3 &&
                (!lighter || relativeLuminance(pixel) > relativeLuminance(ground))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom < top ? 0 : (bottom - top + 1) / scale;
}

TEST(TitleIcon, ReadsAtEveryTraySizeOnLightAndDarkTraysAndShowsSharingWithoutColour) {
    // The QIcon takes ownership of the engine and deletes it.
    const QIcon idle(new TitleIconEngine(StatusTitle::forSharing(false)));
    const QIcon sharing(new TitleIconEngine(StatusTitle::forSharing(true)));
    for (const int size : {16, 22, 24, 32}) {
        for (const qreal scale : {1.0, 2.0}) {
            for (const QColor tray : {QColor("#f0f0f0"), QColor("#202020")}) {
                SCOPED_TRACE(QStringLiteral("%1 px at %2x on %3")
                                 .arg(size)
                                 .arg(scale)
                                 .arg(tray.name())
                                 .toStdString());
                const auto idleImage = onTray(idle, size, scale, tray);
                const auto sharingImage = onTray(sharing, size, scale, tray);
                for (const auto* image : {&idleImage, &sharingImage}) {
                    // The badge stands out from the tray, the mark from the badge.
                    EXPECT_GE(heightStandingOut(*image, tray, scale, false), size * 0.8);
                    // Takes the badge's colour from a point 15 % in from the left and halfway
                    // down: for 22 pixels at a scale of 2, pixel (7, 22) of 44. If the drawing
                    // changes, this point must still lie on the badge and beside the mark.
                    const auto badge =
                        image->pixelColor(qRound(size * scale * 0.15), qRound(size * scale * 0.5));
                    // From 22 pixels up the mark must reach 9 logical pixels; at 16 that would be
                    // too much to ask, and half the size, 8, is enough.
                    EXPECT_GE(heightStandingOut(*image, badge, scale, true),
                              size >= 22 ? 9.0 : size * 0.5);
                }
                // In grey alone, sharing still looks different: the dot.
                int differing = 0;
                for (int y = 0; y < idleImage.height(); ++y) {
                    for (int x = 0; x < idleImage.width(); ++x) {
                        // The comparison counts as 0 or 1, so this adds up the pixels whose grey
                        // differs by more than 80 of 255.
                        differing += std::abs(qGray(idleImage.pixel(x, y)) -
                                              qGray(sharingImage.pixel(x, y))) > 80;
                    }
                }
                // Dividing by the square of the scale turns device pixels into logical ones, so
                // one limit serves both densities. At 22 pixels it is 484 * 0.02 = 9.68, which at
                // a scale of 2 means at least 39 device pixels.
                EXPECT_GE(differing / (scale * scale), size * size * 0.02);
            }
        }
    }
}

TEST(ControlServiceStatus, ThePendingOffsetsCrossTheBusWithTheOthers) {
    // As the bus carries the properties to `echomesh --status`: numbers as unsigned integers.
    const QVariantMap properties{
        {QStringLiteral("Sharing"), true},
        {QStringLiteral("SyncOffsets"), QVariantMap{{QStringLiteral("bt"), 180U}}},
        {QStringLiteral("PendingSyncOffsets"),
         QVariantMap{{QStringLiteral("bt"), 180U}, {QStringLiteral("usb"), 0U}}}};
    const auto status = ControlService::statusFrom(properties);
    EXPECT_EQ(status.syncOffsets, (SyncOffsets{{"bt", 180}}));
    // The two maps stay apart: "usb" appears among the pending offsets alone. Its 0 is a real
    // entry and must not be dropped as if no offset were set.
    EXPECT_EQ(status.pendingSyncOffsets, (SyncOffsets{{"bt", 180}, {"usb", 0}}));
}

} // namespace
} // namespace echomesh
