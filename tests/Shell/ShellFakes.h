/*
 * Stands in for the desktop so that tests can drive an AppDelegate without one. FakeShell owns the
 * pieces and hands them over through platform(); a test then sets their public fields, calls
 * click() or press() to play the user, and reads back what the shell did. The event monitors and
 * the hot key write to the shared ShellLog, which shows their order relative to each other, while
 * the status item, panel and screens only hold their current values.
 */
#pragma once

#include "Shell/AppDelegate.h"
#include "Shell/GlobalHotKey.h"
#include "Shell/MonitorHandlers.h"
#include "Shell/ShellPlatform.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// The desktop's pieces as the shell sees them, each writing what happened to it in one log.
struct ShellLog {
    // The context is called at the moment of the entry, so it captures the state then: if it
    // returns "visible", "monitor added" is stored as "monitor added visible".
    void add(const std::string& entry) {
        entries.push_back(context ? entry + " " + context() : entry);
    }

    std::vector<std::string> entries;
    // Appended to each entry: what else had happened by then.
    std::function<std::string()> context;
};

class FakeStatusItem final : public StatusItem {
  public:
    void setTitle(const StatusTitle& newTitle) override { title = newTitle; }
    std::optional<Rect> buttonFrame() const override { return frame; }

    StatusTitle title;
    std::optional<Rect> frame = Rect{{680, 0}, {20, 24}};
};

class FakePanelWindow final : public PanelWindow {
  public:
    void load() override {
        // The flag is set before onLoad runs, so a load() made from inside onLoad does not run it
        // again. An onLoad assigned after the first load() is not called at all.
        if (!std::exchange(loaded, true) && onLoad) {
            onLoad();
        }
    }
    bool isVisible() const override { return visible; }
    void orderFrontRegardless() override { visible = true; }
    void orderOut() override { visible = false; }
    Rect frame() const override { return currentFrame; }
    void setFrame(Rect newFrame) override { currentFrame = newFrame; }
    void setMaximumHeight(double height) override { maximumHeight = height; }

    bool visible = false;
    bool loaded = false;
    // What the content does as it is made, such as reporting its size.
    std::function<void()> onLoad;
    // Only recorded: currentFrame is not cut down to it.
    std::optional<double> maximumHeight;
    Rect currentFrame{{0, 0}, {320, 520}};
};

class FakeScreens final : public Screens {
  public:
    Point mouseLocation() const override { return mouse; }
    bool knowsPointer() const override { return pointerKnown; }
    std::vector<ScreenArea> screenAreas() const override {
        // An empty visibleFrame plays a desktop without screens, here and in visibleFrameAt().
        if (!visibleFrame) {
            return {};
        }
        return {{{{0, 0}, {800, 600}}, *visibleFrame}};
    }
    std::optional<Rect> visibleFrameAt(Point) const override { return visibleFrame; }

    Point mouse;
    bool pointerKnown = true;
    // A strip of 24 at y = 0 is left out of the 800 by 600 screen: 24 + 576 = 600.
    std::optional<Rect> visibleFrame = Rect{{0, 24}, {800, 576}};
};

class FakeEventMonitors final : public EventMonitors {
  public:
    explicit FakeEventMonitors(ShellLog& log) : log_(log) {}

    std::optional<Token> addGlobalMonitor(Handler handler) override {
        // Refusal leaves no log entry, so "monitor added" stands for a handler that was really
        // taken.
        if (!available) {
            return std::nullopt;
        }
        log_.add("monitor added");
        return handlers.add(std::move(handler));
    }
    void removeMonitor(Token token) override {
        handlers.remove(token);
        log_.add("monitor removed");
    }
    // A mouse-down somewhere on the desktop.
    void click() { handlers.callAll(); }

    bool available = true;
    MonitorHandlers handlers;

  private:
    ShellLog& log_;
};

class FakeGlobalHotKey final : public GlobalHotKey {
  public:
    FakeGlobalHotKey(MainLoop& mainLoop, ShellLog& log) : GlobalHotKey(mainLoop), log_(log) {}

    void registerHotKey() override {
        registered = true;
        log_.add("hot key registered");
    }
    void unregisterHotKey() override {
        registered = false;
        log_.add("hot key released");
    }
    // The platform's dispatch of one press of the combination.
    void press() {
        // A press while the key is not registered is dropped, as no handler should run after
        // unregisterHotKey().
        if (registered) {
            pressed();
        }
    }

    bool registered = false;

  private:
    ShellLog& log_;
};

// Every piece the delegate drives, faked, with one log.
struct FakeShell {
    explicit FakeShell(MainLoop& mainLoop) : hotKey(mainLoop, log) {}

    AppDelegate::Platform platform() { return {statusItem, panel, screens, monitors, hotKey}; }

    // Has to stay the first member: monitors and hotKey keep references to it, and members are
    // destroyed in reverse order, so it outlives both.
    ShellLog log;
    FakeStatusItem statusItem;
    FakePanelWindow panel;
    FakeScreens screens;
    FakeEventMonitors monitors{log};
    FakeGlobalHotKey hotKey;
};

} // namespace echomesh
