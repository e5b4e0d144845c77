// fuzz_folder.h: a folder of the fuzz run's own, where a target puts each input as the file the game reads.
//
// The game reads hs.txt and goodmusic.mp3 from the folder it runs in, so a target writes the input there
// under that name and calls the game's own functions. The folder is made under TMPDIR, else in memory where
// the system has a shared-memory file system (a save flushes its file to disk, and a fuzzer saves thousands
// of times a second), and removed at exit when empty.

#ifndef KORVANDEL_FUZZ_FOLDER_H
#define KORVANDEL_FUZZ_FOLDER_H

#include <cstddef>
#include <cstdint>

// Makes the folder at the first call, then enters it; LeaveFuzzFolder goes back to where the run started,
// so libFuzzer's own relative paths (corpus, artifacts) keep their meaning.
void EnterFuzzFolder(void);
void LeaveFuzzFolder(void);

// Writes bytes as the whole of the file `name` in the current folder; ends the run where it cannot, since
// the target would then test nothing.
void WriteFuzzFile(const char *name, const uint8_t *data, size_t size);

// Removes the file `name`, then ends the run with a message if anything else is left in the folder: the
// game's own code promised to leave nothing behind.
void ClearFuzzFolder(const char *name);

#endif // KORVANDEL_FUZZ_FOLDER_H
