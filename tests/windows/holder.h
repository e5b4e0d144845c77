// holder.h: another program holding a file (tests/windows/hold_file.cpp), started and told to let go by a
// test. Apart from the test, since windows.h and the game's raylib.h both name CloseWindow.

#ifndef KORVANDEL_HOLDER_H
#define KORVANDEL_HOLDER_H

struct Holder;

// Starts hold_file.exe (beside the test program) on the file, sharing "read" or "none", and returns once
// it holds it.
Holder *Hold(const char *path, const char *sharing);

// Tells the holder to let go; with wait, returns once it has.
void LetGo(Holder *holder, bool wait);

// Waits for the holder to end (after LetGo) and forgets it.
void EndHolder(Holder *holder);

#endif // KORVANDEL_HOLDER_H
