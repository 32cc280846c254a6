// The German translation as the program carries it: the panel, the tray's menu and the core's
// texts, counted ones in both forms, read in German.

#include "Desktop/PanelHarness.h"
#include "Panel/Translation.h"
#include "Platform/Tray/TrayStatusItem.h"
#include "Runtime/Translation.h"
#include "Services/AudioManagerError.h"

#include <QAction>
#include <QMenu>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using ::testing::IsSupersetOf;

// Puts the German translation in place before each test, on top of the panel fixture, so the QML,
// the menu and the counted texts of the test body are read through it.
class German : public PanelTest {
  protected:
    void SetUp() override {
        // The base goes first: it empties the list of warnings and sets its message handler, so a
        // warning during the install below also fails the test.
        PanelTest::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so another language
        // shows as this one failure and not as a row of wrong texts.
        ASSERT_EQ(translation.language(), "de_DE");
        translation.install(*QCoreApplication::instance());
    }

    // Made from a fixed locale, so the outcome does not hang on the language of the machine.
    Translation translation{QLocale(QLocale::German, QLocale::Germany)};
};

std::vector<std::string> textsOf(QQuickItem* root) {
    std::vector<std::string> texts;
    for (auto* item : itemsUnder(root, isText)) {
        if (item->isVisible()) {
            texts.push_back(item->property("text").toString().toStdString());
        }
    }
    return texts;
}

TEST_F(German, ThePanelTheMenuAndTheCoresTextsAreGerman) {
    for (const auto& scene : previewScenes()) {
        if (scene.name != "mix-active") {
            continue;
        }
        const ScenePanel panel(scene);
        EXPECT_THAT(textsOf(panel.view.rootObject()),
                    IsSupersetOf({"Audio teilen", "Mehrfachausgabe aktiv", "MEHRFACHAUSGABE AKTIV",
                                  "Kabelgebunden", "IM MIX"}));
    }

    // On no bus at all: the menu is what is read here.
    TrayStatusItem tray(QDBusConnection(QStringLiteral("none")));
    std::vector<std::string> menu;
    for (auto* action : tray.icon().contextMenu()->actions()) {
        menu.push_back(action->text().toStdString());
    }
    EXPECT_THAT(menu, IsSupersetOf({"Fenster zeigen", "Audio teilen", "Audiogeräte neu suchen",
                                    "Bei Anmeldung starten", "Echomesh beenden"}));

    // The count picks the form and replaces %n: 1 gives "1 Gerät", 3 gives "3 Geräte".
    EXPECT_EQ(translated("Panel", "%n device(s) ready to share", nullptr, 1),
              "1 Gerät bereit zum Teilen");
    EXPECT_EQ(translated("Panel", "%n device(s) ready to share", nullptr, 3),
              "3 Geräte bereit zum Teilen");
    EXPECT_EQ(AudioManagerError(AudioManagerError::Kind::deviceCreationFailed,
                                kAudioHardwareNotRunningError)
                  .errorDescription(),
              "Die Ausgänge konnten nicht zusammengefasst werden: der Soundserver hat nicht "
              "geantwortet");
}

} // namespace
} // namespace echomesh::testing
