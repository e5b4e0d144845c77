// storage.cpp: the per-frame call into storage.js, which holds the mirroring itself.

#include "storage.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, MirrorStoredFilesInPage, (), {
    KorvandelStorage.mirror();
});
// clang-format on

// Hands the check to the page's side, where both the file system and the local storage are.
void MirrorStoredFiles(void)
{
    MirrorStoredFilesInPage();
}
