#pragma once

#include "Runtime/MixRecordStore.h"
#include "Services/AudioDeviceManager.h"

namespace echomesh {

// Undoes what a run that did not end cleanly left on the sound server, at the start of the only
// running instance: every multi-output device of ours is destroyed, and where one of them was
// the default output (or the record says the mix held it until it went), the default goes back
// to the output the record names, if it is listed.
// The record is dropped once nothing is left to undo; what could not be undone keeps it.
void undoLeftoverMix(AudioDeviceManager& manager, MixRecordStore& records);

} // namespace echomesh
