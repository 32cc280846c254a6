/*
 * Turns one line of JSON from the server into an answer or a notification, and builds the JSON
 * lines of the program's requests. Size and nesting are checked on the raw text first, then the
 * line is parsed, then small typed readers pick out the fields and throw Unreadable at the first
 * that does not fit. readSnapcastMessage() catches that and gives none, so a half-read structure
 * never reaches its caller. A "method" field leads to readNotification(); without one the message
 * has to be an answer. Nothing is kept between calls.
 */
#include "Services/Snapcast/SnapcastProtocol.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace echomesh {

namespace {

using Json = nlohmann::json;

// Snapcast's messages nest six deep; far more is not Snapcast talking.
constexpr int deepestNesting = 32;
// One minute, allowed in both directions by latency(): 60000 and -60000 are read, 60001 makes the
// message unreadable.
constexpr int largestLatencyMs = 60'000;

// A field that is missing or of another type makes the whole message unreadable.
struct Unreadable {};

// Counts open brackets before the parser runs, so a line nested too deep is refused without
// building a tree for it. With a limit of 2, [[]] passes and [[[ stops at the third bracket.
// Brackets that do not match are left to the parser.
bool nestsWithin(std::string_view line, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char character : line) {
        // Brackets inside a string are text, not nesting. The escape flag keeps \" from ending the
        // string: in "a\"[" the bracket still belongs to the string and is not counted.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (character == '\\') {
                escaped = true;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '{' || character == '[') {
            if (++depth > limit) {
                return false;
            }
        } else if (character == '}' || character == ']') {
            --depth;
        }
    }
    return true;
}

// The reference points into `object` and holds only as long as the parsed message does. A field
// that is there but null is returned too; the typed reader it goes to then refuses it.
const Json& field(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw Unreadable{};
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw Unreadable{};
    }
    return *found;
}

// Nothing is converted: an id sent as the number 5 instead of "5" is unreadable.
std::string text(const Json& value) {
    if (!value.is_string()) {
        throw Unreadable{};
    }
    return value.get<std::string>();
}

bool flag(const Json& value) {
    if (!value.is_boolean()) {
        throw Unreadable{};
    }
    return value.get<bool>();
}

