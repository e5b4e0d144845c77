// show_watch.h: a window that the window manager never shows does not hang start-up silently.
#pragma once

// Watches the making of the window from another thread: SDL waits inside Xlib (or for a Wayland
// compositor's first configure) until the window manager shows it, and a hung or broken one never does.
// After SHOW_WARNING_S without EndShowWatch, logs a LOG_WARNING saying so; after SHOW_GIVE_UP_S, a
// LOG_WARNING and the fatal line, which ends the process with status 1. Nothing happens while SDL answers.
void BeginShowWatch(void);

// The window is made and shown: the watch ends.
void EndShowWatch(void);
