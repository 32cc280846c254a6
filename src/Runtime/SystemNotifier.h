#pragma once

#include <string>
#include <vector>

namespace echomesh {

// A notification for the desktop's notification service. Texts are plain: whoever shows them
// must keep them from being read as markup.
struct SystemNotification {
    std::string title;
    std::string body;
    bool playsDefaultSound = false;
    std::string identifier;

    friend bool operator==(const SystemNotification&, const SystemNotification&) = default;
};

// The desktop's notification service. Neither call reports an outcome: a refusal or an
// unreachable service only means that nothing is shown.
class SystemNotifier {
  public:
    enum AuthorizationOption : unsigned { badge = 1, sound = 2, alert = 4 };

    SystemNotifier() = default;
    SystemNotifier(const SystemNotifier&) = delete;
    SystemNotifier& operator=(const SystemNotifier&) = delete;
    virtual ~SystemNotifier() = default;

    // `options` combines AuthorizationOption values.
    virtual void requestAuthorization(unsigned options) = 0;
    virtual void post(const SystemNotification& notification) = 0;
};

// Keeps what was asked, for tests and the demo mode.
class RecordingSystemNotifier final : public SystemNotifier {
  public:
    void requestAuthorization(unsigned options) override {
        authorizationRequests.push_back(options);
    }
    void post(const SystemNotification& notification) override { posted.push_back(notification); }

    std::vector<unsigned> authorizationRequests;
    std::vector<SystemNotification> posted;
};

} // namespace echomesh
