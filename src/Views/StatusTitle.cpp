#include "Views/StatusTitle.h"

namespace echomesh {

StatusTitle StatusTitle::forSharing(bool active) {
    if (active) {
        return {"EMX \u25CF", systemGreen};
    }
    return {"EMX", std::nullopt};
}

} // namespace echomesh
