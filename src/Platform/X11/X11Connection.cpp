/*
 * Opens a separate xcb connection, finds the root window of its screen and passes arriving events
 * to the registered handlers. A socket notifier starts readEvents when data comes in, while flush
 * and compositorRunning queue an extra read. Each read goes on until xcb has no event left, and a
 * broken connection switches the notifier off.
 */
#include "Platform/X11/X11Connection.h"

#include <QByteArray>
#include <cstdlib>

namespace echomesh {

std::unique_ptr<X11Connection> X11Connection::open() {
    int screen = 0;
    auto* connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even on failure, so the error must be asked for, and the
    // failed object still has to be released.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screen));
}

X11Connection::X11Connection(xcb_connection_t* connection, int screen)
    : connection_(connection), screen_(screen),
      notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The roots come in screen order: for screen 1 the iterator moves on once, for screen 0 not at
    // all.
    for (int index = 0; index < screen_ && iterator.rem > 0; ++index) {
        xcb_screen_next(&iterator);
    }
    root_ = iterator.data != nullptr ? iterator.data->root : 0;
    connect(&notifier_, &QSocketNotifier::activated, this, &X11Connection::readEvents);
}

X11Connection::~X11Connection() {
    // The notifier is silenced first, because disconnecting closes the descriptor it watches.
    notifier_.setEnabled(false);
    xcb_disconnect(connection_);
}

void X11Connection::flush() {
    xcb_flush(connection_);
    readEventsSoon();
}

void X11Connection::readEventsSoon() {
    // A reply may have brought events along, already read off the socket, of which the socket
    // will say nothing more.
    QMetaObject::invokeMethod(this, &X11Connection::readEvents, Qt::QueuedConnection);
}

void X11Connection::readEvents() {
    while (auto* event = xcb_poll_for_event(connection_)) {
        for (const auto& handler : handlers_) {
            handler(*event);
        }
        // xcb hands the event over to be freed here, so a handler must copy whatever it needs
        // after its call returns.
        std::free(event);
    }
    if (xcb_connection_has_error(connection_) != 0) {
        // The server is gone; Qt's own connection notices and ends the program.
        notifier_.setEnabled(false);
    }
}

bool X11Connection::compositorRunning() {
    // The selection's name is asked once; a show then costs one round trip.
    if (compositorSelection_ == XCB_NONE) {
        const auto name = QByteArray("_NET_WM_CM_S") + QByteArray::number(screen_);
        auto* atom = xcb_intern_atom_reply(connection_,
                                           xcb_intern_atom(connection_, 0,
                                                           static_cast<std::uint16_t>(name.size()),
                                                           name.constData()),
                                           nullptr);
        // A failed request leaves compositorSelection_ unset, so the next call asks again.
        if (atom == nullptr) {
            return false;
        }
        compositorSelection_ = atom->atom;
        std::free(atom);
    }
    auto* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, compositorSelection_), nullptr);
    // A compositor announces itself by owning this selection; a failed reply counts as no
    // compositor.
    const bool running = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    readEventsSoon();
    return running;
}

} // namespace echomesh
