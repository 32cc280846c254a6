#pragma once

#include "Services/AudioHardware.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace echomesh {

// The listeners of one audio hardware and their delivery. Changes may be reported from any
// thread; each listener runs on the queue it was registered with, and not at all once it has
// been removed, even when its turn was already queued.
class PropertyListenerRegistry {
  public:
    // Refuses a null block (-50); the caller checks that the object exists.
    OSStatus add(AudioObjectID object, const AudioObjectPropertyAddress& address, MainLoop& queue,
                 AudioObjectPropertyListenerBlock block);
    // Only the very block registered with this object, address and queue is removed ('nope').
    OSStatus remove(AudioObjectID object, const AudioObjectPropertyAddress& address,
                    MainLoop& queue, const AudioObjectPropertyListenerBlock& block);

    // `changed` of `object` changed: the listeners that match it hear it.
    void notify(AudioObjectID object, const AudioObjectPropertyAddress& changed);
    // `object` is gone: each listener on it hears its own address once.
    void notifyRemoved(AudioObjectID object);

    std::size_t size() const;

  private:
    struct Registration {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        MainLoop* queue;
        AudioObjectPropertyListenerBlock block;
        std::shared_ptr<std::atomic<bool>> active;
    };

    static void deliver(const Registration& registration,
                        const AudioObjectPropertyAddress& address);

    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

} // namespace echomesh
