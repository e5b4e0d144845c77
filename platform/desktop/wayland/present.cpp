// present.cpp: the picture's changed tiles, copied into wl_shm buffers on the window's surface.
//
// The compositor reads a buffer after it is committed and says when it is done with it (release), so a
// frame is written only into a released buffer, never into one on screen. With several buffers in turn,
// buffer_tiles.h keeps which tiles each one lacks, and only those are copied, never the unchanged rest; the
// compositor is told of exactly what changed since the last commit, through damage_buffer.
//
// Our objects live on an event queue of our own, so SDL's event handling never dispatches their events
// and ours never dispatches SDL's; SDL reads the connection in its event pump, and the releases wait on
// our queue until a present looks at them.

#include "buffer_tiles.h"
#include "picture_place.h"
#include "picture_scale.h"
#include "wayland.h"
#include "window_fit.h"

#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace
{

constexpr int BUFFERS = 3; // one shown, one the compositor may still read, one to write
constexpr int BYTES_PER_PIXEL = 4;
constexpr uint32_t OUTPUT_VERSION = 2; // the version that tells an output's scale

struct Buffer
{
    wl_buffer *buffer;
    SDL_Surface *surface; // the buffer's pixels, for SDL's blits (owns nothing)
    uint32_t *pixels;
    bool busy; // committed and not yet released
};

struct WaylandPresent
{
    wl_display *display;
    wl_surface *surface; // SDL's, never ours to destroy
    wl_event_queue *queue;
    wl_display *displayWrapper; // the display, with requests' new objects landing on our queue
    wl_registry *registry;
    wl_shm *shm;
    wl_shm_pool *pool;
    int fd;
    void *memory;
    size_t memorySize;
    Buffer buffers[BUFFERS];
    int acquired; // the buffer being written, or -1
    BufferTiles tiles;
    SDL_Window *window;
    int windowW; // the window's size in the compositor's logical pixels, as the buffers were made for
    int windowH;
    int scale; // the outputs' largest scale: device pixels per logical pixel, the buffers' scale
    int width; // the buffers' size: the window's in device pixels
    int height;
    PicturePlace place; // where the buffers show the picture
    bool damageBuffer;  // the surface knows damage_buffer (version 4), else damage in surface units
};

WaylandPresent wayland = {};

void HandleOutputGeometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                          const char *, int32_t)
{
}

void HandleOutputMode(void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {}

void HandleOutputDone(void *, wl_output *) {}

// An output's scale (2 where the desktop is set to 200%): the buffers are made at the largest.
void HandleOutputScale(void *data, wl_output *, int32_t factor)
{
    int *scale = (int *)data;
    *scale = SDL_max(*scale, (int)factor);
}

const wl_output_listener OUTPUT_LISTENER = {HandleOutputGeometry, HandleOutputMode, HandleOutputDone,
                                            HandleOutputScale,    nullptr,          nullptr};

void HandleOutputGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface,
                        uint32_t version)
{
    if (strcmp(interface, wl_output_interface.name) == 0 && version >= OUTPUT_VERSION)
    {
        wl_output *output =
            (wl_output *)wl_registry_bind(registry, name, &wl_output_interface, OUTPUT_VERSION);
        wl_output_add_listener(output, &OUTPUT_LISTENER, data);
    }
}

void HandleOutputGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener OUTPUT_REGISTRY_LISTENER = {HandleOutputGlobal, HandleOutputGlobalRemove};

// The largest scale of the compositor's outputs, asked on a connection of its own: outputs bound on SDL's
// connection would reach SDL's handlers (a surface entering an output names the output), which know only
// their own. 1 where it cannot be asked.
int LargestOutputScale(void)
{
    wl_display *display = wl_display_connect(nullptr); // WAYLAND_DISPLAY, as SDL's
    if (display == nullptr)
    {
        return 1;
    }
    int scale = 1;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &OUTPUT_REGISTRY_LISTENER, &scale);
    // The first round trip binds the outputs, the second brings what they say.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    wl_display_disconnect(display); // every object of the connection goes with it
    return scale;
}

void HandleGlobal(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (strcmp(interface, wl_shm_interface.name) == 0 && wayland.shm == nullptr)
    {
        wayland.shm = (wl_shm *)wl_registry_bind(registry, name, &wl_shm_interface, 1);
    }
}

void HandleGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {HandleGlobal, HandleGlobalRemove};

void HandleRelease(void *data, wl_buffer *)
{
    ((Buffer *)data)->busy = false;
}

const wl_buffer_listener BUFFER_LISTENER = {HandleRelease};

