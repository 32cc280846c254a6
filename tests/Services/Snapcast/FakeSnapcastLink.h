#pragma once

#include "Runtime/MainLoop.h"
#include "Services/Snapcast/SnapcastLink.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace echomesh::testing {

// The status a real snapserver 0.26 gave with two players, each in a group of its own.
inline nlohmann::json capturedStatus() {
    std::ifstream file(std::string(ECHOMESH_SNAPCAST_SAMPLES) + "/status-two-players.json");
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str())["result"];
}

// A Snapcast server's control port as the tests play it: what the program sends is kept, and
// what the server says reaches the program through the main loop.
class FakeSnapcastLink final : public SnapcastLink {
  public:
    explicit FakeSnapcastLink(MainLoop& loop) : loop_(loop) {}

    void open(const std::string& host, std::uint16_t port, Handlers handlers) override {
        ++opens;
        endpoint = host + ":" + std::to_string(port);
        handlers_ = std::move(handlers);
        isOpen = true;
        if (acceptConnections) {
            loop_.post([this, generation = ++generation_] {
                if (generation == generation_ && isOpen) {
                    handlers_.connected();
                }
            });
        } else {
            loop_.post([this, generation = ++generation_] {
                if (generation == generation_ && isOpen) {
                    isOpen = false;
                    handlers_.closed("Connection refused");
                }
            });
        }
    }
    void send(std::string_view bytes) override {
        sent.emplace_back(bytes);
        if (!statusAnswer.is_null() &&
            lastRequest("Server.GetStatus") == nlohmann::json::parse(sent.back())) {
            answer("Server.GetStatus", statusAnswer);
        }
    }
    void close() override {
        isOpen = false;
        ++generation_;
    }

    // The server sends `bytes` as they are.
    void say(std::string bytes) {
        loop_.post([this, bytes = std::move(bytes), generation = generation_] {
            if (generation == generation_ && isOpen) {
                handlers_.received(bytes);
            }
        });
    }
    void hangUp() {
        loop_.post([this, generation = generation_] {
            if (generation == generation_ && isOpen) {
                isOpen = false;
                handlers_.closed("Connection reset by peer");
            }
        });
    }
    // The last request with this method, parsed; null when none was sent.
    nlohmann::json lastRequest(const std::string& method) const {
        for (auto line = sent.rbegin(); line != sent.rend(); ++line) {
            auto json = nlohmann::json::parse(*line);
            if (json["method"] == method) {
                return json;
            }
        }
        return nullptr;
    }
    // Answers the last request with this method with `result`.
    void answer(const std::string& method, nlohmann::json result) {
        const auto request = lastRequest(method);
        say(nlohmann::json{{"id", request["id"]}, {"jsonrpc", "2.0"}, {"result", result}}.dump() +
            "\r\n");
    }

    // Where set, every status request is answered with it.
    nlohmann::json statusAnswer;
    bool acceptConnections = true;
    bool isOpen = false;
    int opens = 0;
    std::string endpoint;
    std::vector<std::string> sent;

  private:
    MainLoop& loop_;
    Handlers handlers_;
    int generation_ = 0;
};

} // namespace echomesh::testing
