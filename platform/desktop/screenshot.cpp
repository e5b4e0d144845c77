// screenshot.cpp: F12's PNG of the picture, under the first free number, never over an existing file.

#include "screenshot.h"
#include "held_signals.h"
#include "numbered_file.h"
#include "picture.h"

#include "raylib.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <unistd.h>

namespace
{

// Creates the first free "screenshotNNN.png" (see ClaimNumberedFile); returns its descriptor and fills `name`
// and `number`, or logs why not and returns -1.
int CreateScreenshotFile(char *name, size_t nameSize, int *number)
{
    const int fd = ClaimNumberedFile("screenshot", ".png", name, nameSize, number);
    if (fd >= 0)
    {
        return fd;
    }
    if (errno == EEXIST)
    {
        TraceLog(LOG_WARNING,
                 "SYSTEM: Screenshot not saved: screenshot000.png to screenshot%03d.png all exist",
                 NUMBERED_FILES - 1);
    }
    else
    {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be created: %s", name, strerror(errno));
    }
    return -1;
}

// Writes the picture as the next numbered PNG; its number, or -1 after a warning.
int WriteScreenshot(void)
{
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr)
    {
        return -1;
    }
    // Our pixels carry no alpha, and PNG wants bytes in R, G, B order: repack into rows of RGB.
    const size_t rowBytes = (size_t)view.width * 3;
    uint8_t *rgb = (uint8_t *)malloc(rowBytes * (size_t)view.height);
    if (rgb == nullptr)
    {
        TraceLog(LOG_WARNING, "SYSTEM: Screenshot not saved: out of memory");
        return -1;
    }
    for (int y = 0; y < view.height; ++y)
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
    char name[32];
    int number = -1;
    const int fd = CreateScreenshotFile(name, sizeof name, &number);
    FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && file == nullptr)
    {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be written: %s", name, strerror(errno));
        close(fd);
        unlink(name); // ours: created exclusively above
    }
    bool written = false;
    if (file != nullptr)
    {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = (png_uint_32)view.width;
        image.height = (png_uint_32)view.height;
        image.format = PNG_FORMAT_RGB;
        const bool encoded =
            png_image_write_to_stdio(&image, file, 0, rgb, (png_int_32)rowBytes, nullptr) != 0;
        // A failed write says why in errno (libpng's message is only "Write Error"); other failures of
        // encoding in libpng's message; a failed close (a full disk, say) only has errno.
        const int encodeErrno = errno;
        const bool writeFailed = ferror(file) != 0 && encodeErrno != 0;
        const bool closed = fclose(file) == 0;
        const int closeErrno = errno;
        written = encoded && closed;
        if (!encoded)
        {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be written: %s", name,
                     writeFailed || image.message[0] == '\0' ? strerror(encodeErrno) : image.message);
        }
        else if (!closed)
        {
            TraceLog(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be written: %s", name,
                     strerror(closeErrno));
        }
        if (!written)
        {
            unlink(name); // ours: created exclusively above
        }
    }
    free(rgb);
    if (!written)
    {
        return -1;
    }
    TraceLog(LOG_INFO, "SYSTEM: [%s] Screenshot taken", name);
    return number;
}

} // namespace

// Saves the picture as the next numbered PNG.
int SaveScreenshot(void)
{
    // Past a file-size limit the write fails and says so, rather than ending the game.
    const HeldSignals held = HoldWriteSignals();
    const int number = WriteScreenshot();
    ReleaseWriteSignals(&held);
    return number;
}