// Makes the memory and the buffers over it; false if any of it fails.
bool MakeBuffers(void)
{
    const size_t bufferSize = (size_t)wayland.width * (size_t)wayland.height * BYTES_PER_PIXEL;
    wayland.memorySize = bufferSize * BUFFERS;
    wayland.fd = memfd_create("korvandel-picture", MFD_CLOEXEC);
    if (wayland.fd < 0 || ftruncate(wayland.fd, (off_t)wayland.memorySize) != 0)
    {
        return false;
    }
    wayland.memory = mmap(nullptr, wayland.memorySize, PROT_READ | PROT_WRITE, MAP_SHARED, wayland.fd, 0);
    if (wayland.memory == MAP_FAILED)
    {
        wayland.memory = nullptr;
        return false;
    }
    wayland.pool = wl_shm_create_pool(wayland.shm, wayland.fd, (int32_t)wayland.memorySize);
    for (int i = 0; i < BUFFERS; ++i)
    {
        Buffer &buffer = wayland.buffers[i];
        buffer.pixels = (uint32_t *)((uint8_t *)wayland.memory + bufferSize * (size_t)i);
        buffer.buffer = wl_shm_pool_create_buffer(wayland.pool, (int32_t)(bufferSize * (size_t)i),
                                                  wayland.width, wayland.height,
                                                  wayland.width * BYTES_PER_PIXEL, WL_SHM_FORMAT_XRGB8888);
        buffer.surface =
            SDL_CreateRGBSurfaceWithFormatFrom(buffer.pixels, wayland.width, wayland.height, 32,
                                               wayland.width * BYTES_PER_PIXEL, SDL_PIXELFORMAT_RGB888);
        if (buffer.buffer == nullptr || buffer.surface == nullptr)
        {
            return false;
        }
        wl_buffer_add_listener(buffer.buffer, &BUFFER_LISTENER, &buffer);
    }
    return InitBufferTiles(&wayland.tiles, wayland.width, wayland.height, BUFFERS);
}

// Brings the buffer's pixels in the rectangle (buffer coordinates, inside the picture's place) up to date
// with the picture; beyond the place the buffers stay black, as they were made.
void CopyFromPicture(const Buffer &buffer, const PictureView &view, const PictureRect &rect)
{
    const PicturePlace &place = wayland.place;
    if (!PlaceIsOwnSize(place, view.width, view.height))
    {
        // The tiles are whole 16 x 16 squares, which may reach past the place: only the place is drawn.
        const int x0 = SDL_max(rect.x, place.x) - place.x;
        const int y0 = SDL_max(rect.y, place.y) - place.y;
        const int x1 = SDL_min(rect.x + rect.w, place.x + place.w) - place.x;
        const int y1 = SDL_min(rect.y + rect.h, place.y + place.h) - place.y;
        if (x1 > x0 && y1 > y0)
        {
            uint32_t *corner = buffer.pixels + (size_t)place.y * (size_t)wayland.width + (size_t)place.x;
            ScalePictureInto(view, corner, wayland.width, place.w, place.h,
                             PictureRect{x0, y0, x1 - x0, y1 - y0});
        }
        return;
    }
    for (int row = rect.y; row < rect.y + rect.h; ++row)
    {
        memcpy(buffer.pixels + (size_t)row * (size_t)wayland.width + rect.x,
               view.pixels + (size_t)row * (size_t)view.pitch + rect.x, (size_t)rect.w * BYTES_PER_PIXEL);
    }
}

} // namespace

int WaylandBufferScale(void)
{
    return wayland.display != nullptr ? wayland.scale : 1;
}

// Whether SDL made the window on its Wayland driver.
bool IsWaylandWindow(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND;
}

// Binds wl_shm on a queue of our own and makes the buffers over one shared-memory file.
bool InitWaylandPresent(SDL_Window *window)
{
    FreeWaylandPresent();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.display == nullptr ||
        info.info.wl.surface == nullptr)
    {
        return false;
    }
    wayland.display = info.info.wl.display;
    wayland.surface = info.info.wl.surface;
    wayland.window = window;
    wayland.fd = -1;
    wayland.acquired = -1;
    wayland.scale = LargestOutputScale();
    SDL_GetWindowSize(window, &wayland.windowW, &wayland.windowH);
    wayland.damageBuffer =
        wl_proxy_get_version((wl_proxy *)wayland.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    wayland.queue = wl_display_create_queue(wayland.display);
    wayland.displayWrapper = (wl_display *)wl_proxy_create_wrapper(wayland.display);
    if (wayland.queue == nullptr || wayland.displayWrapper == nullptr)
    {
        FreeWaylandPresent();
        return false;
    }
    wl_proxy_set_queue((wl_proxy *)wayland.displayWrapper, wayland.queue);
    wayland.registry = wl_display_get_registry(wayland.displayWrapper);
    wl_registry_add_listener(wayland.registry, &REGISTRY_LISTENER, nullptr);
    // XRGB8888, the picture's own layout, is a format every compositor must offer.
    if (wl_display_roundtrip_queue(wayland.display, wayland.queue) < 0 || wayland.shm == nullptr)
    {
        FreeWaylandPresent();
        return false;
    }
    // On a high-density output the buffers have its device pixels, so the picture is shown sharp at a whole
    // multiple instead of scaled up by the compositor.
    wayland.width = wayland.windowW * wayland.scale;
    wayland.height = wayland.windowH * wayland.scale;
    wayland.place = PlacePicture(view.width, view.height, wayland.width, wayland.height);
    if (!MakeBuffers())
    {
        FreeWaylandPresent();
        return false;
    }
    wl_surface_set_buffer_scale(wayland.surface, wayland.scale);
    RequestWholePicture(PRESENT_READER);
    return true;
}