// Reads an integer within both bounds; a fraction, even 50.0, is refused. `highest` must not be
// negative, since it is compared as unsigned below.
std::int64_t whole(const Json& value, std::int64_t lowest, std::int64_t highest) {
    std::int64_t number = 0;
    // Asked first because is_number_integer() is true for unsigned values as well. The comparison
    // comes before the cast: 18446744073709551615 would otherwise turn into -1 and pass as a
    // latency.
    if (value.is_number_unsigned()) {
        const auto unsignedNumber = value.get<std::uint64_t>();
        if (unsignedNumber > static_cast<std::uint64_t>(highest)) {
            throw Unreadable{};
        }
        number = static_cast<std::int64_t>(unsignedNumber);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else {
        throw Unreadable{};
    }
    if (number < lowest || number > highest) {
        throw Unreadable{};
    }
    return number;
}

int percent(const Json& value) {
    return static_cast<int>(whole(value, 0, 100));
}

int latency(const Json& value) {
    return static_cast<int>(whole(value, -largestLatencyMs, largestLatencyMs));
}

void readVolume(const Json& volume, int& outPercent, bool& outMuted) {
    outPercent = percent(field(volume, "percent"));
    outMuted = flag(field(volume, "muted"));
}

// Every field read here has to be present. An empty name is accepted, and SnapcastClient::name()
// then falls back; a missing one makes the whole message unreadable.
SnapcastClient readClient(const Json& json) {
    SnapcastClient client;
    client.id = text(field(json, "id"));
    client.connected = flag(field(json, "connected"));
    const auto& config = field(json, "config");
    client.configName = text(field(config, "name"));
    client.latencyMs = latency(field(config, "latency"));
    readVolume(field(config, "volume"), client.volumePercent, client.muted);
    client.hostName = text(field(field(json, "host"), "name"));
    return client;
}

SnapcastStream readStream(const Json& json) {
    SnapcastStream stream;
    stream.id = text(field(json, "id"));
    stream.status = text(field(json, "status"));
    const auto& uri = field(json, "uri");
    // The path is asked for only where the scheme is "pipe", so streams of other kinds may lack
    // it. The scheme itself is required of every stream.
    if (text(field(uri, "scheme")) == "pipe") {
        stream.pipePath = text(field(uri, "path"));
    }
    return stream;
}

const Json& list(const Json& value) {
    if (!value.is_array()) {
        throw Unreadable{};
    }
    return value;
}

// Flattens the server's tree, where players sit inside their groups: a group with players a and b
// keeps just the ids a and b, while the players themselves go into status.clients. One unreadable
// player discards the whole status.
SnapcastServerStatus readStatus(const Json& json) {
    const auto& server = field(json, "server");
    SnapcastServerStatus status;
    for (const auto& groupJson : list(field(server, "groups"))) {
        SnapcastGroup group;
        group.id = text(field(groupJson, "id"));
        group.streamID = text(field(groupJson, "stream_id"));
        for (const auto& clientJson : list(field(groupJson, "clients"))) {
            auto client = readClient(clientJson);
            // The id is copied here because the next line moves the player away.
            group.clientIDs.push_back(client.id);
            status.clients.push_back(std::move(client));
        }
        status.groups.push_back(std::move(group));
    }
    for (const auto& streamJson : list(field(server, "streams"))) {
        status.streams.push_back(readStream(streamJson));
    }
    return status;
}

std::optional<SnapcastNotification> readNotification(const std::string& method,
                                                     const Json& params) {
    using namespace snapcast;
    // The params hold the same "server" object as the result of a status request, so one reader
    // serves both.
    if (method == "Server.OnUpdate") {
        return ServerUpdated{readStatus(params)};
    }
    // Both methods are read alike: whether the player is connected comes from its own "connected"
    // field, not from the method's name.
    if (method == "Client.OnConnect" || method == "Client.OnDisconnect") {
        return ClientChanged{readClient(field(params, "client"))};
    }
    if (method == "Client.OnVolumeChanged") {
        VolumeChanged changed;
        changed.clientID = text(field(params, "id"));
        readVolume(field(params, "volume"), changed.percent, changed.muted);
        return changed;
    }
    if (method == "Client.OnLatencyChanged") {
        return LatencyChanged{text(field(params, "id")), latency(field(params, "latency"))};
    }
    if (method == "Client.OnNameChanged") {
        return NameChanged{text(field(params, "id")), text(field(params, "name"))};
    }
    if (method == "Group.OnStreamChanged") {
        return StreamChanged{text(field(params, "id")), text(field(params, "stream_id"))};
    }
    if (method == "Stream.OnUpdate") {
        return StreamUpdated{readStream(field(params, "stream"))};
    }
    // A method not followed gives none, while a followed one with a bad field throws; the caller
    // of readSnapcastMessage() sees no difference.
    return std::nullopt;
}

SnapcastAnswer readAnswer(const Json& message) {
    SnapcastAnswer answer;
    // An answer whose id is null, as JSON-RPC sends when it could not tell the request's id, is
    // unreadable and so matches no request.
    answer.id = whole(field(message, "id"), 0, std::numeric_limits<std::int64_t>::max());
    // An error wins over any result beside it. With the message "Internal error" and the data
    // "Group not found" the words become "Internal error: Group not found"; data that is not a
    // string is passed over.
    if (message.contains("error")) {
        const auto& error = field(message, "error");
        auto words = text(field(error, "message"));
        // The server puts the particular reason ("Group not found") beside the general one.
        if (const auto data = error.find("data"); data != error.end() && data->is_string()) {
            words += ": " + data->get<std::string>();
        }
        answer.error = std::move(words);
        return answer;
    }
    const auto& result = field(message, "result");
    // A result without "server" leaves both `error` and `status` empty, which means plain success.
    // The result must be present, but may be of any type.
    if (result.is_object() && result.contains("server")) {
        answer.status = readStatus(result);
    }
    return answer;
}

std::string request(std::int64_t id, const char* method, Json params) {
    Json message = {{"id", id}, {"jsonrpc", "2.0"}, {"method", method}};
    // Null stands for a method without parameters; the field is then left out altogether.
    if (!params.is_null()) {
        message["params"] = std::move(params);
    }
    // Names are the server's and the user's: replaced where not UTF-8, never a broken line.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::optional<SnapcastMessage> readSnapcastMessage(std::string_view line) {
    if (line.size() > longestSnapcastMessage || !nestsWithin(line, deepestNesting)) {
        return std::nullopt;
    }
    // With false as the last argument, bad JSON comes back as a discarded value instead of an
    // exception, and the check below turns it into none.
    const auto message = Json::parse(line, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        return std::nullopt;
    }
    try {
        if (const auto method = message.find("method"); method != message.end()) {
            if (message.contains("id")) {
                return std::nullopt; // a request to us: Snapcast servers make none
            }
            // "params" is demanded before the method is looked at, so a notification without it is
            // unreadable whatever its name.
            auto notification = readNotification(text(*method), field(message, "params"));
            if (!notification) {
                return std::nullopt;
            }
            return SnapcastMessage{std::move(*notification)};
        }
        return SnapcastMessage{readAnswer(message)};
    } catch (const Unreadable&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string snapcastStatusRequest(std::int64_t id) {
    return request(id, "Server.GetStatus", nullptr);
}

std::string snapcastVolumeRequest(std::int64_t id, const std::string& clientID, int percent,
                                  bool muted) {
    // A brace list of pairs that each start with a string becomes a JSON object, so the params
    // read {"id":"a","volume":{"muted":false,"percent":40}}. The range of `percent` is not checked
    // here; SnapcastControl::setVolume() clamps it beforehand.
    return request(id, "Client.SetVolume",
                   {{"id", clientID}, {"volume", {{"muted", muted}, {"percent", percent}}}});
}

std::string snapcastLatencyRequest(std::int64_t id, const std::string& clientID, int latencyMs) {
    return request(id, "Client.SetLatency", {{"id", clientID}, {"latency", latencyMs}});
}

std::string snapcastStreamRequest(std::int64_t id, const std::string& groupID,
                                  const std::string& streamID) {
    return request(id, "Group.SetStream", {{"id", groupID}, {"stream_id", streamID}});
}

} // namespace echomesh
