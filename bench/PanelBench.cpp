// What the panel costs with software rendering, 20 outputs and a mix active: its first load
// and first frame, a later show, one frame of the meter, and the process's resident memory
// with the QML loaded.

#include "Panel/AppStateBridge.h"
#include "Panel/AudioMeterItem.h"
#include "Panel/QtConversions.h"
#include "Preview/PreviewScenes.h"
#include "Qml/PanelView.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <ctime>
#include <memory>

#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(EchomeshPlugin)

namespace echomesh {
namespace {

// Twenty outputs, three of them sharing.
struct BusyPanel {
    BusyPanel() {
        for (int index = 0; index < 20; ++index) {
            world.addOutput("out" + std::to_string(index), "Output " + std::to_string(index),
                            index % 3 == 0 ? TransportType::bluetooth : TransportType::usb, 48000);
        }
        auto& state = world.start();
        for (const auto* uid : {"out0", "out1", "out2"}) {
            state.toggle(uid);
        }
        state.fuse();
        world.settle();
        bridge = std::make_unique<AppStateBridge>(state, *world.measurement, world.manager,
                                                  world.defaults, world.center);
    }

    std::unique_ptr<QQuickView> load() const {
        auto view = std::make_unique<QQuickView>();
        loadPanel(*view, *bridge);
        return view;
    }

    PreviewWorld world;
    std::unique_ptr<AppStateBridge> bridge;
};

// Showing and drawing one frame: grabbing the window renders it.
void showAndDraw(QQuickView& view) {
    view.show();
    benchmark::DoNotOptimize(view.grabWindow());
}

void panelFirstLoadAndFrame(benchmark::State& state) {
    BusyPanel panel;
    for (auto _ : state) {
        auto view = panel.load();
        showAndDraw(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void panelLaterShow(benchmark::State& state) {
    BusyPanel panel;
    const auto view = panel.load();
    showAndDraw(*view);
    for (auto _ : state) {
        view->hide();
        showAndDraw(*view);
    }
}

// The meter's own frame: its bars for a later moment, painted into an image of the card's
// meter size, as Qt asks of a painted item.
void meterPaint(benchmark::State& state) {
    AudioMeterItem meter;
    meter.setSize({250, 18});
    QImage image(250, 18, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        meter.setSeconds(meter.seconds() + 1.0 / 60);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        meter.paint(&painter);
    }
}

// The CPU time the whole process takes per frame over a second of real frames while the meter
// runs: scene graph, software rendering and the off-screen window included.
void panelFrameWhileMeterRuns(benchmark::State& state) {
    BusyPanel panel;
    const auto view = panel.load();
    showAndDraw(*view);
    if (findItem(view->rootObject(), "meter") == nullptr) {
        state.SkipWithError("the panel shows no meter");
        return;
    }
    int frames = 0;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    for (auto _ : state) {
        frames = 0;
        const auto cpuBefore = std::clock();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        const auto cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        state.SetIterationTime(cpuSeconds / std::max(frames, 1));
        state.counters["frames_per_second"] = frames;
    }
}

// Resident memory, in KiB, with the panel loaded and drawn.
void residentMemoryWithPanel(benchmark::State& state) {
    BusyPanel panel;
    const auto view = panel.load();
    showAndDraw(*view);
    for (auto _ : state) {
    }
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            state.counters["rss_KiB"] = line.mid(6).trimmed().split(' ').front().toDouble();
        }
    }
}

BENCHMARK(panelFirstLoadAndFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(panelLaterShow)->Unit(benchmark::kMillisecond);
BENCHMARK(meterPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(panelFrameWhileMeterRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(residentMemoryWithPanel)->Iterations(1);

} // namespace
} // namespace echomesh

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
