#pragma once

#include "Panel/AppStateBridge.h"
#include "Panel/QtConversions.h"
#include "Preview/PreviewScenes.h"
#include "Qml/PanelView.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace echomesh::testing {

// Every item under `item`, itself included, that `wanted` picks, in the order they are drawn.
template <typename Predicate>
std::vector<QQuickItem*> itemsUnder(QQuickItem* item, const Predicate& wanted) {
    std::vector<QQuickItem*> found;
    if (wanted(item)) {
        found.push_back(item);
    }
    for (auto* child : item->childItems()) {
        const auto below = itemsUnder(child, wanted);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

inline bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText");
}

// The panel's QML over a scripted world, in an off-screen window. Whatever QML warns about
// while the test runs fails it.
class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        warnings().clear();
        previous_ = qInstallMessageHandler(&PanelTest::collect);
    }

    void TearDown() override {
        view.reset();
        bridge.reset();
        qInstallMessageHandler(previous_);
        for (const auto& warning : warnings()) {
            ADD_FAILURE() << "QML warned: " << warning;
        }
    }

    // Shows the panel for the world as it is now.
    void show() {
        bridge = std::make_unique<AppStateBridge>(*world.state, *world.measurement, world.manager,
                                                  world.defaults, world.center);
        view = std::make_unique<QQuickView>();
        loadPanel(*view, *bridge);
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->show();
        settle();
    }

    // Lets the world's waits pass and the window lay itself out.
    void settle() {
        world.settle();
        if (!view) {
            return;
        }
        QCoreApplication::processEvents();
        if (auto* root = view->rootObject()) {
            view->resize(static_cast<int>(root->width()), static_cast<int>(root->height()));
        }
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const QString& name) const { return findItem(view->rootObject(), name); }

    static QQuickItem* find(QQuickItem* from, const QString& name) { return findItem(from, name); }

    QPoint centreOf(const QQuickItem* target) const {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }

    void click(const QQuickItem* target) {
        if (target == nullptr) {
            ADD_FAILURE() << "nothing to click";
            return;
        }
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(target));
        settle();
    }

    PreviewWorld world;
    std::unique_ptr<AppStateBridge> bridge;
    std::unique_ptr<QQuickView> view;

    // One preview scene's panel, shown off screen in a window of the panel's size.
    struct ScenePanel {
        explicit ScenePanel(const PreviewScene& scene) {
            scene.build(world);
            bridge = std::make_unique<AppStateBridge>(*world.state, *world.measurement,
                                                      world.manager, world.defaults, world.center);
            loadPanel(view, *bridge);
            view.show();
            QCoreApplication::processEvents();
            if (auto* root = view.rootObject()) {
                view.resize(static_cast<int>(root->width()), static_cast<int>(root->height()));
            }
            QCoreApplication::processEvents();
            // The list moves its rows into place with a transition of 0.35 s; on a slow
            // machine it is still under way here, and a row can pass over a section's title.
            QTest::qWait(400);
        }

        PreviewWorld world;
        std::unique_ptr<AppStateBridge> bridge;
        QQuickView view;
    };

  private:
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> collected;
        return collected;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            warnings().push_back(message.toStdString());
        }
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace echomesh::testing
