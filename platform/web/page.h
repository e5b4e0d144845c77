// page.h: the page backend's state, one record with a piece for each part that keeps any, as the
// desktop's desktop.h is for the desktop. What the page's scripts keep is theirs (audio.js, pointer.js).

#ifndef KORVANDEL_PAGE_H
#define KORVANDEL_PAGE_H

#include <cstdint>

// The canvas as the window (window.cpp).
struct PageWindow
{
    double framesHandedOut; // game frames since the canvas was taken
};

// The picture put into the canvas (present.cpp).
struct PagePresent
{
    uint32_t *staging; // one rectangle's pixels at a time, as the canvas's bytes
};

// The page's audio context and its musics (audio.cpp).
struct PageAudio
{
    bool open;       // the audio context is open
    int nextMusicId; // the page's handle of the next music loaded, from 1
};

struct Page
{
    PageWindow window;
    PagePresent present;
    PageAudio audio;
};

// The one page backend (window.cpp).
extern Page page;

#endif // KORVANDEL_PAGE_H
