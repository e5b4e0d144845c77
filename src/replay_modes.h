// replay_modes.h: the program's ways of using a replay file, chosen on its command line.

#ifndef KORVANDEL_REPLAY_MODES_H
#define KORVANDEL_REPLAY_MODES_H

// Exit statuses of a check.
static constexpr int VERIFY_MATCHES = 0;
static constexpr int VERIFY_DIFFERS = 1;
static constexpr int VERIFY_NOT_A_REPLAY = 2;

// Replays the rules alone on the file (no window, no sound), prints the score they reach in one line, and
// returns VERIFY_MATCHES, VERIFY_DIFFERS or VERIFY_NOT_A_REPLAY (with the reason in that line).
int VerifyReplayFile(const char *path);

// Shows the replay in the window at the game's pace, with the music, until Escape or the close button; a
// click does nothing and hs.txt is never written. 2 where the file is no replay this build can play.
int ShowReplay(const char *path);

// Writes the replay as an animated GIF without a window, as fast as it can be drawn. 0 once written, 1 if
// it could not be, 2 where the file is no replay this build can play.
int RenderReplayGif(const char *path, const char *gifPath);

#endif // KORVANDEL_REPLAY_MODES_H
