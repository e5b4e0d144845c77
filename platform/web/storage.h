// storage.h: the game's files in the page's local storage.
//
// The game keeps its high score in "hs.txt" in its working folder, which on the web is emscripten's file
// system in memory. Before main runs, storage.js copies the local storage key "hs.txt" into that file; once
// per animation frame MirrorStoredFiles writes the file back to the key when it has changed, whatever calls
// the game used to change it.

#ifndef KORVANDEL_WEB_STORAGE_H
#define KORVANDEL_WEB_STORAGE_H

// Writes each mirrored file that changed since the last call to its local storage key. A storage that
// refuses the write warns on the console once per refusal in a row; the game goes on.
void MirrorStoredFiles(void);

#endif // KORVANDEL_WEB_STORAGE_H
