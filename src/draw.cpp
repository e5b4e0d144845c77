// draw.cpp: the picture is only filled circles and text, drawn back to front each frame.

#include "draw.h"
#include "gameplay.h"

#include <stdio.h>

static constexpr Color BACKGROUND_COLOR = {0, 240, 0, 255}; // a plain bright green
static constexpr int TEXT_SIZE = 20;
static constexpr int TEXT_MARGIN = 10; // the score and high score sit this far from the window's top corners
static const char START_PROMPT[] = "Click to start the game";

// Draws every hazard in flight, in ring order.
static void DrawHazards(const GameState *state)
{
    for (const Hazard &hazard : state->hazards)
    {
        if (hazard.active != 0)
        {
            DrawCircle(static_cast<int>(hazard.x), static_cast<int>(hazard.y), hazard.radius, RED);
        }
    }
}

// Draws the high score right-aligned in the top-right corner and the start prompt below the centre line.
static void DrawWaitingTexts(const GameState *state)
{
    char text[32]; // "High Score: " and any 32-bit integer
    snprintf(text, sizeof text, "High Score: %d", state->highScore);
    int width = MeasureText(text, TEXT_SIZE);
    DrawText(text, GetScreenWidth() - width - TEXT_MARGIN, TEXT_MARGIN, TEXT_SIZE, DARKGRAY);

    // The prompt's top edge, not its middle, sits on the window's horizontal centre line.
    int promptWidth = MeasureText(START_PROMPT, TEXT_SIZE);
    DrawText(START_PROMPT, GetScreenWidth() / 2 - promptWidth / 2, GetScreenHeight() / 2, TEXT_SIZE,
             DARKGRAY);
}

void DrawFrame(const GameState *state)
{
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);
    DrawHazards(state);

    // The player is drawn over any hazard, in both play states.
    DrawCircle(static_cast<int>(state->player.position.x), static_cast<int>(state->player.position.y),
               state->player.radius, DARKBLUE);

    char scoreText[16];
    snprintf(scoreText, sizeof scoreText, "%d", static_cast<int>(WholeScore(state->score)));
    DrawText(scoreText, TEXT_MARGIN, TEXT_MARGIN, TEXT_SIZE, DARKGRAY);

    if (state->playState == Waiting)
    {
        DrawWaitingTexts(state);
    }
    EndDrawing();
}
