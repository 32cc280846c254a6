/*
 * Readies a Quick view for the panel, then loads its root QML.
 */
#include "Qml/PanelView.h"

#include "Panel/AppStateBridge.h"
#include "Panel/SymbolImageProvider.h"

#include <QQmlEngine>
#include <QQuickView>

namespace echomesh {

void loadPanel(QQuickView& view, AppStateBridge& bridge) {
    // The engine takes ownership of the provider.
    view.engine()->addImageProvider(QStringLiteral("symbols"), new SymbolImageProvider);
    view.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&bridge)}});
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    // Comes last: initial properties reach only a root object created after they are set.
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Echomesh/ContentView.qml")));
}

} // namespace echomesh
