// storage.h: the game's working folder in the page's local storage.
//
// The game's working folder on the web is emscripten's file system in memory. Before main runs, storage.js
// copies the files the page keeps into it; once per animation frame MirrorStoredFiles writes back every file
// the game wrote there that has changed since, and removes what the game removed, whatever calls the game
// used to change it.

#ifndef KORVANDEL_WEB_STORAGE_H
#define KORVANDEL_WEB_STORAGE_H

// Writes each kept file that changed since the last call to its local storage key. A storage that refuses
// the write warns on the console once per refusal in a row; the game goes on.
void MirrorStoredFiles(void);

#endif // KORVANDEL_WEB_STORAGE_H
