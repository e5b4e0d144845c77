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
#include "held_signals.h"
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
constexpr int GIF_COLOURS = 256;
constexpr int HASH_BITS = 10; // the exact colour table's hash: 1024 entries for at most 256 colours
constexpr int HASH_SIZE = 1 << HASH_BITS;
constexpr int DITHER_LEVELS[3] = {6, 7, 6}; // red, green, blue levels of the fallback table: 252 colours
constexpr int BAYER_SIZE = 4;
constexpr uint8_t BAYER[BAYER_SIZE][BAYER_SIZE] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The colours of one frame's rectangle, each with its index.
struct ColourTable
{
    uint32_t keys[HASH_SIZE]; // pixel | 0x01000000, 0 for a free entry
    uint8_t index[HASH_SIZE];
    uint32_t colours[GIF_COLOURS]; // 0x00RRGGBB by index
    int count;
};

struct Recording
{
    bool active;
    char name[512]; // a numbered name, or the path a replay's GIF was asked for
    FILE *file;
    GifFileType *gif;
    int writeErrno;  // why the first failed write failed; 0 while all went well
    int64_t written; // bytes handed to the file so far: where the next byte goes
    int width;
    int height;
    uint32_t *shown;      // the picture as the recording's frames so far leave it, width x height
    uint8_t *indices;     // the frame being coded, rect.w indices per row
    PictureRect rect;     // where the frame being coded goes
    PictureRect dithered; // around what the frames show dithered rather than exact (w 0: nothing)
    int rowsCoded;        // rows of it handed to giflib
    bool hasFrame;        // the first frame was kept
    int64_t startNs;      // when the first frame was presented: the start of slot 0
    int64_t frameSlot;    // slot of the last frame kept
    int64_t checkedSlot;  // last slot in which the picture was looked at
    int64_t delayOffset;  // file offset of the last kept frame's delay
    int writtenDelay;     // the delay written there
    int frames;
    int64_t markStartNs;
    bool finishedWhole; // the last recording was finished and closed without a failure
    ColourTable table;
    uint8_t dither[3][BAYER_SIZE * BAYER_SIZE][256]; // channel, threshold, value: level times its stride
};

Recording recording = {};

const NumberedKind RECORDING_FILES = {"Recording", "not started", "screenrec", ".gif"};

// The centisecond at which slot `slot` starts.
int64_t SlotCs(int64_t slot)
{
    return slot * 5 / 2;
}

// The slot a present at `nowNs` falls in.
int64_t SlotAt(int64_t nowNs)
{
    return (nowNs - recording.startNs + SLOT_SLACK_NS) / SLOT_NS;
}

// giflib's output: everything goes to the file, counted so that a delay written earlier can be found.
int WriteGifBytes(GifFileType *, const GifByteType *bytes, int count)
{
    const size_t done = fwrite(bytes, 1, (size_t)count, recording.file);
    if (done != (size_t)count && recording.writeErrno == 0)
    {
        recording.writeErrno = errno != 0 ? errno : EIO;
    }
    recording.written += (int64_t)done;
    return (int)done;
}

// Why the last file operation failed, in words.
const char *WriteFailure(void)
{
    if (recording.writeErrno != 0)
    {
        return strerror(recording.writeErrno);
    }
    const char *gifError = recording.gif != nullptr ? GifErrorString(recording.gif->Error) : nullptr;
    return gifError != nullptr ? gifError : "unknown error";
}

// Releases the buffers and forgets the recording.
void FreeRecording(void)
{
    free(recording.shown);
    free(recording.indices);
    recording.shown = nullptr;
    recording.indices = nullptr;
    recording.active = false;
    recording.file = nullptr;
    recording.gif = nullptr;
}

