#pragma once

#include "Models/AudioDevice.h"
#include "Runtime/DefaultsStore.h"
#include "Runtime/MainLoop.h"
#include "Runtime/MixRecordStore.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/ObserverList.h"
#include "Runtime/SystemNotifier.h"
#include "Runtime/Task.h"
#include "Runtime/Translation.h"
#include "Runtime/Waiter.h"
#include "Services/AudioDeviceManager.h"
#include "Services/BluetoothBatteries.h"
#include "State/AggregateState.h"
#include "State/DisconnectEvent.h"
#include "State/NamedMix.h"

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
        soundServerReachable,
        syncOffsets,
        liveVolumes,
        mixVolume,
        namedMixes,
        keepPlaying,
        leftMember,
    };
    using Observer = ObserverList<Field>::Observer;
    using ObserverToken = ObserverList<Field>::Token;

    // What the state works with; all of it outlives the state.
    struct Services {
        AudioDeviceManager& mgr;
        MainLoop& mainLoop;
        DefaultsStore& defaults;
        SystemNotifier& notifier;
        NotificationCenter& notificationCenter;
        MixRecordStore& mixRecords;
        // Where the system reports Bluetooth battery levels; none reports none.
        BluetoothBatteries* batteries = nullptr;
    };
    // Below this a headset's level shows as low, and is told once per connection.
    static constexpr float lowBatteryLevel = 20;

    // The long operations pause between their steps so that the server's events about the
    // previous step arrive, and `refresh()` and the user's edits run, before the next one.
    // After making a mix, before it becomes the default: its members, a Bluetooth one waking
    // from suspend in a few hundred ms, play before the desktop's streams move onto it, so the
    // first sound after the move is not lost.
    static constexpr auto fuseWait = std::chrono::milliseconds(600);
    // After giving the default back, before the mix goes: the streams have moved back to the
    // old default, so the server does not first move them to a fallback output of its choice.
    static constexpr auto resetWait = std::chrono::milliseconds(200);
    // After the old mix went, before the new one: the old mix's streams on the members have
    // closed, and the lost member's own events have come, before the same members are opened.
    static constexpr auto rebuildWait = std::chrono::milliseconds(300);
    // How often a changed offset looks again whether the mix is free to be made anew.
    static constexpr auto syncOffsetRetry = std::chrono::milliseconds(100);
    // How long after the sound server went away its devices may take to come back before a mix
    // that died with it is given up, and ticks of devices not yet back are let go.
    static constexpr auto serverReturnWait = std::chrono::seconds(30);
    // A switch-off the sound server did not answer: sharing stays on, and this is said, until
    // the server answers and the switch-off is finished.
    static constexpr const char* notAnsweringDescription = ECHOMESH_TRANSLATABLE(
        "AppState",
        "The sound server is not answering; Echomesh will finish switching off when it answers");
    // A mix that could not be made again for new offsets plays on without them.
    static constexpr const char* offsetUnansweredDescription = ECHOMESH_TRANSLATABLE(
        "AppState", "The new offset is not in use yet: the sound server did not answer. "
                    "Echomesh asks again when it answers");
    // Why a named mix could not be saved, renamed or shared.
    static constexpr const char* mixNameInvalidText =
        ECHOMESH_TRANSLATABLE("AppState", "A mix's name is one line of 1 to 40 characters.");
    static constexpr const char* mixNameTakenText =
        ECHOMESH_TRANSLATABLE("AppState", "There is a mix named \u201C%1\u201D already.");
    static constexpr const char* tooFewToSaveText =
        ECHOMESH_TRANSLATABLE("AppState", "Tick two or more outputs to save them as a mix.");
    static constexpr const char* tooManyMixesText = ECHOMESH_TRANSLATABLE(
        "AppState", "Echomesh keeps up to 30 mixes; delete one to save another.");
    static constexpr const char* unknownMixText =
        ECHOMESH_TRANSLATABLE("AppState", "There is no mix named \u201C%1\u201D.");
    static constexpr const char* mixNotConnectedText = ECHOMESH_TRANSLATABLE(
        "AppState", "Fewer than two outputs of \u201C%1\u201D are connected.");
    static constexpr const char* offsetFailedDescription = ECHOMESH_TRANSLATABLE(
        "AppState", "The mix could not be made again with the new offset (%1); it plays on "
                    "without it");

    // Loads the stored settings, lists the devices, starts listening for device-list changes
    // and asks for permission to post notifications.
    explicit AppState(Services services);
    // Stops any waiting operation where it waits, without a further write or report, and
    // removes the listeners. The active mix is left alone: that is handleTermination()'s job.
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
    // What each listed output plays at now, by UID, as the sound server says, followed as it
    // changes, whoever changes it. An output whose volume cannot be read has no entry.
    const std::map<std::string, DeviceVolume>& liveVolumes() const { return liveVolumes_; }
    // The mix's own volume, which scales what every member plays; none without a mix (or while
    // it cannot be read).
    const std::optional<DeviceVolume>& mixVolume() const { return mixVolume_; }
    // The mix volume every mix is made with: the last one set, here or elsewhere.
    float storedMixVolume() const { return storedMixVolume_; }
    // Whether the sound server can be reached; while it cannot, the device list is unknown.
    bool soundServerReachable() const { return soundServerReachable_; }
    // How late each output sounds compared with the others, by device UID; kept in the
    // settings, and given to every mix made.
    const SyncOffsets& syncOffsets() const { return syncOffsets_; }
    // Whether a mix that loses a member plays on without it at once, rather than asking first.
    bool keepPlaying() const { return keepPlaying_; }
    void setKeepPlaying(bool on);
    // The member the mix lost and plays on without, kept for the way back; cleared when it is
    // added back, dismissed, or the mix ends.
    const std::optional<DisconnectEvent>& leftMember() const { return leftMember_; }
    void dismissLeftMember();
    // Makes the mix anew with the member that left and is back.
    Task addLeftMemberBack();
    // The mixes the user saved, in the order they were first saved.
    const std::vector<NamedMix>& namedMixes() const { return namedMixes_; }
    // The saved mix that plays now: the one whose connected outputs are the mix's members.
    const NamedMix* playingNamedMix() const;
    // The offsets of these members that are not 0.
    SyncOffsets syncOffsetsOf(const std::vector<std::string>& memberUIDs) const;
    // The offsets the mix does not play with yet, by member UID (0 for one taken back): set
    // while it was being made, or not answered by the sound server, which is asked again once
    // it answers.
    SyncOffsets pendingSyncOffsets() const;

    // The two fields the panel assigns itself: the welcome confirmation and the dismissal of
    // the disconnect banner.
    void setHasShownWelcome(bool shown);
    void setDisconnectEvent(std::optional<DisconnectEvent> event);

    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

    // The listed devices that are selected, in list order.
    std::vector<AudioDevice> connectedSelected() const;
    // The inputs the server lists now (no monitors of outputs).
    std::vector<AudioDevice> inputDevices() const { return mgr().allInputDevices(); }

    void toggle(const std::string& uid);
    // Stores the volume and writes it to the device, unmuting it: moving a slider is meant to
    // be heard.
    void setVolume(const std::string& uid, float volume);
    // The same without storing it: while a slider is dragged, its end is stored.
    void playVolume(const std::string& uid, float volume);
    void setMute(const std::string& uid, bool muted);
    void loadVolumesIntoDevices();
    // Clamps to 0...1, stores it for every mix, and writes it to the mix, unmuting it.
    void setMixVolume(float volume);
    void playMixVolume(float volume);
    void setMixMute(bool muted);
    // Stores the offset in whole milliseconds from 0 to 5000; a mix playing on the device is
    // made again with it, the new mix taking over before the old one goes. Setting an offset
    // the mix does not play with yet asks for it again.
    void setSyncOffset(const std::string& uid, double milliseconds);
    // Several offsets at once, an offset of 0 included: one new mix for all of them.
    void setSyncOffsets(const SyncOffsets& changes);
    void refresh();

    // The long operations run on the main loop and report their outcome in the fields; the
    // caller need not keep or await the Task.
    Task fuse();
    Task reset();
    Task rebuildWithoutDisconnected();
    // Makes the mix again where its members' offsets are no longer those it was made with.
    Task applySyncOffsets();

    // Saves the ticked outputs with their stored volumes and offsets under the name (trimmed),
    // replacing a mix of that name. Gives why it did not, in words.
    std::optional<std::string> saveMix(std::string_view name);
    std::optional<std::string> renameMix(const std::string& name, std::string_view newName);
    void deleteMix(const std::string& name);
    // Ticks the saved mix's connected outputs, gives them its volumes and offsets, and shares
    // them: a mix that plays on other outputs is replaced, the new one taking over before the
    // old one goes. Why it cannot goes to `errorMessage`.
    Task playMix(std::string name);

    // At quit, synchronously: gives the default output back and destroys the mix, and any
    // multi-output device an operation made but did not record.
    void handleTermination();
    // The multi-output devices this state made and has not destroyed: the recorded mix and those
    // not recorded. Anything else of ours on the server is a leftover.
    std::vector<AudioObjectID> ownedMultiOutputDevices() const;
    // Resumes every operation that is waiting at once, as interrupted.
    void cancelPendingOperations() { waiter_.cancelAll(); }

  private:
    void persistSelection();
    // The listed outputs with the battery levels the system reports: BlueZ's before the sound
    // server's.
    std::vector<AudioDevice> withBatteries(std::vector<AudioDevice> devices) const;
    // Tells once per connection of a headset that its battery is low.
    void noticeLowBatteries();
    void storeNamedMixes(std::vector<NamedMix> mixes);
    // Makes a mix of `memberUIDs` that replaces the one that plays; busy already.
    Task switchMix(std::vector<std::string> memberUIDs);
    // Listens to the listed outputs and the mix (volumes, batteries), and reads the volumes
    // afresh.
    void followVolumes();
    void readVolumes();
    // One device's volume changed: shown, and kept as the stored one where the device plays in
    // the mix and the change came from elsewhere.
    void volumeChanged(AudioObjectID device);
    void storeVolume(const std::string& uid, float volume);
    // Reads the battery levels of the listed Bluetooth outputs again: one may have changed.
    void updateBatteries();
    // Writes a volume and remembers it, so that the server's report of it is known as ours.
    void writeVolume(AudioObjectID device, float volume, bool unmute);
    // Whether a volume the server reports differs from what was stored and what was written.
    bool changedElsewhere(AudioObjectID device, float volume, std::optional<float> stored) const;
    void storeMixVolume(float volume);
    // Gives a new mix the stored mix volume, before it plays: at full volume it would be a blast
    // where the last one was soft.
    void applyMixVolume(AudioObjectID mix);
    void requestNotificationPermission();
    void startListening();
    // The listener's reads report only a real change; a refresh reports every read.
    void readDefaultOutput(bool onlyWhenChanged);
    // Notices a server that went away or came back, and the selection it must not cost.
    void followServerSession(std::uint32_t session);
    // Looks once more when `serverReturnWait` is over, in case nothing else changes by then.
    void refreshWhenTheWaitIsOver();
    std::set<std::string> presentSelection(const std::set<std::string>& presentUIDs) const;
    // Lets go of a recorded mix whose device is no longer listed.
    void checkRecordedMix(std::uint32_t session);
    // Brings back a mix that died with the server once enough of its members are back, or gives
    // it up when they take too long.
    void restoreLostMixIfDue();
    Task restoreMix(AggregateState lost, std::vector<std::string> memberUIDs);
    // Records a mix that was made and made the default output, as fuse does.
    void recordSharing(AggregateState mix);
    void forgetUnrecorded(AudioObjectID device);
    // A destroy that finds the device already gone has nothing left to do.
    static bool alreadyGone(const AudioManagerError& error);
    void checkForDisconnect(const std::vector<AudioDevice>& previousDevices,
                            const std::set<std::string>& presentUIDs);
    void sendDisconnectNotification(const std::string& deviceName, bool playsOn);
    // Creates a multi-output device, waits, and makes it the default output; sets `madeDefault`
    // on success, reports the failure otherwise. The record of what to undo is written before
    // the first change and again once the device exists.
    Task makeDefaultMultiOutput(const std::vector<std::string>& memberUIDs,
                                const std::string& masterUID, const SyncOffsets& offsets,
                                const std::string& previousDefaultUID, bool heldDefault,
                                std::optional<AudioObjectID>& madeDefault);
    // A new mix, made the default output, replaces `old`, which goes.
    void takeOverMix(const AggregateState& old, AggregateState made);
    // Once nothing else runs: applies offsets that changed while the mix was being made.
    void applySyncOffsetsWhenFree();
    // Once the server answers again: asks again for offsets it did not answer.
    void retryUnansweredSyncOffsets();
    // The record of what is ours on the server now, to undo after `previousDefaultUID`.
    void writeMixRecord(const std::string& previousDefaultUID, bool heldDefault);
    // Drops the record once nothing of ours is left on the server and the default is back.
    void dropMixRecordIfUndone(bool undone);
    // Whether no device the record names is on the server any more.
    bool recordedDevicesGone() const;
    std::optional<AudioObjectID> originalDefaultDevice(const AggregateState& mix) const;
    // Ends a failed operation: the failure's text, then not busy.
    void fail(const std::string& description);
    // A reset the server did not answer keeps the mix, says so, and is finished later.
    static bool notAnswered(const AudioManagerError& error);
    void awaitServerToFinishSwitchOff();
    // Once the server answers again: sends the switch-off again, or ends the wait for it when
    // the mix went meanwhile.
    void finishSwitchOffIfDue();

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
    std::map<std::string, DeviceVolume> liveVolumes_;
    std::optional<DeviceVolume> mixVolume_;
    float storedMixVolume_ = 1.0F;
    std::map<AudioObjectID, AudioDeviceManager::ListenerHandle> volumeListeners_;
    std::map<AudioObjectID, float> writtenVolumes_;
    std::vector<NamedMix> namedMixes_;
    bool keepPlaying_ = false;
    // The outputs whose low battery was told, while they stay connected.
    std::set<std::string> toldLowBattery_;
    std::optional<ObserverList<>::Token> batteriesObserver_;
    std::optional<DisconnectEvent> leftMember_;
    bool soundServerReachable_ = true;
    SyncOffsets syncOffsets_;
    bool syncOffsetsWaiting_ = false;
    // The last remake for new offsets failed because the server did not answer.
    bool syncOffsetsUnanswered_ = false;
    // Why the last making of a mix failed, when the sound server said why (or did not answer).
    std::optional<AudioManagerError> lastMakeError_;

    // The server session the last refresh saw, and the one the recorded mix was last seen in.
    std::uint32_t session_ = 0;
    std::uint32_t mixSession_ = 0;
    // From the server's going away until its devices are back or `serverReturnWait` passed.
    struct ServerReturn {
        std::set<std::string> selection;
        std::optional<AggregateState> lostMix;
        MainLoop::TimePoint deadline;
    };
    std::optional<ServerReturn> serverReturn_;
    // Ticked speakers in other rooms not listed yet at start: they join a moment after the
    // program starts, and keep their ticks until `serverReturnWait` has passed.
    struct AwaitedPlayers {
        std::set<std::string> uids;
        MainLoop::TimePoint deadline;
    };
    std::optional<AwaitedPlayers> awaitedPlayers_;
    // Made by an operation, not recorded in `aggregate_` (yet).
    std::vector<AudioObjectID> unrecorded_;
    AudioObjectID destroyedByRebuild_ = kAudioObjectUnknown;
    bool switchOffPending_ = false;
    bool tearingDown_ = false;

    std::optional<AudioDeviceManager::ListenerHandle> deviceListener_;
    std::optional<AudioDeviceManager::ListenerHandle> defaultListener_;
    // The listener holds the state through this, weakly, so that it never keeps it alive.
    std::shared_ptr<AppState*> lifetime_ = std::make_shared<AppState*>(this);

    ObserverList<Field> observers_;
};

} // namespace echomesh
