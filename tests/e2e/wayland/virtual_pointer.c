// virtual_pointer.c: holds a virtual pointer on a wlroots compositor's seat, so that a headless seat,
// which has no input devices, has a pointer that `swaymsg seat seat0 cursor ...` moves and clicks.
// Prints "ready" once the compositor has the pointer; lets it go and exits when standard input closes.
// A line "move X Y W H" on standard input puts the pointer at (X, Y) of a W x H layout at once (the
// latency benchmark's jumps).

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

struct Globals
{
    struct wl_seat *seat;
    struct zwlr_virtual_pointer_manager_v1 *manager;
};

static void HandleGlobal(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version)
{
    struct Globals *globals = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == NULL)
    {
        globals->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    }
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    {
        globals->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    }
}

static void HandleGlobalRemove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener REGISTRY_LISTENER = {HandleGlobal, HandleGlobalRemove};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (display == NULL)
    {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct Globals globals = {0};
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == NULL)
    {
        fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);
    setvbuf(stdin, NULL, _IONBF, 0); // every line read as it comes: poll sees none waiting in a buffer
    printf("ready\n");
    fflush(stdout);

    // Serve the connection until standard input reaches its end (the test is done or gone).
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;)
    {
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0)
        {
            continue;
        }
        if (fds[0].revents & (POLLERR | POLLHUP))
        {
            break;
        }
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) < 0)
        {
            break;
        }
        if (fds[1].revents)
        {
            char line[128];
            if (fgets(line, sizeof line, stdin) == NULL)
            {
                break;
            }
            unsigned x, y, w, h;
            if (sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) == 4)
            {
                zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, x, y, w, h);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    if (globals.seat != NULL)
    {
        wl_seat_destroy(globals.seat);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
