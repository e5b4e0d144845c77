// desktop_seam.h: what the layer's tests read of the desktop backend, from its one record (desktop.h) and
// the tests' build of the layer (test_seam.h), never through anything the game's library has.

#ifndef KORVANDEL_DESKTOP_SEAM_H
#define KORVANDEL_DESKTOP_SEAM_H

#include "music_decoder.h"
#include "test_seam.h"

#include "raylib.h"

#include <SDL.h>

// The window InitWindow opened, or NULL.
SDL_Window *OpenedWindow(void);

// The frames (of 4 bytes: 16-bit stereo) waiting in the audio device's queue; 0 with no device open.
int QueuedAudioFrames(void);

// Stops (true) or lets go on (false) SDL's mixing thread taking audio from the queue, so a test can read
// the queue exactly as the layer left it. Holds nest; nothing happens with no device open. Every hold must
// be let go before CloseAudioDevice.
void HoldAudioMixing(bool hold);

// Drops what waits in the device queue, as if the output had played it all at once.
void EmptyAudioQueue(void);

// The decoder of a loaded music (NULL for an empty stream).
const MusicDecoder *DecoderOf(Music music);

// Has EndDrawing call `hook` each time the frame's wait begins (nullptr: nothing), so a test can make an
// event arrive exactly while a frame waits.
void SetFrameWaitHook(void (*hook)(void));

#endif // KORVANDEL_DESKTOP_SEAM_H
