// recording.cpp: the animated GIF of the picture, written frame by frame while the game runs.
//
// A few ideas make it play at the game's speed with the game's own colours, at little cost per frame:
//  - Slots. GIF delays count centiseconds, so the recording keeps at most one frame per 25 ms slot of wall
//    time (40 a second), counted from the first frame. Slot k starts at centisecond 5k/2 (rounded down), so
//    kept frames last 2 and 3 centiseconds in turn. Sampling follows the clock, not a frame count: at a
//    steady 240 fps it keeps every 6th frame, and a slower or stalling game simply keeps frames that last
//    longer, so the delays always add up to the recorded wall time.
//  - Delays patched in place. A frame's delay is written as one slot. When the next kept frame comes in a
//    later slot (a stall, or nothing changed meanwhile) those two bytes are rewritten; the last frame's
//    delay runs to the stop. So a frame is written as soon as it is taken and nothing waits in memory.
//  - Changed rectangle. The picture flags the tiles drawn since the recording's last frame; comparing those
//    with a copy of what the recording shows gives the rectangle that really changed, and a frame stores
//    only that. Nothing changed: no frame, and the one before lasts longer.
//  - Colours. Each frame carries a colour table of exactly the colours in its rectangle. Only a rectangle of
//    more than 256 colours falls back to a fixed 6 x 7 x 6 table with ordered (Bayer) dithering.
//  - Spread coding. The rectangle becomes colour indices at once (the picture changes in the next frame);
//    giflib's LZW coding then runs a band of rows per present, so no single frame pays for a whole one.

#include "recording.h"
#include "desktop.h"
#include "os/files.h"
#include "os/held_signals.h"
#include "numbered_file.h"
#include "picture.h"
#include "system.h"

#include "raylib.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>

