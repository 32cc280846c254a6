/*
 * Keeps a list of listeners and posts a call to a listener's own queue when a matching change is
 * reported. One mutex guards the list. Each entry shares an atomic flag with the calls posted for
 * it: removal clears the flag, and a posted call reads it just before running the block.
 */
#include "Services/PropertyListenerRegistry.h"

#include <algorithm>
#include <utility>

namespace echomesh {

OSStatus PropertyListenerRegistry::add(AudioObjectID object,
                                       const AudioObjectPropertyAddress& address, MainLoop& queue,
                                       AudioObjectPropertyListenerBlock block) {
    if (!block) {
        return kAudio_ParamError;
    }
    const std::lock_guard lock(mutex_);
    registrations_.push_back(
        {object, address, &queue, std::move(block), std::make_shared<std::atomic<bool>>(true)});
    return noErr;
}

OSStatus PropertyListenerRegistry::remove(AudioObjectID object,
                                          const AudioObjectPropertyAddress& address,
                                          MainLoop& queue,
                                          const AudioObjectPropertyListenerBlock& block) {
    const std::lock_guard lock(mutex_);
    // Registering the same block twice makes two entries, and one removal takes out only the
    // first, so each add needs its own remove.
    const auto found = std::find_if(
        registrations_.begin(), registrations_.end(), [&](const Registration& registration) {
            return registration.object == object && registration.address == address &&
                   registration.queue == &queue && registration.block == block;
        });
    if (found == registrations_.end()) {
        return kAudioHardwareIllegalOperationError;
    }
    // The calls already posted share this flag and find it false when their turn comes; erasing
    // the entry alone would not stop them.
    found->active->store(false);
    registrations_.erase(found);
    return noErr;
}

void PropertyListenerRegistry::notify(AudioObjectID object,
                                      const AudioObjectPropertyAddress& changed) {
    const std::lock_guard lock(mutex_);
    for (const auto& registration : registrations_) {
        if (registration.object == object && addressMatches(registration.address, changed)) {
            deliver(registration, changed);
        }
    }
}

void PropertyListenerRegistry::notifyRemoved(AudioObjectID object) {
    const std::lock_guard lock(mutex_);
    for (const auto& registration : registrations_) {
        if (registration.object == object) {
            // No single property changed, so the listener gets back the address it registered.
            deliver(registration, registration.address);
        }
    }
}

std::size_t PropertyListenerRegistry::size() const {
    const std::lock_guard lock(mutex_);
    return registrations_.size();
}

void PropertyListenerRegistry::deliver(const Registration& registration,
                                       const AudioObjectPropertyAddress& address) {
    // The closure owns copies of the block, the flag and the address, because the entry may be
    // erased or moved within the vector before the queue gets to it.
    registration.queue->post([block = registration.block, active = registration.active, address] {
        if (active->load()) {
            (*block)(1, &address);
        }
    });
}

} // namespace echomesh
