#pragma once

#include "Runtime/MixRecordStore.h"
#include "Services/AudioDeviceManager.h"

namespace echomesh {

// Undoes what a run that did not end cleanly left on the sound server, at the start of the only
// running instance: every multi-output device of ours is destroyed. The default goes back to
// the output the record names, if it is listed, only where the record's own multi-output
// device was the default, or the record says the mix held the default (the server chose
// another when its device went) and names a device of ours. The record is read as untrusted:
// a name in it that is not one of our devices' counts for nothing, and it is dropped once every
// device of ours it names is gone.
// The record is dropped once nothing is left to undo; what could not be undone keeps it.
void undoLeftoverMix(AudioDeviceManager& manager, MixRecordStore& records);

} // namespace echomesh