namespace
{

constexpr int64_t SLOT_NS = 25000000;        // one kept frame at most per 25 ms: 40 a second
constexpr int64_t SLOT_SLACK_NS = 2000000;   // a present up to 2 ms early (half a frame) still counts
constexpr int64_t CENTISECOND_NS = 10000000; // GIF's unit of delay
constexpr int MIN_LAST_DELAY_CS = 2;         // viewers stretch shorter delays to a tenth of a second
constexpr int MAX_DELAY_CS = 65535;          // a delay is two bytes
constexpr int CODE_BANDS = 5; // a kept frame is coded over the next 5 presents, before the 6th keeps one
constexpr int64_t MARK_BLINK_NS = 500000000; // the mark is lit for half a second, then dark for as long
constexpr int DISPOSE_KEEP = 1;              // GIF disposal: the next frame draws over this one
constexpr int DITHER_LEVELS[3] = {6, 7, 6};  // red, green, blue levels of the fallback table: 252 colours
constexpr uint8_t BAYER[BAYER_SIZE][BAYER_SIZE] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

const NumberedKind RECORDING_FILES = {"Recording", "not started", "screenrec", ".gif"};

// The centisecond at which slot `slot` starts.
int64_t SlotCs(int64_t slot)
{
    return slot * 5 / 2;
}

// The slot a present at `nowNs` falls in.
int64_t SlotAt(int64_t nowNs)
{
    return (nowNs - desktop.recording.startNs + SLOT_SLACK_NS) / SLOT_NS;
}

// giflib's output: everything goes to the file, counted so that a delay written earlier can be found.
int WriteGifBytes(GifFileType *, const GifByteType *bytes, int count)
{
    const size_t done = fwrite(bytes, 1, (size_t)count, desktop.recording.file);
    if (done != (size_t)count && desktop.recording.writeErrno == 0)
    {
        desktop.recording.writeErrno = errno != 0 ? errno : EIO;
    }
    desktop.recording.written += (int64_t)done;
    return (int)done;
}

// Why the last file operation failed, in words.
const char *WriteFailure(void)
{
    if (desktop.recording.writeErrno != 0)
    {
        return strerror(desktop.recording.writeErrno);
    }
    const char *gifError =
        desktop.recording.gif != nullptr ? GifErrorString(desktop.recording.gif->Error) : nullptr;
    return gifError != nullptr ? gifError : "unknown error";
}

// Releases the buffers and forgets the recording.
void FreeRecording(void)
{
    free(desktop.recording.shown);
    free(desktop.recording.indices);
    desktop.recording.shown = nullptr;
    desktop.recording.indices = nullptr;
    desktop.recording.active = false;
    desktop.recording.file = nullptr;
    desktop.recording.gif = nullptr;
}

// Ends a recording whose file failed: says why, and removes the unfinished file.
void AbandonRecording(const char *why)
{
    TraceLog(LOG_WARNING, "SYSTEM: [%s] Recording stopped, the file could not be written: %s",
             desktop.recording.name, why);
    if (desktop.recording.gif != nullptr)
    {
        int ignored = 0;
        EGifCloseFile(desktop.recording.gif, &ignored);
    }
    if (desktop.recording.file != nullptr)
    {
        fclose(desktop.recording.file);
    }
    remove(desktop.recording.name); // ours: created exclusively
    FreeRecording();
}

// The index of `pixel` in the frame's exact table, adding it if new; -1 when the table is full.
int ExactIndex(ColourTable *table, uint32_t pixel)
{
    const uint32_t key = pixel | 0x01000000;
    uint32_t slot = (pixel * 2654435761u) >> (32 - HASH_BITS);
    while (table->keys[slot] != 0)
    {
        if (table->keys[slot] == key)
        {
            return table->index[slot];
        }
        slot = (slot + 1) & (HASH_SIZE - 1);
    }
    if (table->count == GIF_COLOURS)
    {
        return -1;
    }
    table->keys[slot] = key;
    table->index[slot] = (uint8_t)table->count;
    table->colours[table->count] = pixel;
    return table->count++;
}

// Turns the rectangle's pixels into indices of a table of exactly its colours; false when there are more
// than 256 (the indices are then unfinished).
bool IndexExactColours(const PictureView &view, const PictureRect &rect)
{
    ColourTable *table = &desktop.recording.table;
    memset(table->keys, 0, sizeof table->keys);
    table->count = 0;
    uint32_t lastPixel = 0xFFFFFFFF; // the scene is mostly runs of one colour: skip their lookups
    uint8_t lastIndex = 0;
    for (int y = 0; y < rect.h; ++y)
    {
        const uint32_t *row = view.pixels + (rect.y + y) * view.pitch + rect.x;
        uint8_t *out = desktop.recording.indices + y * rect.w;
        for (int x = 0; x < rect.w; ++x)
        {
            const uint32_t pixel = row[x] & 0xFFFFFF;
            if (pixel != lastPixel)
            {
                const int index = ExactIndex(table, pixel);
                if (index < 0)
                {
                    return false;
                }
                lastPixel = pixel;
                lastIndex = (uint8_t)index;
            }
            out[x] = lastIndex;
        }
    }
    return true;
}

// Fills the dithering lookup: per channel and Bayer threshold, each value's level times its index stride.
void MakeDitherTable(void)
{
    const int strides[3] = {DITHER_LEVELS[1] * DITHER_LEVELS[2], DITHER_LEVELS[2], 1};
    for (int channel = 0; channel < 3; ++channel)
    {
        const int top = DITHER_LEVELS[channel] - 1;
        for (int threshold = 0; threshold < BAYER_SIZE * BAYER_SIZE; ++threshold)
        {
            for (int value = 0; value < 256; ++value)
            {
                // floor(value * top / 255 + (threshold + 0.5) / 16), in integers
                const int level = std::min(top, (value * top * 32 + (2 * threshold + 1) * 255) / (255 * 32));
                desktop.recording.dither[channel][threshold][value] = (uint8_t)(level * strides[channel]);
            }
        }
    }
}

// Turns the rectangle's pixels into indices of the fixed table, dithered by their position.
void IndexDithered(const PictureView &view, const PictureRect &rect)
{
    for (int y = 0; y < rect.h; ++y)
    {
        const uint32_t *row = view.pixels + (rect.y + y) * view.pitch + rect.x;
        uint8_t *out = desktop.recording.indices + y * rect.w;
        const uint8_t *bayerRow = BAYER[(rect.y + y) % BAYER_SIZE];
        for (int x = 0; x < rect.w; ++x)
        {
            const int threshold = bayerRow[(rect.x + x) % BAYER_SIZE];
            const uint32_t pixel = row[x];
            out[x] = (uint8_t)(desktop.recording.dither[0][threshold][pixel >> 16 & 0xFF] +
                               desktop.recording.dither[1][threshold][pixel >> 8 & 0xFF] +
                               desktop.recording.dither[2][threshold][pixel & 0xFF]);
        }
    }
}

// The fixed table's colour at `index`.
GifColorType DitherColour(int index)
{
    const int levels[3] = {index / (DITHER_LEVELS[1] * DITHER_LEVELS[2]),
                           index / DITHER_LEVELS[2] % DITHER_LEVELS[1], index % DITHER_LEVELS[2]};
    GifColorType colour;
    colour.Red = (GifByteType)((levels[0] * 255 + (DITHER_LEVELS[0] - 1) / 2) / (DITHER_LEVELS[0] - 1));
    colour.Green = (GifByteType)((levels[1] * 255 + (DITHER_LEVELS[1] - 1) / 2) / (DITHER_LEVELS[1] - 1));
    colour.Blue = (GifByteType)((levels[2] * 255 + (DITHER_LEVELS[2] - 1) / 2) / (DITHER_LEVELS[2] - 1));
    return colour;
}

// Writes the delay of the last kept frame, when it differs from what the file holds.
bool PatchDelay(int64_t delayCs)
{
    const int delay = (int)std::min<int64_t>(delayCs, MAX_DELAY_CS);
    if (delay == desktop.recording.writtenDelay)
    {
        return true;
    }
    const uint8_t bytes[2] = {(uint8_t)(delay & 0xFF), (uint8_t)(delay >> 8)};
    if (!WriteFileAt(desktop.recording.file, desktop.recording.delayOffset, bytes, sizeof bytes))
    {
        desktop.recording.writeErrno = errno != 0 ? errno : EIO;
        return false;
    }
    desktop.recording.writtenDelay = delay;
    return true;
}

// Hands giflib up to `rows` more rows of the frame being coded.
bool CodeRows(int rows)
{
    for (; rows > 0 && desktop.recording.rowsCoded < desktop.recording.rect.h;
         --rows, ++desktop.recording.rowsCoded)
    {
        GifPixelType *row =
            desktop.recording.indices + desktop.recording.rowsCoded * desktop.recording.rect.w;
        if (EGifPutLine(desktop.recording.gif, row, desktop.recording.rect.w) == GIF_ERROR)
        {
            return false;
        }
    }
    return true;
}

// The smallest rectangle holding both (either may be empty).
PictureRect Union(const PictureRect &a, const PictureRect &b)
{
    if (a.w <= 0)
    {
        return b;
    }
    if (b.w <= 0)
    {
        return a;
    }
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    return PictureRect{x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// Starts a frame of the picture's `changed` rectangle in slot `slot`: its colours, delay and place go to
// the file, its indices wait for CodeRows. The previous frame must be coded in full. Where an earlier frame
// had to be dithered, the frame also takes that area in again if its colours now fit a table exactly.
bool KeepFrame(const PictureRect &changed, int64_t slot)
{
    const PictureView view = GetPictureView();
    GifColorType colours[GIF_COLOURS] = {};
    int count = 0;
    PictureRect rect = Union(changed, desktop.recording.dithered);
    bool exact = IndexExactColours(view, rect);
    if (!exact && desktop.recording.dithered.w > 0)
    {
        rect = changed; // the old dithered area still has too many colours: it stays as it is shown
    }
    if (exact)
    {
        desktop.recording.dithered = PictureRect{0, 0, 0, 0};
        count = desktop.recording.table.count;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t pixel = desktop.recording.table.colours[i];
            colours[i] =
                GifColorType{(GifByteType)(pixel >> 16), (GifByteType)(pixel >> 8), (GifByteType)pixel};
        }
    }
    else
    {
        desktop.recording.dithered = Union(rect, desktop.recording.dithered);
        IndexDithered(view, rect);
        count = DITHER_LEVELS[0] * DITHER_LEVELS[1] * DITHER_LEVELS[2];
        for (int i = 0; i < count; ++i)
        {
            colours[i] = DitherColour(i);
        }
    }
    const int bits = GifBitSize(count); // a GIF colour table holds a power of two, the rest stays black
    ColorMapObject map = {1 << bits, bits, false, colours};

    const int delay = (int)(SlotCs(slot + 1) - SlotCs(slot)); // until the next slot; patched if it differs
    const uint8_t control[4] = {(uint8_t)(DISPOSE_KEEP << 2), (uint8_t)(delay & 0xFF), (uint8_t)(delay >> 8),
                                0};
    desktop.recording.delayOffset =
        desktop.recording.written + 4; // after the introducer, label, size and flags bytes
    desktop.recording.writtenDelay = delay;
    if (EGifPutExtension(desktop.recording.gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR ||
        EGifPutImageDesc(desktop.recording.gif, rect.x, rect.y, rect.w, rect.h, false, &map) == GIF_ERROR)
    {
        return false;
    }
    desktop.recording.rect = rect;
    desktop.recording.rowsCoded = 0;
    desktop.recording.frameSlot = slot;
    desktop.recording.frames++;
    return true;
}

// Keeps the whole picture as the first frame, presented at `nowNs`.
bool KeepFirstFrame(int64_t nowNs)
{
    const PictureView view = GetPictureView();
    for (int y = 0; y < desktop.recording.height; ++y)
    {
        memcpy(desktop.recording.shown + y * desktop.recording.width, view.pixels + y * view.pitch,
               (size_t)desktop.recording.width * sizeof(uint32_t));
    }
    const PictureRect *ignored = nullptr;
    TakeChangedRects(RECORDING_READER, &ignored); // drawing before this frame is in it
    desktop.recording.hasFrame = true;
    desktop.recording.startNs = nowNs;
    desktop.recording.checkedSlot = 0;
    return KeepFrame(PictureRect{0, 0, desktop.recording.width, desktop.recording.height}, 0);
}

// The rectangle of pixels that differ from what the recording shows, and brings that copy up to date; an
// empty rectangle when nothing changed.
PictureRect TakeChangedRect(void)
{
    const PictureView view = GetPictureView();
    const PictureRect *rects = nullptr;
    const int count = TakeChangedRects(RECORDING_READER, &rects);
    int x0 = desktop.recording.width;
    int y0 = desktop.recording.height;
    int x1 = 0;
    int y1 = 0;
    for (int i = 0; i < count; ++i)
    {
        const PictureRect &tiles = rects[i];
        for (int y = tiles.y; y < tiles.y + tiles.h; ++y)
        {
            const uint32_t *now = view.pixels + y * view.pitch + tiles.x;
            uint32_t *before = desktop.recording.shown + y * desktop.recording.width + tiles.x;
            if (memcmp(now, before, (size_t)tiles.w * sizeof(uint32_t)) == 0)
            {
                continue; // drawn over with what was there
            }
            int first = 0;
            while (now[first] == before[first])
            {
                ++first;
            }
            int last = tiles.w - 1;
            while (now[last] == before[last])
            {
                --last;
            }
            x0 = std::min(x0, tiles.x + first);
            x1 = std::max(x1, tiles.x + last + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
            memcpy(before + first, now + first, (size_t)(last - first + 1) * sizeof(uint32_t));
        }
    }
    if (x0 >= x1)
    {
        return PictureRect{0, 0, 0, 0};
    }
    return PictureRect{x0, y0, x1 - x0, y1 - y0};
}

// Readies the buffers and writes the GIF's header; NULL, or why not.
const char *BeginGif(void)
{
    if (desktop.recording.shown == nullptr || desktop.recording.indices == nullptr)
    {
        return "out of memory";
    }
    MakeDitherTable();
    int error = 0;
    desktop.recording.gif = EGifOpen(nullptr, WriteGifBytes, &error);
    if (desktop.recording.gif == nullptr)
    {
        return GifErrorString(error);
    }
    // GIF89a, one screen of the picture's size with no global colour table, looping for ever.
    EGifSetGifVersion(desktop.recording.gif, true);
    const uint8_t loopForever[3] = {1, 0, 0};
    if (EGifPutScreenDesc(desktop.recording.gif, desktop.recording.width, desktop.recording.height, 8, 0,
                          nullptr) == GIF_ERROR ||
        EGifPutExtensionLeader(desktop.recording.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(desktop.recording.gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(desktop.recording.gif, 3, loopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(desktop.recording.gif) == GIF_ERROR)
    {
        return WriteFailure();
    }
    return nullptr;
}

// Claims the file, writes the GIF's header and readies the buffers; logs why not when it cannot.
void StartRecording(void)
{
    const PictureView view = GetPictureView();
    if (view.pixels == nullptr)
    {
        return;
    }
    char name[sizeof desktop.recording.name];
    int number = -1;
    FILE *file = ClaimNumberedFile(RECORDING_FILES, name, sizeof name, &number);
    if (file == nullptr)
    {
        return; // the claim said why
    }
    desktop.recording = GifRecording{};
    memcpy(desktop.recording.name, name, sizeof name);
    desktop.recording.active = true;
    desktop.recording.file = file;
    desktop.recording.width = view.width;
    desktop.recording.height = view.height;
    const size_t pixels = (size_t)view.width * (size_t)view.height;
    desktop.recording.shown = (uint32_t *)malloc(pixels * sizeof(uint32_t));
    desktop.recording.indices = (uint8_t *)malloc(pixels);
    const char *failure = BeginGif();
    if (failure != nullptr)
    {
        AbandonRecording(failure);
        return;
    }
    desktop.recording.markStartNs = MonotonicNs();
    TraceLog(LOG_INFO, "SYSTEM: [%s] Recording started", desktop.recording.name);
}

// Codes what is left, sets the last delay to run until `nowNs`, and closes the file.
void FinishRecording(int64_t nowNs)
{
    if (!desktop.recording.hasFrame && !KeepFirstFrame(nowNs))
    {
        AbandonRecording(WriteFailure());
        return;
    }
    const int64_t lastStartCs = SlotCs(desktop.recording.frameSlot);
    const int64_t totalCs =
        std::max(lastStartCs + MIN_LAST_DELAY_CS,
                 (nowNs - desktop.recording.startNs + CENTISECOND_NS / 2) / CENTISECOND_NS);
    if (!CodeRows(INT_MAX) || !PatchDelay(totalCs - lastStartCs))
    {
        AbandonRecording(WriteFailure());
        return;
    }
    int error = 0;
    const bool trailed =
        EGifCloseFile(desktop.recording.gif, &error) != GIF_ERROR; // writes the trailer, frees
    desktop.recording.gif = nullptr;
    const bool closed = fclose(desktop.recording.file) == 0;
    if (!closed && desktop.recording.writeErrno == 0)
    {
        desktop.recording.writeErrno = errno != 0 ? errno : EIO;
    }
    desktop.recording.file = nullptr;
    if (!trailed || !closed)
    {
        AbandonRecording(desktop.recording.writeErrno != 0 ? strerror(desktop.recording.writeErrno)
                                                           : GifErrorString(error));
        return;
    }
    TraceLog(LOG_INFO, "SYSTEM: [%s] Recording finished: %d frames, %.2f s", desktop.recording.name,
             desktop.recording.frames, (double)totalCs / 100.0);
    FreeRecording();
}

} // namespace

// Starts or finishes a recording. Every write of a recording happens inside the calls below, with the
// signals a failed write raises held (os/held_signals.h), so a file-size limit fails the recording, not the
// game.
void ToggleRecording(int64_t nowNs)
{
    const HeldSignals held = HoldWriteSignals();
    if (desktop.recording.active)
    {
        FinishRecording(nowNs);
    }
    else
    {
        StartRecording();
    }
    ReleaseWriteSignals(&held);
}

// Keeps the presented picture when a new slot has begun and it changed; else codes a band of rows.
void RecordPresentedFrame(int64_t nowNs)
{
    if (!desktop.recording.active)
    {
        return;
    }
    const HeldSignals held = HoldWriteSignals();
    bool written = true;
    bool kept = false;
    if (!desktop.recording.hasFrame)
    {
        written = KeepFirstFrame(nowNs);
        kept = true;
    }
    else if (SlotAt(nowNs) > desktop.recording.checkedSlot)
    {
        const int64_t slot = SlotAt(nowNs);
        desktop.recording.checkedSlot = slot;
        const PictureRect changed = TakeChangedRect();
        if (changed.w > 0)
        {
            written = CodeRows(INT_MAX) && PatchDelay(SlotCs(slot) - SlotCs(desktop.recording.frameSlot)) &&
                      KeepFrame(changed, slot);
            kept = true;
        }
    }
    if (written && !kept)
    {
        written = CodeRows((desktop.recording.rect.h + CODE_BANDS - 1) / CODE_BANDS);
    }
    if (!written)
    {
        AbandonRecording(WriteFailure());
    }
    ReleaseWriteSignals(&held);
}

// Finishes a running recording.
void StopRecording(int64_t nowNs)
{
    if (desktop.recording.active)
    {
        const HeldSignals held = HoldWriteSignals();
        FinishRecording(nowNs);
        ReleaseWriteSignals(&held);
    }
}

// Whether a recording runs.
bool IsRecording(void)
{
    return desktop.recording.active;
}

// Lit during the first half of every second of a recording.
bool RecordingMarkLit(void)
{
    return desktop.recording.active &&
           (MonotonicNs() - desktop.recording.markStartNs) / MARK_BLINK_NS % 2 == 0;
}
