// screen_scale.h: how many device pixels a high-density screen gives each pixel of a plain one.
//
// Desktops say it each their own way: GNOME and KDE on X11 set the Xft.dpi resource (96 a plain screen,
// 192 at a scale of 2), a Wayland output has its scale, Windows a DPI per monitor (96 at 100%). The window
// opens at the largest whole multiple of the picture that the scale asks for and the screen holds
// (window_fit.h), so a scale of 1.5 keeps the picture at its own size: only whole multiples stay sharp.
// Each system asks its own way (display.h's ScreenWholeScale); a Wayland window stays in the compositor's
// logical pixels and gets buffers of the output's scale instead (wayland.h).

#ifndef KORVANDEL_SCREEN_SCALE_H
#define KORVANDEL_SCREEN_SCALE_H

constexpr float PLAIN_DPI = 96.0f;

// The whole scale a DPI asks for: 1 at 96 (and anything below 192, or unknown: 0 or less), 2 at 192.
int WholeScaleOfDpi(float dpi);

// The Xft.dpi value in an X resource database's text (the root window's RESOURCE_MANAGER), or 0 where it
// has none (or `resources` is NULL).
float XftDpiOf(const char *resources);

#endif // KORVANDEL_SCREEN_SCALE_H