// Destroys our objects; the surface stays SDL's.
void FreeWaylandPresent(void)
{
    for (Buffer &buffer : wayland.buffers)
    {
        if (buffer.buffer != nullptr)
        {
            wl_buffer_destroy(buffer.buffer);
        }
        if (buffer.surface != nullptr)
        {
            SDL_FreeSurface(buffer.surface);
        }
    }
    FreeBufferTiles(&wayland.tiles);
    if (wayland.pool != nullptr)
    {
        wl_shm_pool_destroy(wayland.pool);
    }
    if (wayland.shm != nullptr)
    {
        wl_shm_destroy(wayland.shm);
    }
    if (wayland.registry != nullptr)
    {
        wl_registry_destroy(wayland.registry);
    }
    if (wayland.displayWrapper != nullptr)
    {
        wl_proxy_wrapper_destroy(wayland.displayWrapper);
    }
    if (wayland.display != nullptr)
    {
        wl_display_flush(wayland.display); // the destroys reach the compositor before the queue goes
    }
    if (wayland.queue != nullptr)
    {
        wl_event_queue_destroy(wayland.queue);
    }
    if (wayland.memory != nullptr)
    {
        munmap(wayland.memory, wayland.memorySize);
    }
    if (wayland.display != nullptr && wayland.fd >= 0) // fd is only ours once a display was taken
    {
        close(wayland.fd);
    }
    wayland = WaylandPresent{};
}

// Notes the changes in every buffer, then brings a released buffer up to date with the picture.
SDL_Surface *AcquireWaylandBuffer(const PictureRect *changed, int count)
{
    if (wayland.display == nullptr)
    {
        return nullptr;
    }
    const PictureView view = GetPictureView();
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(wayland.window, &windowW, &windowH);
    if (windowW != wayland.windowW || windowH != wayland.windowH)
    {
        // The compositor gave another size (a tile, full screen, maximised): new buffers of that size, the
        // whole picture in them at its new place.
        SDL_Window *window = wayland.window;
        if (!InitWaylandPresent(window))
        {
            return nullptr;
        }
        static PictureRect whole;
        whole = PictureRect{0, 0, view.width, view.height};
        changed = &whole;
        count = 1;
    }
    const PicturePlace &place = wayland.place;
    for (int i = 0; i < count; ++i)
    {
        PictureRect shown = WindowRectShowing(changed[i], place.w, place.h, view.width, view.height);
        shown.x += place.x;
        shown.y += place.y;
        NoteTilesChanged(&wayland.tiles, shown.x, shown.y, shown.w, shown.h);
    }
    wl_display_dispatch_queue_pending(wayland.display, wayland.queue); // the releases SDL's pump read
    wayland.acquired = -1;
    for (int i = 0; i < BUFFERS && wayland.acquired < 0; ++i)
    {
        if (!wayland.buffers[i].busy)
        {
            wayland.acquired = i;
        }
    }
    if (wayland.acquired < 0)
    {
        return nullptr; // all on screen or being read: this frame's changes wait in the tiles
    }
    Buffer &buffer = wayland.buffers[wayland.acquired];
    const PictureRect *stale = nullptr;
    const int staleCount = TakeStaleRects(&wayland.tiles, wayland.acquired, &stale);
    for (int i = 0; i < staleCount; ++i)
    {
        CopyFromPicture(buffer, view, stale[i]);
    }
    return buffer.surface;
}

