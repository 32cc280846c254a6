#pragma once

#include "Models/AudioDevice.h"
#include "Runtime/DefaultsStore.h"
#include "Runtime/MainLoop.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SystemNotifier.h"
#include "Runtime/Task.h"
#include "Runtime/Waiter.h"
#include "Services/AudioDeviceManager.h"
#include "State/AggregateState.h"
#include "State/DisconnectEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace echomesh {

// The program's one state object: the device list, the selection, the volumes, the active mix
// and everything the user can do with them. Main thread only. Every assignment to an observable
// field, an equal value included, is reported to the observers right after it is stored.
class AppState {
  public:
    enum class Field {
        devices,
        selectedUIDs,
        aggregate,
        defaultDeviceUID,
        busy,
        disconnectEvent,
        errorMessage,
        hasShownWelcome,
        deviceVolumes,
    };
    using Observer = std::function<void(Field)>;
    using ObserverToken = std::uint64_t;

    // What the state works with; all of it outlives the state.
    struct Services {
        AudioDeviceManager& mgr;
        MainLoop& mainLoop;
        DefaultsStore& defaults;
        SystemNotifier& notifier;
        NotificationCenter& notificationCenter;
    };

    static constexpr auto fuseWait = std::chrono::milliseconds(600);
    static constexpr auto resetWait = std::chrono::milliseconds(200);
    static constexpr auto rebuildWait = std::chrono::milliseconds(300);

    // Loads the stored settings, lists the devices, starts listening for device-list changes
    // and asks for permission to post notifications.
    explicit AppState(Services services);
    // Interrupts any waiting operation and removes the device-list listener. The active mix is
    // left alone: that is handleTermination()'s job.
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const std::vector<AudioDevice>& devices() const { return devices_; }
    const std::set<std::string>& selectedUIDs() const { return selectedUIDs_; }
    const std::optional<AggregateState>& aggregate() const { return aggregate_; }
    const std::optional<std::string>& defaultDeviceUID() const { return defaultDeviceUID_; }
    bool busy() const { return busy_; }
    const std::optional<DisconnectEvent>& disconnectEvent() const { return disconnectEvent_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    bool hasShownWelcome() const { return hasShownWelcome_; }
    const std::map<std::string, float>& deviceVolumes() const { return deviceVolumes_; }

    // The two fields the panel assigns itself: the welcome confirmation and the dismissal of
    // the disconnect banner.
    void setHasShownWelcome(bool shown);
    void setDisconnectEvent(std::optional<DisconnectEvent> event);

    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

    // The listed devices that are selected, in list order.
    std::vector<AudioDevice> connectedSelected() const;

    void toggle(const std::string& uid);
    void setVolume(const std::string& uid, float volume);
    void loadVolumesIntoDevices();
    void refresh();

    // The long operations run on the main loop and report their outcome in the fields; the
    // caller need not keep or await the Task.
    Task fuse();
    Task reset();
    Task rebuildWithoutDisconnected();

    // At quit, synchronously: gives the default output back and destroys the mix.
    void handleTermination();
    // Resumes every operation that is waiting at once, as interrupted.
    void cancelPendingOperations() { waiter_.cancelAll(); }

  private:
    void persistSelection();
    void requestNotificationPermission();
    void startListening();
    void checkForDisconnect(const std::vector<AudioDevice>& previousDevices,
                            const std::set<std::string>& presentUIDs);
    void sendDisconnectNotification(const std::string& deviceName);
    // Creates a multi-output device, waits, and makes it the default output; sets `madeDefault`
    // on success, reports the failure otherwise.
    Task makeDefaultMultiOutput(const std::vector<std::string>& memberUIDs,
                                const std::string& masterUID,
                                std::optional<AudioObjectID>& madeDefault);
    std::optional<AudioObjectID> originalDefaultDevice(const AggregateState& mix) const;
    // Ends a failed operation: the failure's text, then not busy.
    void fail(const std::string& description);

    template <typename T, typename V>
    void assign(T& field, V&& value, Field which) {
        field = std::forward<V>(value);
        notify(which);
    }
    void notify(Field field);

    AudioDeviceManager& mgr() const { return services_.mgr; }

    Services services_;
    Waiter waiter_;

    std::vector<AudioDevice> devices_;
    std::set<std::string> selectedUIDs_;
    std::optional<AggregateState> aggregate_;
    std::optional<std::string> defaultDeviceUID_;
    bool busy_ = false;
    std::optional<DisconnectEvent> disconnectEvent_;
    std::optional<std::string> errorMessage_;
    bool hasShownWelcome_ = false;
    std::map<std::string, float> deviceVolumes_;

    std::optional<AudioDeviceManager::ListenerHandle> deviceListener_;
    // The listener holds the state through this, weakly, so that it never keeps it alive.
    std::shared_ptr<AppState*> lifetime_ = std::make_shared<AppState*>(this);

    std::vector<std::pair<ObserverToken, Observer>> observers_;
    ObserverToken nextObserverToken_ = 1;
};

} // namespace echomesh
