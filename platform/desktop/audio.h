// audio.h: what the layer's tests read of audio.cpp: the device queue, and a hold on SDL's mixing thread.

#ifndef KORVANDEL_AUDIO_H
#define KORVANDEL_AUDIO_H

// The frames (of 4 bytes: 16-bit stereo) waiting in the device queue; 0 with no device open.
int QueuedAudioFrames(void);

// Stops (true) or lets go on (false) SDL's mixing thread taking audio from the queue, so a test can read
// the queue exactly as the layer left it. Holds nest; nothing happens with no device open. Every hold must
// be let go before CloseAudioDevice.
void HoldAudioMixing(bool hold);

#endif // KORVANDEL_AUDIO_H
