// screenshot.cpp: F12's PNG of the picture, under the first free number, never over an existing file.

#include "screenshot.h"
#include "numbered_file.h"
#include "os/held_signals.h"
#include "picture.h"

#include "raylib.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace
{

const NumberedKind SCREENSHOT_FILES = {"Screenshot", "not saved", "screenshot", ".png"};

// The picture repacked as rows of R, G, B bytes, as PNG wants them (our pixels carry no alpha); NULL when
// out of memory. The caller frees it.
uint8_t *PictureAsRgb(const PictureView &view)
{
    const size_t rowBytes = (size_t)view.width * 3;
    uint8_t *rgb = (uint8_t *)malloc(rowBytes * (size_t)view.height);
    for (int y = 0; rgb != nullptr && y < view.height; ++y)
    {
        const uint32_t *source = view.pixels + y * view.pitch;
        uint8_t *target = rgb + (size_t)y * rowBytes;
        for (int x = 0; x < view.width; ++x)
        {
            target[3 * x] = (uint8_t)(source[x] >> 16);
            target[3 * x + 1] = (uint8_t)(source[x] >> 8);
            target[3 * x + 2] = (uint8_t)source[x];
        }
    }
    return rgb;
}

// Encodes the pixels into the file and closes it; false, with a warning saying why, when that failed.
bool WritePng(FILE *file, const char *name, const PictureView &view, const uint8_t *rgb)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)view.width;
    image.height = (png_uint_32)view.height;
    image.format = PNG_FORMAT_RGB;
    const bool encoded =
        png_image_write_to_stdio(&image, file, 0, rgb, (png_int_32)view.width * 3, nullptr) != 0;
    // A failed write says why in errno (libpng's message is only "Write Error"); other failures of encoding
    // in libpng's message; a failed close (a full disk, say) only has errno.
    const int encodeErrno = errno;
    const bool writeFailed = ferror(file) != 0 && encodeErrno != 0;
    const bool closed = fclose(file) == 0;
    const int closeErrno = errno;
    if (encoded && closed)
    {
        return true;
    }
    const char *why = !encoded
                          ? (writeFailed || image.message[0] == '\0' ? strerror(encodeErrno) : image.message)
                          : strerror(closeErrno);
    TraceLog(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be written: %s", name, why);
    return false;
}

} // namespace

// Saves the picture as the next numbered PNG.
int SaveScreenshot(void)
{
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr)
    {
        return -1;
    }
    char name[32];
    int number = -1;
    uint8_t *rgb = PictureAsRgb(view);
    if (rgb == nullptr)
    {
        TraceLog(LOG_WARNING, "SYSTEM: Screenshot not saved: out of memory");
    }
    // A file-size limit or a full pipe fails the screenshot with EFBIG or EPIPE, never the game.
    const HeldSignals held = HoldWriteSignals();
    FILE *file = rgb != nullptr ? ClaimNumberedFile(SCREENSHOT_FILES, name, sizeof name, &number) : nullptr;
    const bool written = file != nullptr && WritePng(file, name, view, rgb);
    ReleaseWriteSignals(&held);
    free(rgb);
    if (!written)
    {
        if (file != nullptr)
        {
            remove(name); // ours: created exclusively by the claim
        }
        return -1;
    }
    TraceLog(LOG_INFO, "SYSTEM: [%s] Screenshot taken", name);
    return number;
}