// Attaches the acquired buffer, tells the compositor what changed and commits.
void CommitWaylandBuffer(const SDL_Rect *drawn, int count)
{
    if (wayland.acquired < 0)
    {
        return;
    }
    Buffer &buffer = wayland.buffers[wayland.acquired];
    for (int i = 0; i < count; ++i)
    {
        NoteDrawnOverPicture(&wayland.tiles, wayland.acquired, drawn[i].x, drawn[i].y, drawn[i].w,
                             drawn[i].h);
    }
    const PictureRect *unsent = nullptr;
    const int unsentCount = TakeUnsentRects(&wayland.tiles, &unsent);
    for (int i = 0; i < unsentCount; ++i)
    {
        // Surface units are the buffer's divided by its scale: an old surface is told the whole pixels
        // around.
        const PictureRect &r = unsent[i];
        if (wayland.damageBuffer)
        {
            wl_surface_damage_buffer(wayland.surface, r.x, r.y, r.w, r.h);
        }
        else
        {
            const int k = wayland.scale;
            wl_surface_damage(wayland.surface, r.x / k, r.y / k, (r.x + r.w + k - 1) / k - r.x / k,
                              (r.y + r.h + k - 1) / k - r.y / k);
        }
    }
    if (unsentCount > 0)
    {
        wl_surface_attach(wayland.surface, buffer.buffer, 0, 0);
        wl_surface_commit(wayland.surface);
        buffer.busy = true;
        wl_display_flush(wayland.display);
    }
    wayland.acquired = -1;
}

//----------------------------------------------------------------------------------------------------------
// A Wayland window without OpenGL
//----------------------------------------------------------------------------------------------------------
// SDL 2.26's Wayland driver makes every window that is not a Vulkan one an OpenGL one: it loads and starts
// EGL, and with it Mesa (with no GPU its software renderer, tens of MiB), for a window whose picture goes
// through wl_shm. A Vulkan window it leaves alone, so ours is made one. SDL only checks, as it makes the
// window, that a Vulkan loader is there and offers the surface extensions; the loader it is given is the
// program itself (dlopen takes "" as the program), where SDL finds the one function below. SDL also looks
// for the name with a leading underscore, which keeps the real loader's name free. Nothing else of Vulkan is
// ever asked for: the game makes no Vulkan instance.

namespace
{

using VulkanFunction = void (*)(void);

struct VulkanExtension // VkExtensionProperties
{
    char extensionName[256];
    uint32_t specVersion;
};

constexpr int32_t VULKAN_SUCCESS = 0;
constexpr int32_t VULKAN_INCOMPLETE = 5;
constexpr int32_t VULKAN_LAYER_NOT_PRESENT = -6;
const char *const SURFACE_EXTENSIONS[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
constexpr uint32_t SURFACE_EXTENSION_COUNT = sizeof SURFACE_EXTENSIONS / sizeof SURFACE_EXTENSIONS[0];

// vkEnumerateInstanceExtensionProperties, answering with the surface extensions SDL looks for.
int32_t EnumerateSurfaceExtensions(const char *layer, uint32_t *count, VulkanExtension *extensions)
{
    if (layer != nullptr)
    {
        return VULKAN_LAYER_NOT_PRESENT;
    }
    if (extensions == nullptr)
    {
        *count = SURFACE_EXTENSION_COUNT;
        return VULKAN_SUCCESS;
    }
    const uint32_t written = SDL_min(*count, SURFACE_EXTENSION_COUNT);
    for (uint32_t i = 0; i < written; ++i)
    {
        memset(&extensions[i], 0, sizeof extensions[i]);
        SDL_strlcpy(extensions[i].extensionName, SURFACE_EXTENSIONS[i], sizeof extensions[i].extensionName);
        extensions[i].specVersion = 1;
    }
    *count = written;
    return written < SURFACE_EXTENSION_COUNT ? VULKAN_INCOMPLETE : VULKAN_SUCCESS;
}

} // namespace

// The Vulkan loader's vkGetInstanceProcAddr, as far as SDL asks it before making a Vulkan window.
extern "C" __attribute__((visibility("default"))) VulkanFunction _vkGetInstanceProcAddr(void *,
                                                                                        const char *name)
{
    if (name != nullptr && strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
    {
        return (VulkanFunction)EnumerateSurfaceExtensions;
    }
    return nullptr;
}

// SDL_WINDOW_VULKAN on Wayland, with the program standing in as the loader; 0 elsewhere, or where SDL
// refuses it (an SDL without Vulkan): the window is then SDL's OpenGL one, as before.
Uint32 WindowFlagsWithoutOpenGL(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || strcmp(driver, "wayland") != 0 || SDL_Vulkan_LoadLibrary("") != 0)
    {
        return 0;
    }
    return SDL_WINDOW_VULKAN;
}

// Lets go of what WindowFlagsWithoutOpenGL took, once the window holds its own.
void ReleaseWindowFlags(Uint32 flags)
{
    if ((flags & SDL_WINDOW_VULKAN) != 0)
    {
        SDL_Vulkan_UnloadLibrary();
    }
}
