// gif_render.cpp: the game's frames into an animated GIF with no window, on the game's own clock.
//
// The recording samples the picture by the time each frame is shown; here that time is the frame's place in
// the game (frame / fps), not the wall clock, so the GIF plays at the game's pace however fast it is drawn.

#include "gif_render.h"

#include "core.h"
#include "recording.h"

#include "raylib.h"

static constexpr int64_t NS_PER_SECOND = 1000000000;

// The game's time of frame `frame`.
static int64_t FrameNs(int64_t frame, int fps)
{
    return frame * NS_PER_SECOND / (fps > 0 ? fps : 1);
}

bool BeginGifRender(const char *path, int width, int height)
{
    if (!InitUnshownWindow(width, height))
    {
        TraceLog(LOG_WARNING, "SYSTEM: [%s] No picture to render into", path);
        return false;
    }
    if (!StartRecordingAs(path))
    {
        CloseWindow();
        return false;
    }
    return true;
}

void RenderGifFrame(int64_t frame, int fps)
{
    RecordPresentedFrame(FrameNs(frame, fps));
}

bool EndGifRender(int64_t frames, int fps)
{
    bool written = FinishRecordingAt(FrameNs(frames, fps));
    CloseWindow();
    return written;
}
