// os/play_folder.h: the folder the game plays in, on Windows.
//
// A Windows player starts the game by full path, from the Run box, from a shortcut with an empty "Start
// in", from Explorer: whatever the working folder was, the game plays in its own folder, where its music
// and hs.txt are. Where that folder cannot be written (Program Files, a folder only an administrator may
// change), it plays in the player's own folder for the game's data, %LOCALAPPDATA%\Korvandel vIvazod,
// where the score, screenshots and recordings go; an hs.txt beside the program is copied there the first
// time, and files the game only reads (the music) are still found beside the program. On Linux the
// launcher gives each player a folder, and the page has its storage: there is nothing to do.

#ifndef KORVANDEL_OS_PLAY_FOLDER_H
#define KORVANDEL_OS_PLAY_FOLDER_H

// Makes the working folder the one the game plays in, as above. The Windows game calls it before
// anything else (windows/play_folder_start.cpp, linked into the game's program only).
void EnterPlayFolder(void);

#endif // KORVANDEL_OS_PLAY_FOLDER_H
