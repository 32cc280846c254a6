/*
 * Builds the tray's title from the sharing flag and words the same flag for screen readers, where
 * only the latter goes through translation.
 */
#include "Views/StatusTitle.h"

#include "Runtime/Translation.h"

namespace echomesh {

StatusTitle StatusTitle::forSharing(bool active) {
    return active ? StatusTitle{"EMX \u25CF", true} : StatusTitle{"EMX", false};
}

std::string StatusTitle::accessibleName() const {
    return sharing ? translated("Tray", "Echomesh \u2014 sharing on")
                   : translated("Tray", "Echomesh \u2014 sharing off");
}

} // namespace echomesh