// Ends a recording whose file failed: says why, and removes the unfinished file.
void AbandonRecording(const char *why)
{
    TraceLog(LOG_WARNING, "SYSTEM: [%s] Recording stopped, the file could not be written: %s", recording.name,
             why);
    if (recording.gif != nullptr)
    {
        int ignored = 0;
        EGifCloseFile(recording.gif, &ignored);
    }
    if (recording.file != nullptr)
    {
        fclose(recording.file);
    }
    remove(recording.name); // ours: created exclusively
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
    ColourTable *table = &recording.table;
    memset(table->keys, 0, sizeof table->keys);
    table->count = 0;
    uint32_t lastPixel = 0xFFFFFFFF; // the scene is mostly runs of one colour: skip their lookups
    uint8_t lastIndex = 0;
    for (int y = 0; y < rect.h; ++y)
    {
        const uint32_t *row = view.pixels + (rect.y + y) * view.pitch + rect.x;
        uint8_t *out = recording.indices + y * rect.w;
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
                recording.dither[channel][threshold][value] = (uint8_t)(level * strides[channel]);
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
        uint8_t *out = recording.indices + y * rect.w;
        const uint8_t *bayerRow = BAYER[(rect.y + y) % BAYER_SIZE];
        for (int x = 0; x < rect.w; ++x)
        {
            const int threshold = bayerRow[(rect.x + x) % BAYER_SIZE];
            const uint32_t pixel = row[x];
            out[x] = (uint8_t)(recording.dither[0][threshold][pixel >> 16 & 0xFF] +
                               recording.dither[1][threshold][pixel >> 8 & 0xFF] +
                               recording.dither[2][threshold][pixel & 0xFF]);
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
    if (delay == recording.writtenDelay)
    {
        return true;
    }
    const uint8_t bytes[2] = {(uint8_t)(delay & 0xFF), (uint8_t)(delay >> 8)};
    if (!WriteFileAt(recording.file, recording.delayOffset, bytes, sizeof bytes))
    {
        recording.writeErrno = errno != 0 ? errno : EIO;
        return false;
    }
    recording.writtenDelay = delay;
    return true;
}

// Hands giflib up to `rows` more rows of the frame being coded.
bool CodeRows(int rows)
{
    for (; rows > 0 && recording.rowsCoded < recording.rect.h; --rows, ++recording.rowsCoded)
    {
        GifPixelType *row = recording.indices + recording.rowsCoded * recording.rect.w;
        if (EGifPutLine(recording.gif, row, recording.rect.w) == GIF_ERROR)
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
    PictureRect rect = Union(changed, recording.dithered);
    bool exact = IndexExactColours(view, rect);
    if (!exact && recording.dithered.w > 0)
    {
        rect = changed; // the old dithered area still has too many colours: it stays as it is shown
    }
    if (exact)
    {
        recording.dithered = PictureRect{0, 0, 0, 0};
        count = recording.table.count;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t pixel = recording.table.colours[i];
            colours[i] =
                GifColorType{(GifByteType)(pixel >> 16), (GifByteType)(pixel >> 8), (GifByteType)pixel};
        }
    }
    else
    {
        recording.dithered = Union(rect, recording.dithered);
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
    recording.delayOffset = recording.written + 4; // after the introducer, label, size and flags bytes
    recording.writtenDelay = delay;
    if (EGifPutExtension(recording.gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR ||
        EGifPutImageDesc(recording.gif, rect.x, rect.y, rect.w, rect.h, false, &map) == GIF_ERROR)
    {
        return false;
    }
    recording.rect = rect;
    recording.rowsCoded = 0;
    recording.frameSlot = slot;
    recording.frames++;
    return true;
}

// Keeps the whole picture as the first frame, presented at `nowNs`.
bool KeepFirstFrame(int64_t nowNs)
{
    const PictureView view = GetPictureView();
    for (int y = 0; y < recording.height; ++y)
    {
        memcpy(recording.shown + y * recording.width, view.pixels + y * view.pitch,
               (size_t)recording.width * sizeof(uint32_t));
    }
    const PictureRect *ignored = nullptr;
    TakeChangedRects(RECORDING_READER, &ignored); // drawing before this frame is in it
    recording.hasFrame = true;
    recording.startNs = nowNs;
    recording.checkedSlot = 0;
    return KeepFrame(PictureRect{0, 0, recording.width, recording.height}, 0);
}

// The rectangle of pixels that differ from what the recording shows, and brings that copy up to date; an
// empty rectangle when nothing changed.
PictureRect TakeChangedRect(void)
{
    const PictureView view = GetPictureView();
    const PictureRect *rects = nullptr;
    const int count = TakeChangedRects(RECORDING_READER, &rects);
    int x0 = recording.width;
    int y0 = recording.height;
    int x1 = 0;
    int y1 = 0;
    for (int i = 0; i < count; ++i)
    {
        const PictureRect &tiles = rects[i];
        for (int y = tiles.y; y < tiles.y + tiles.h; ++y)
        {
            const uint32_t *now = view.pixels + y * view.pitch + tiles.x;
            uint32_t *before = recording.shown + y * recording.width + tiles.x;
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
    if (recording.shown == nullptr || recording.indices == nullptr)
    {
        return "out of memory";
    }
    MakeDitherTable();
    int error = 0;
    recording.gif = EGifOpen(nullptr, WriteGifBytes, &error);
    if (recording.gif == nullptr)
    {
        return GifErrorString(error);
    }
    // GIF89a, one screen of the picture's size with no global colour table, looping for ever.
    EGifSetGifVersion(recording.gif, true);
    const uint8_t loopForever[3] = {1, 0, 0};
    if (EGifPutScreenDesc(recording.gif, recording.width, recording.height, 8, 0, nullptr) == GIF_ERROR ||
        EGifPutExtensionLeader(recording.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(recording.gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(recording.gif, 3, loopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(recording.gif) == GIF_ERROR)
    {
        return WriteFailure();
    }
    return nullptr;
}

// Records into the file just opened as `name`: writes the GIF's header and readies the buffers; logs why
// not when it cannot.
void StartRecordingInto(FILE *file, const char *name)
{
    const PictureView view = GetPictureView();
    recording = Recording{};
    snprintf(recording.name, sizeof recording.name, "%s", name);
    recording.active = true;
    recording.file = file;
    recording.width = view.width;
    recording.height = view.height;
    const size_t pixels = (size_t)view.width * (size_t)view.height;
    recording.shown = (uint32_t *)malloc(pixels * sizeof(uint32_t));
    recording.indices = (uint8_t *)malloc(pixels);
    const char *failure = BeginGif();
    if (failure != nullptr)
    {
        AbandonRecording(failure);
        return;
    }
    recording.markStartNs = MonotonicNs();
    TraceLog(LOG_INFO, "SYSTEM: [%s] Recording started", recording.name);
}

// Claims the next numbered file and records into it.
void StartRecording(void)
{
    if (GetPictureView().pixels == nullptr)
    {
        return;
    }
    char name[sizeof recording.name];
    int number = -1;
    FILE *file = ClaimNumberedFile(RECORDING_FILES, name, sizeof name, &number);
    if (file == nullptr)
    {
        return; // the claim said why
    }
    StartRecordingInto(file, name);
}

// Codes what is left, sets the last delay to run until `nowNs`, and closes the file.
void FinishRecording(int64_t nowNs)
{
    if (!recording.hasFrame && !KeepFirstFrame(nowNs))
    {
        AbandonRecording(WriteFailure());
        return;
    }
    const int64_t lastStartCs = SlotCs(recording.frameSlot);
    const int64_t totalCs = std::max(lastStartCs + MIN_LAST_DELAY_CS,
                                     (nowNs - recording.startNs + CENTISECOND_NS / 2) / CENTISECOND_NS);
    if (!CodeRows(INT_MAX) || !PatchDelay(totalCs - lastStartCs))
    {
        AbandonRecording(WriteFailure());
        return;
    }
    int error = 0;
    const bool trailed = EGifCloseFile(recording.gif, &error) != GIF_ERROR; // writes the trailer, frees
    recording.gif = nullptr;
    const bool closed = fclose(recording.file) == 0;
    if (!closed && recording.writeErrno == 0)
    {
        recording.writeErrno = errno != 0 ? errno : EIO;
    }
    recording.file = nullptr;
    if (!trailed || !closed)
    {
        AbandonRecording(recording.writeErrno != 0 ? strerror(recording.writeErrno) : GifErrorString(error));
        return;
    }
    TraceLog(LOG_INFO, "SYSTEM: [%s] Recording finished: %d frames, %.2f s", recording.name, recording.frames,
             (double)totalCs / 100.0);
    FreeRecording();
    recording.finishedWhole = true;
}

} // namespace

// Starts or finishes a recording. Every write of a recording happens inside the calls below, with the
// signals a failed write raises held (held_signals.h), so a file-size limit fails the recording, not the
// game.
void ToggleRecording(int64_t nowNs)
{
    const HeldSignals held = HoldWriteSignals();
    if (recording.active)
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
    if (!recording.active)
    {
        return;
    }
    const HeldSignals held = HoldWriteSignals();
    bool written = true;
    bool kept = false;
    if (!recording.hasFrame)
    {
        written = KeepFirstFrame(nowNs);
        kept = true;
    }
    else if (SlotAt(nowNs) > recording.checkedSlot)
    {
        const int64_t slot = SlotAt(nowNs);
        recording.checkedSlot = slot;
        const PictureRect changed = TakeChangedRect();
        if (changed.w > 0)
        {
            written = CodeRows(INT_MAX) && PatchDelay(SlotCs(slot) - SlotCs(recording.frameSlot)) &&
                      KeepFrame(changed, slot);
            kept = true;
        }
    }
    if (written && !kept)
    {
        written = CodeRows((recording.rect.h + CODE_BANDS - 1) / CODE_BANDS);
    }
    if (!written)
    {
        AbandonRecording(WriteFailure());
    }
    ReleaseWriteSignals(&held);
}

// Records into the file at path, made or emptied.
bool StartRecordingAs(const char *path)
{
    if (recording.active || GetPictureView().pixels == nullptr || strlen(path) >= sizeof recording.name)
    {
        return false;
    }
    const HeldSignals held = HoldWriteSignals();
    FILE *file = fopen(path, "wb");
    if (file == nullptr)
    {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] Recording not started: %s", path, strerror(errno));
    }
    else
    {
        StartRecordingInto(file, path);
    }
    ReleaseWriteSignals(&held);
    return recording.active;
}

// Finishes the running recording at `nowNs`; true if its file was written whole.
bool FinishRecordingAt(int64_t nowNs)
{
    if (!recording.active)
    {
        return false;
    }
    recording.finishedWhole = false;
    StopRecording(nowNs);
    return recording.finishedWhole;
}

// Finishes a running recording.
void StopRecording(int64_t nowNs)
{
    if (recording.active)
    {
        const HeldSignals held = HoldWriteSignals();
        FinishRecording(nowNs);
        ReleaseWriteSignals(&held);
    }
}

// Whether a recording runs.
bool IsRecording(void)
{
    return recording.active;
}

// Lit during the first half of every second of a recording.
bool RecordingMarkLit(void)
{
    return recording.active && (MonotonicNs() - recording.markStartNs) / MARK_BLINK_NS % 2 == 0;
}
