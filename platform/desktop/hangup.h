// hangup.h: SIGHUP (a closed terminal, a logout) as a request to close the window, as SDL makes of SIGTERM
// and SIGINT, so a recording that runs is finished and the game ends as after Escape.

#ifndef KORVANDEL_HANGUP_H
#define KORVANDEL_HANGUP_H

// Catches SIGHUP from now on, unless something else already decided what it does (nohup ignores it).
void CatchHangup(void);

// Whether a SIGHUP came since CatchHangup.
bool HangupCaught(void);

// Gives SIGHUP back the action it had before CatchHangup.
void ReleaseHangup(void);

#endif // KORVANDEL_HANGUP_H
