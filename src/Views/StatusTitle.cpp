#include "Views/StatusTitle.h"

namespace echomesh {

StatusTitle StatusTitle::forSharing(bool active) {
    return active ? StatusTitle{"EMX \u25CF", true} : StatusTitle{"EMX", false};
}

} // namespace echomesh
