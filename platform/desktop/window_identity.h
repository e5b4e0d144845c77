// window_identity.h: what ties the window to the game's menu entry, so that docks and task bars show the
// entry's name and icon for it and group it under the entry: its class (X11) or app_id (Wayland), and its
// icon. The same for a game started by hand as for one started from the menu.

#ifndef KORVANDEL_WINDOW_IDENTITY_H
#define KORVANDEL_WINDOW_IDENTITY_H

struct SDL_Window;

// Names the windows SDL will make after the menu entry (its id, the game's KORVANDEL_APP_ID, which the
// entry's file is named after and states as its StartupWMClass); before SDL's video starts, which reads
// the name. A name the player's environment already gives SDL is kept.
void NameWindowsAfterMenuEntry(void);

// Gives the window the game's icon (X11's _NET_WM_ICON; SDL 2.26's Wayland driver has no icon request, and
// there the app_id leads the desktop to the entry's icon).
void SetGameIcon(SDL_Window *window);

#endif // KORVANDEL_WINDOW_IDENTITY_H
