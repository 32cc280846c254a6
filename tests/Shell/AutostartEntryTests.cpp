#include "Shell/AutostartEntry.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(AutostartEntry, ExecStartsExactlyTheProgramWhateverItsPath) {
    struct Case {
        std::string executable;
        std::string exec;
    };
    for (const auto& [executable, exec] : std::vector<Case>{
             {"echomesh", "echomesh"},
             {"/usr/bin/echomesh", "/usr/bin/echomesh"},
             {"/home/ann/My Apps/echomesh", R"("/home/ann/My Apps/echomesh")"},
             {"/opt/100%/echomesh", R"("/opt/100%%/echomesh")"},
             // Quoting escapes the backslash once, the format's string escapes double that.
             {R"(/tmp/a"b$c`d\e/echomesh)", R"("/tmp/a\\"b\\$c\\`d\\\\e/echomesh")"},
         }) {
        EXPECT_EQ(AutostartEntry::execValue(executable), exec) << executable;
    }
    // What a desktop entry's strings may not hold is refused rather than written raw.
    for (const std::string& refused :
         std::vector<std::string>{"/tmp/new\nline", "/tmp/tab\there", "/tmp/esc\x1b[2J",
                                  "/tmp/del\x7f", std::string("/tmp/nul\0x", 10), ""}) {
        EXPECT_EQ(AutostartEntry::execValue(refused), std::nullopt) << refused;
        EXPECT_EQ(AutostartEntry::text(refused), std::nullopt) << refused;
    }
}

TEST(AutostartEntry, TheWrittenEntryEnablesAndHiddenOrDisabledOnesDoNot) {
    const auto entry = AutostartEntry::text("echomesh").value();
    EXPECT_NE(entry.find("\nExec=echomesh\n"), std::string::npos);
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(AutostartEntry::enables(entry));

    EXPECT_FALSE(AutostartEntry::enables(entry + "Hidden=true\n"));
    EXPECT_FALSE(AutostartEntry::enables("[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n"));
    // Keys of other groups, and a Hidden that is not true, change nothing.
    EXPECT_TRUE(AutostartEntry::enables(entry + "Hidden=false\n[Desktop Action x]\nHidden=true\n"));
}

} // namespace
} // namespace echomesh
