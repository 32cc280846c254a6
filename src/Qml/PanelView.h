#pragma once

class QQuickView;

namespace echomesh {

class AppStateBridge;

// Loads the panel's views into `view`, over `bridge`, with the window sized to the panel:
// for the program's floating panel, the preview and the tests alike.
void loadPanel(QQuickView& view, AppStateBridge& bridge);

} // namespace echomesh
