#pragma once

// Owners of libpulse's reference-counted objects.

#include <memory>
#include <pulse/pulseaudio.h>

namespace echomesh {

struct ProplistFree {
    void operator()(pa_proplist* proplist) const { pa_proplist_free(proplist); }
};
using OwnedProplist = std::unique_ptr<pa_proplist, ProplistFree>;

struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using OwnedOperation = std::unique_ptr<pa_operation, OperationUnref>;

// Dropping a context silences it first: nothing it still says is listened to.
struct ContextDisconnect {
    void operator()(pa_context* context) const {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
using OwnedContext = std::unique_ptr<pa_context, ContextDisconnect>;

// For questions asked on the server's thread, whose callbacks take the answer: the operation
// is not waited for, so our reference to it goes at once.
inline void dropOperationReference(pa_operation* operation) {
    const OwnedOperation owned{operation};
}

} // namespace echomesh
