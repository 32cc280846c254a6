/*
 * Checks how Snapcast's JSON lines are read and written, without a connection. readSnapcastMessage
 * turns a line into an answer or a notification, or into nothing if it is malformed or of no use;
 * applyNotification then brings a status up to date and tells whether it changed. Captured server
 * output is the good input, and one test damages such a line in many ways. The request builders
 * are checked by parsing what they write.
 */
#include "Services/Snapcast/SnapcastProtocol.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

// Reads the file as one message without the newlines at its end. A file that cannot be opened
// gives an empty string, which statusOf reports as a failed expectation.
std::string captured(const std::string& name) {
    std::ifstream file(std::string(ECHOMESH_SNAPCAST_SAMPLES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    auto line = text.str();
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line;
}

// Keeps the file's order, since tests below go by the position of a line.
std::vector<std::string> capturedLines(const std::string& name) {
    std::ifstream file(std::string(ECHOMESH_SNAPCAST_SAMPLES) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. A bad line marks the
// test as failed and gives an empty status, so no null pointer is read. The status is copied out,
// as the message ends with the function.
SnapcastServerStatus statusOf(const std::string& line) {
    const auto message = readSnapcastMessage(line);
    EXPECT_TRUE(message.has_value());
    const auto* answer = message ? std::get_if<SnapcastAnswer>(&*message) : nullptr;
    EXPECT_TRUE(answer != nullptr && answer->status.has_value());
    return answer != nullptr && answer->status ? *answer->status : SnapcastServerStatus{};
}

TEST(SnapcastProtocol, ReadsTheStatusOfARealServer) {
    const auto status = statusOf(captured("status-two-players.json"));
    ASSERT_EQ(status.clients.size(), 2U);
    EXPECT_EQ(status.clients[0].id, "client1");
    EXPECT_TRUE(status.clients[0].connected);
    EXPECT_EQ(status.clients[0].configName, "");
    EXPECT_EQ(status.clients[0].name(), "vm"); // no name given: the host's
    EXPECT_EQ(status.clients[0].volumePercent, 100);
    EXPECT_FALSE(status.clients[0].muted);
    EXPECT_EQ(status.clients[0].latencyMs, 0);
    ASSERT_EQ(status.groups.size(), 2U);
    EXPECT_EQ(status.groups[0].streamID, "Echomesh");
    EXPECT_THAT(status.groups[1].clientIDs, ::testing::ElementsAre("client2"));
    // Compares addresses: groupOf points into the status itself, so its result must not outlive
    // that status.
    EXPECT_EQ(status.groupOf("client2"), &status.groups[1]);
    ASSERT_EQ(status.streams.size(), 1U);
    EXPECT_EQ(status.streams[0].pipePath, "/tmp/snap/fifo");
    EXPECT_EQ(status.streams[0].status, "idle");

    const auto gone = statusOf(captured("status-one-disconnected.json"));
    EXPECT_FALSE(gone.client("client1")->connected);
    EXPECT_EQ(gone.client("client1")->volumePercent, 40);
    EXPECT_EQ(gone.client("client2")->latencyMs, 120);
    EXPECT_EQ(gone.client("client2")->name(), "Kitchen <b>&amp;</b>"); // kept as the server said
    EXPECT_TRUE(statusOf(captured("status-empty.json")).clients.empty());
}

TEST(SnapcastProtocol, EveryMessageOfARealServerIsReadAsWhatItIs) {
    std::vector<std::string> kinds;
    for (const auto& line : capturedLines("messages.jsonl")) {
        const auto message = readSnapcastMessage(line);
        if (!message) {
            kinds.push_back("ignored");
        } else if (const auto* answer = std::get_if<SnapcastAnswer>(&*message)) {
            kinds.push_back(answer->error ? "error: " + *answer->error
                                          : "answer " + std::to_string(answer->id));
        } else {
            // The number is the position of the type in the SnapcastNotification variant, so
            // reordering the variant changes the list expected below.
            kinds.push_back("notification " +
                            std::to_string(std::get<SnapcastNotification>(*message).index()));
        }
    }
    EXPECT_THAT(kinds, ::testing::ElementsAre(
                           "notification 0", "answer 3", "answer 4", "answer 5",
                           "error: Internal error: Group not found", "error: Method not found",
                           // The server's answer to a line it could not read names no request.
                           "ignored", "notification 1", "notification 1", "notification 2",
                           "notification 3", "notification 4", "notification 5",
                           // Group mute and names change nothing the program shows.
                           "ignored", "ignored", "notification 6"));
}

TEST(SnapcastProtocol, NotificationsBringTheStatusUpToDate) {
    auto status = statusOf(captured("status-two-players.json"));
    std::vector<bool> changed;
    for (const auto& line : capturedLines("messages.jsonl")) {
        const auto message = readSnapcastMessage(line);
        if (message && std::holds_alternative<SnapcastNotification>(*message)) {
            // Eight of the sixteen lines are notifications, as the list in the test above shows;
            // answers and ignored lines are passed over.
            changed.push_back(applyNotification(status, std::get<SnapcastNotification>(*message)));
        }
    }
    // Looked up after all the lines have been applied, so the pointer is not held while the status
    // changes. The values are what the last message on each left behind.
    const auto* client = status.client("client1");
    EXPECT_EQ(client->volumePercent, 55);
    EXPECT_TRUE(client->muted);
    EXPECT_EQ(client->latencyMs, -20);
    EXPECT_EQ(client->name(), "Living room");
    EXPECT_EQ(status.groupOf("client1")->streamID, "Music");
    EXPECT_EQ(status.stream("Echomesh")->status, "playing");
    // The same notification again changes nothing.
    const auto line = capturedLines("messages.jsonl")[9];
    EXPECT_FALSE(
        applyNotification(status, std::get<SnapcastNotification>(*readSnapcastMessage(line))));
    EXPECT_EQ(changed.size(), 8U);
}

TEST(SnapcastProtocol, NothingHostileOrMalformedIsRead) {
    const auto status = captured("status-two-players.json");
    // Replaces the first occurrence. If the sample did not contain the text, the line would stay
    // valid and the case would test nothing, so that is reported too.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        auto text = status;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The damaged samples start from a status that can be read, so the refusal comes from the one
    // change. At 100000 levels a parser that recurses could run out of stack. 18446744073709551615
    // is the largest unsigned 64-bit number, more than a signed one holds. In the last case the
    // x's alone reach the limit, and the text around them goes over it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"not JSON", "this is not json"},
        {"cut short", status.substr(0, status.size() / 2)},
        {"an array", "[1,2,3]"},
        {"a bare string", "\"Server.OnUpdate\""},
        {"nested far too deep", std::string(100000, '[') + std::string(100000, ']')},
        {"deep inside a known field",
         R"({"jsonrpc":"2.0","method":"Client.OnNameChanged","params":{"id":"a","name":)" +
             std::string(40, '[') + std::string(40, ']') + "}}"},
        {"a request to us", R"({"id":1,"jsonrpc":"2.0","method":"Server.GetStatus"})"},
        {"an answer without id", R"({"jsonrpc":"2.0","result":{}})"},
        {"a negative id", R"({"id":-1,"jsonrpc":"2.0","result":{}})"},
        {"an id out of range", R"({"id":1e300,"jsonrpc":"2.0","result":{}})"},
        {"a text id", R"({"id":"1","jsonrpc":"2.0","result":{}})"},
        {"a volume above 100", replaced(R"("percent":100)", R"("percent":101)")},
        {"a volume below 0", replaced(R"("percent":100)", R"("percent":-1)")},
        {"a volume as text", replaced(R"("percent":100)", R"("percent":"100")")},
        {"a huge latency", replaced(R"("latency":0)", R"("latency":18446744073709551615)")},
        {"a fractional latency", replaced(R"("latency":0)", R"("latency":0.5)")},
        {"a client id as a number", replaced(R"("id":"client1")", R"("id":1)")},
        {"connected as text", replaced(R"("connected":true)", R"("connected":"yes")")},
        {"groups not a list", replaced(R"("groups":[)", R"("groups":{"a":)")},
        {"a client without config", replaced(R"("config":)", R"("konfig":)")},
        {"a notification without params", R"({"jsonrpc":"2.0","method":"Client.OnVolumeChanged"})"},
        {"an error without words", R"({"id":2,"jsonrpc":"2.0","error":{"code":1}})"},
        {"longer than a message can be", R"({"id":2,"jsonrpc":"2.0","result":{"x":")" +
                                             std::string(longestSnapcastMessage, 'x') + "\"}}"},
    };
    // One bad value refuses the whole message, so a damaged status is not taken in part.
    for (const auto& [what, line] : cases) {
        EXPECT_FALSE(readSnapcastMessage(line).has_value()) << what;
    }
    // Text the server may send is text: control characters, markup and any script are read
    // as they are, for the views to show as plain text.
    const auto name = readSnapcastMessage(
        R"({"jsonrpc":"2.0","method":"Client.OnNameChanged","params":{"id":"a","name":"<b>\n\u202eKüche"}})");
    ASSERT_TRUE(name.has_value());
    // The raw string above leaves the escapes to the JSON parser, while here the compiler decodes
    // them; equal strings show that nothing was stripped or escaped on the way.
    EXPECT_EQ(std::get<snapcast::NameChanged>(std::get<SnapcastNotification>(*name)).name,
              "<b>\n\u202eK\u00fcche");
}

TEST(SnapcastProtocol, RequestsAreOneLineOfJsonWhateverTheNames) {
    // Quotes, backslashes and line breaks must be escaped, since a bare newline would end the
    // message early. The byte 0xff is not valid UTF-8, and nlohmann's dump throws on that by
    // default, so the builders have to deal with it in another way.
    const std::string hostile = "a\"b\\c\nd\r\ne}\xff";
    for (const auto& line :
         {snapcastStatusRequest(1), snapcastVolumeRequest(2, hostile, 40, true),
          snapcastLatencyRequest(3, hostile, -20), snapcastStreamRequest(4, hostile, hostile)}) {
        // The builders return the line without its line end, which is left to the sender.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    const auto volume = nlohmann::json::parse(snapcastVolumeRequest(2, "client1", 40, true));
    EXPECT_EQ(volume["method"], "Client.SetVolume");
    EXPECT_EQ(volume["params"]["id"], "client1");
    EXPECT_EQ(volume["params"]["volume"]["percent"], 40);
    EXPECT_EQ(volume["params"]["volume"]["muted"], true);
    const auto stream = nlohmann::json::parse(snapcastStreamRequest(4, "g", "Echomesh"));
    EXPECT_EQ(stream["params"]["stream_id"], "Echomesh");
    // A negative latency is sent as it is, not raised to 0.
    EXPECT_EQ(nlohmann::json::parse(snapcastLatencyRequest(3, "c", -20))["params"]["latency"], -20);
}

} // namespace
} // namespace echomesh
