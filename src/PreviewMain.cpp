// echomesh-preview DIR: renders the panel off screen in every scene of the preview, in light and
// in dark appearance, and writes DIR/<scene>-light.png and DIR/<scene>-dark.png. Any warning
// from QML fails it, so that it doubles as a check.

#include "Panel/AppStateBridge.h"
#include "Panel/DesktopAppearance.h"
#include "Panel/Translation.h"
#include "Preview/PreviewScenes.h"
#include "Qml/PanelView.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(EchomeshPlugin)

namespace {

int warnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++warnings;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf5));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf5));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf5));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    return palette;
}

// The grab as the panel looks on a desktop: outside its rounded corners, nothing.
QImage withPanelCorners(const QImage& grabbed) {
    QImage shaped(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal radius = 12 * grabbed.devicePixelRatio();
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(grabbed.size())), radius, radius);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(0, 0, grabbed);
    painter.end();
    shaped.setDevicePixelRatio(grabbed.devicePixelRatio());
    return shaped;
}

std::vector<std::pair<echomesh::PreviewScene, bool>> scenesInBothAppearances() {
    std::vector<std::pair<echomesh::PreviewScene, bool>> renders;
    for (const auto& scene : echomesh::previewScenes()) {
        renders.emplace_back(scene, false);
        renders.emplace_back(scene, true);
    }
    return renders;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A run without a session has no runtime folder; Qt wants a private one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const auto runtime = QDir::tempPath() + "/echomesh-preview-" + QString::number(getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    qputenv("QT_QUICK_BACKEND", "software");
    // In the user's language: LANGUAGE=de scripts/preview DIR renders the German panel.
    echomesh::Translation translation;
    QGuiApplication application(argc, argv);
    translation.install(application);
    if (argc != 2) {
        std::fprintf(stderr, "usage: echomesh-preview DIR\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    qInstallMessageHandler(countWarnings);
    const auto lightPalette = QGuiApplication::palette();

    for (const auto& [scene, dark] : scenesInBothAppearances()) {
        // As a desktop that prefers it says so: the portal's preference and a matching palette.
        QGuiApplication::setPalette(dark ? darkPalette() : lightPalette);
        echomesh::DesktopAppearance::instance().setColorScheme(dark ? 1U : 2U);
        echomesh::PreviewWorld world;
        scene.build(world);
        echomesh::AppStateBridge bridge(*world.state, *world.measurement, world.manager,
                                        world.defaults, world.center);

        QQuickView view;
        view.setColor(Qt::transparent);
        echomesh::loadPanel(view, bridge);
        view.show();
        for (const auto& [objectName, property] : scene.opened) {
            auto* part = view.rootObject()->findChild<QObject*>(QString::fromStdString(objectName));
            if (part == nullptr || !part->setProperty(property.c_str(), true)) {
                std::fprintf(stderr, "scene %s has no %s to open\n", scene.name.c_str(),
                             objectName.c_str());
                return 1;
            }
        }
        // Let the layout settle, then give the window the panel's final size.
        QCoreApplication::processEvents();
        if (auto* root = view.rootObject()) {
            view.resize(static_cast<int>(root->width()), static_cast<int>(root->height()));
        }
        QCoreApplication::processEvents();
        const auto path = folder.filePath(QString::fromStdString(scene.name) +
                                          (dark ? "-dark.png" : "-light.png"));
        if (view.status() != QQuickView::Ready || !withPanelCorners(view.grabWindow()).save(path)) {
            std::fprintf(stderr, "scene %s did not render\n", scene.name.c_str());
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return warnings == 0 ? 0 : 1;
}
