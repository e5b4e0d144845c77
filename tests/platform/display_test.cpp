// display_test.cpp: what a player who sees no log is told when the window cannot open.

#include "display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

struct NoWindowCase
{
    WindowFailure failure;
    const char *said; // what failed, in a player's words
};

// Each failure says what failed and what to do, never SDL's wording: on Windows that ends with the error
// the system noted last, which belongs to some other call ("Environment variable not found").
TEST(DisplayTest, NoWindowIsExplainedInAPlayersWords)
{
    const NoWindowCase cases[] = {
        {WINDOW_NO_DISPLAY, "no display could be reached."},
        {WINDOW_REFUSED,
         "the system did not make it.\n\nClose a few other programs, or restart the computer"},
        {WINDOW_NO_PICTURE,
         "its picture cannot be shown in the window the system made.\n\nUpdating the graphics"},
    };
    for (const NoWindowCase &c : cases)
    {
        SDL_SetError("Couldn't create window: Environment variable not found");
        char text[1024];
        DescribeNoWindow("Korvandel vIvazod", c.failure, text, sizeof text);
        const std::string shown = text;
        EXPECT_EQ(shown.rfind("Korvandel vIvazod could not open its window: ", 0), 0u) << shown;
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        EXPECT_NE(shown.find("> log.txt"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Environment variable"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("SDL"), std::string::npos) << shown;
    }
}

// Where no display was reached, the box gives the advice the log gave, without the log's "DISPLAY: ".
TEST(DisplayTest, NoDisplayGivesTheLogsAdvice)
{
    WarnNoDisplay();
    char text[1024];
    DescribeNoWindow("Korvandel vIvazod", WINDOW_NO_DISPLAY, text, sizeof text);
    const std::string shown = text;
    EXPECT_EQ(shown.find("DISPLAY:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("reached.\n\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(".\n\n."), std::string::npos) << shown;
}
