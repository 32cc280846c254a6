// kwin-hand: clicks, moves and presses keys on KWin through its fake-input protocol, for the
// end-to-end test. Commands, one per line: "move X Y", "click X Y [left|right]", "key CODE..."
// (Linux key codes, pressed in order and released in reverse); each answered with "done" once
// KWin has seen it. KWin offers the protocol only to a program whose desktop file asks for it.
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

// Null until the registry announces the protocol; main tests it after the first roundtrip.
static struct org_kde_kwin_fake_input* input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    // Keyboard requests exist only from version 4 of the protocol, so an older one counts as
    // absent.
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
    }
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "kwin-hand: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    // The globals arrive as events, and this wait dispatches them to the listener. Without it,
    // input would still be null at the check below.
    wl_display_roundtrip(display);
    if (input == NULL) {
        fprintf(stderr, "kwin-hand: KWin offers no fake input to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "kwin-hand", "end-to-end test");
    wl_display_roundtrip(display);
    // Into a pipe, stdout would be fully buffered, and a caller waiting for "done" would not see
    // it.
    setvbuf(stdout, NULL, _IOLBF, 0);
    char line[256];
    while (fgets(line, sizeof line, stdin) != NULL) {
        char command[16] = "";
        int offset = 0;
        // %n stores how many characters were read, including the blanks after the word, and does
        // not add to the result. "key 29 46" gives offset 4, so rest starts at "29 46". A blank
        // line matches nothing and is skipped without an answer.
        if (sscanf(line, "%15s %n", command, &offset) < 1) {
            continue;
        }
        const char* rest = line + offset;
        if (strcmp(command, "key") == 0) {
            unsigned codes[8];
            int count = 0;
            char* end = NULL;
            // strtoul leaves end at rest when it finds no number, which ends the loop at the end
            // of the line or at a stray word. At most eight codes are taken, the size of the
            // array; later ones are ignored.
            for (unsigned long code = strtoul(rest, &end, 10); end != rest && count < 8;
                 code = strtoul(rest, &end, 10)) {
                codes[count++] = (unsigned)code;
                rest = end;
            }
            for (int index = 0; index < count; ++index) {
                org_kde_kwin_fake_input_keyboard_key(input, codes[index], 1);
                wl_display_roundtrip(display);
            }
            // The last key goes up first, so a modifier given first is held throughout: "29 46"
            // presses 29, 46 and releases 46, 29.
            for (int index = count - 1; index >= 0; --index) {
                org_kde_kwin_fake_input_keyboard_key(input, codes[index], 0);
                wl_display_roundtrip(display);
            }
        } else {
            double x = 0;
            double y = 0;
            char buttonName[16] = "left";
            // The button is optional: with two numbers, buttonName keeps "left". Fewer than two
            // gives a message on stderr and no "done".
            if (sscanf(rest, "%lf %lf %15s", &x, &y, buttonName) < 2) {
                fprintf(stderr, "kwin-hand: cannot read \"%s\"\n", line);
                continue;
            }
            // The protocol carries coordinates as fixed point with 8 fractional bits: 10.5 is sent
            // as 2688.
            org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
            wl_display_roundtrip(display);
            if (strcmp(command, "click") == 0) {
                const unsigned button = strcmp(buttonName, "right") == 0 ? BTN_RIGHT : BTN_LEFT;
                org_kde_kwin_fake_input_button(input, button, WL_POINTER_BUTTON_STATE_PRESSED);
                wl_display_roundtrip(display);
                org_kde_kwin_fake_input_button(input, button, WL_POINTER_BUTTON_STATE_RELEASED);
                wl_display_roundtrip(display);
            }
        }
        printf("done\n");
    }
    wl_display_disconnect(display);
    return 0;
}
