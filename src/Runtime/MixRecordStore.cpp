#include "Runtime/MixRecordStore.h"

#include "Runtime/ProgramLog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace echomesh {

namespace {

// One value a line: a tab, a line break and the escape's own sign are written as %XX.
std::string escaped(const std::string& value) {
    std::string text;
    for (const char character : value) {
        if (character == '%' || character == '\t' || character == '\n' || character == '\r') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(character)));
            text += code;
        } else {
            text += character;
        }
    }
    return text;
}

std::string unescaped(const std::string& text) {
    std::string value;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            const auto code = text.substr(at + 1, 2);
            char* end = nullptr;
            const auto byte = std::strtoul(code.c_str(), &end, 16);
            if (code.size() == 2 && end == code.c_str() + 2) {
                value += static_cast<char>(byte);
                at += 2;
                continue;
            }
        }
        value += text[at];
    }
    return value;
}

} // namespace

std::filesystem::path FileMixRecordStore::defaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/') {
        return std::filesystem::path(state) / "echomesh" / "mix-record";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "state" /
           "echomesh" / "mix-record";
}

std::optional<MixRecord> FileMixRecordStore::load() const {
    std::ifstream file(path_);
    if (!file) {
        return std::nullopt;
    }
    MixRecord record;
    std::string line;
    while (std::getline(file, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const auto key = line.substr(0, tab);
        const auto value = unescaped(line.substr(tab + 1));
        if (key == "previous-default") {
            record.previousDefaultUID = value;
        } else if (key == "device") {
            record.deviceUIDs.push_back(value);
        } else if (key == "held-default") {
            record.heldDefault = value == "1";
        }
    }
    return record;
}

void FileMixRecordStore::save(const MixRecord& record) {
    std::ostringstream text;
    text << "previous-default\t" << escaped(record.previousDefaultUID) << "\n";
    for (const auto& uid : record.deviceUIDs) {
        text << "device\t" << escaped(uid) << "\n";
    }
    text << "held-default\t" << (record.heldDefault ? "1" : "0") << "\n";
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    auto aside = path_;
    aside += ".new";
    {
        std::ofstream file(aside, std::ios::trunc);
        file << text.str();
        file.flush();
        if (!file) {
            logLine("could not write " + aside.string() + "; a crash now would leave the mix");
            return;
        }
    }
    std::filesystem::rename(aside, path_, error);
    if (error) {
        logLine("could not write " + path_.string() + ": " + error.message());
    }
}

void FileMixRecordStore::clear() {
    std::error_code error;
    std::filesystem::remove(path_, error);
}

} // namespace echomesh
