// screenshot.h: saving the picture as a numbered PNG file.

#ifndef KORVANDEL_SCREENSHOT_H
#define KORVANDEL_SCREENSHOT_H

// Writes the picture to "screenshotNNN.png" in the working directory, NNN the smallest number whose file
// does not exist; never replaces a file. Returns NNN, or -1 (with a warning logged) if nothing was written.
int SaveScreenshot(void);

#endif // KORVANDEL_SCREENSHOT_H
