// x11_visual.h: the X visual the window is made with, where the screen's default one cannot show the
// picture through SDL's window surface.
#pragma once

// Where SDL's video is its X11 driver and the screen's default visual is deeper than 24 bits (a 30-bit
// deep-colour screen: SDL knows no pixel format for it), asks SDL to make the window with a 24-bit
// TrueColor visual, else a 32-bit one, and logs a LOG_INFO line naming it. Nothing elsewhere. Call after
// SDL's video has started and before the window is made.
void ChooseWindowVisual(void);
