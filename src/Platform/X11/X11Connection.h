#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace echomesh {

// A connection of our own to the X server, beside Qt's: the hot-key grab and the watch on
// mouse-downs live on it, so that neither disturbs what Qt selects on its windows. Its events
// are read on the main thread as they arrive.
class X11Connection final : public QObject {
    Q_OBJECT

  public:
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;

    // None when there is no X display to talk to.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection() override;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    void addEventHandler(EventHandler handler) { handlers_.push_back(std::move(handler)); }
    // Sends what is buffered. Whoever waited for a reply calls it too, so that events that came
    // with the reply are handed out.
    void flush();
    // Whether a compositing manager runs on the default screen.
    bool compositorRunning();

  private:
    X11Connection(xcb_connection_t* connection, int screen);
    void readEvents();
    void readEventsSoon();

    xcb_connection_t* connection_;
    int screen_;
    xcb_window_t root_ = 0;
    xcb_atom_t compositorSelection_ = XCB_NONE;
    QSocketNotifier notifier_;
    std::vector<EventHandler> handlers_;
};

} // namespace echomesh
