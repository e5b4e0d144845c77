// replay.h: a finished game kept as its seed and the input of each of its frames, read back and checked.
//
// The game counts everything in frames and draws every random number from one generator, so a game is a
// pure function of the generator's seed, the ring slot it started after and the PlayerInput of each of its
// frames. A replay file holds exactly those, with what the game claims it reached (its frame count and final
// score) and a hash over all of it. Replaying the inputs through UpdateGame from that seed gives the same
// game, frame by frame; CheckReplay does that with the rules alone (no window, no sound) and says whether
// the claim holds. The format itself is written down in docs/replays.md.
//
// A game's frames are those after the click that started it, up to and including the frame whose hit test
// ended it; each is recorded as the frame read it, the press of the button included (a press while a game
// runs does nothing, but it is what the player gave).

#ifndef KORVANDEL_REPLAY_H
#define KORVANDEL_REPLAY_H

#include "gameplay.h"

#include <stddef.h>
#include <stdint.h>

static constexpr size_t REPLAY_MAX_BYTES = 1u << 20; // a replay file or upload is never larger
static constexpr size_t REPLAY_TICKET_MAX = 64;      // a board ticket: 1 to 64 of [A-Za-z0-9_-]
static constexpr uint16_t REPLAY_VERSION = 1;        // the format this build writes and reads
// A game is kept only up to an hour long: a check never runs longer than an hour of frames takes the rules.
static constexpr int32_t REPLAY_MAX_FRAMES = 240 * 60 * 60;
// The farthest a cursor can be from the window's corner on either axis in a replay: 1200 pixels beyond the
// window. The game is the same on every build for every heading a cursor this near can give
// (heading_math.h), and the rules' whole-pixel distances stay well within 32 bits. A game whose cursor went
// farther is played as ever but not kept; a file with a cursor farther away, or not a number, is garbled.
static constexpr float REPLAY_MAX_CURSOR = 2000.0f;

// The random generator a game was played with: a replay checks only on a build with the same one.
enum ReplayGenerator : uint8_t
{
    REPLAY_GENERATOR_LAYER = 1,  // the project's own layer (SplitMix64 behind GetRandomValue)
    REPLAY_GENERATOR_C_RAND = 2, // real raylib, on the C library's rand() and srand()
};

// What reading or checking a replay found; only REPLAY_OK is a replay that can be played.
enum ReplayStatus : int32_t
{
    REPLAY_OK = 0,
    REPLAY_TRUNCATED,        // shorter than its own header says
    REPLAY_TOO_LARGE,        // over REPLAY_MAX_BYTES
    REPLAY_NOT_A_REPLAY,     // does not start as a replay does
    REPLAY_WRONG_VERSION,    // a replay, of a format this build does not read
    REPLAY_HASH_MISMATCH,    // its hash does not match its bytes
    REPLAY_GARBLED,          // well-hashed, but a field or the inputs make no sense
    REPLAY_FOREIGN_GENERATOR // made with a random generator this build does not have
};

// One line a player (or the board's client) can read, without a line end.
const char *ReplayStatusText(ReplayStatus status);

// The random generator of this build: the layer's, or the C library's under real raylib.
ReplayGenerator BuildReplayGenerator(void);

// What a replay's header claims.
struct ReplayInfo
{
    uint16_t version;
    ReplayGenerator generator;
    uint32_t seed;                      // given to SetRandomSeed at the click that started the game
    int32_t startSlot;                  // the ring's nextSlot when the game started (-1 to MAX_HAZARDS - 1)
    int32_t frameCount;                 // frames the game lasted, one recorded input each
    float score;                        // the final score, to the bit
    uint32_t inputOffset;               // where the inputs start in the file
    uint32_t inputBytes;                // how many bytes they take
    char ticket[REPLAY_TICKET_MAX + 1]; // the board's ticket, "" when the game had none
};

// The header and the hash only (cheap): is this a well-formed replay, and what does it claim? Reads no
// byte outside bytes[0, size).
ReplayStatus ReadReplayInfo(const unsigned char *bytes, size_t size, ReplayInfo *info);

// Reads a replay's inputs one frame at a time.
struct ReplayReader
{
    const unsigned char *bytes; // the whole file
    size_t size;
    ReplayInfo info;
    size_t position;     // the next byte of the inputs
    size_t inputEnd;     // just past the last byte of the inputs
    int32_t framesRead;  // inputs handed out so far
    int32_t repeatsLeft; // frames still to come from a run of unchanged input
    PlayerInput last;    // the latest input, which the next is coded against
};

// Reads the header and readies the first input; REPLAY_OK or why not.
ReplayStatus OpenReplay(ReplayReader *reader, const unsigned char *bytes, size_t size);

// The next frame's input into *input: REPLAY_OK, or REPLAY_GARBLED where the inputs are broken or end
// before the frame count does. Never called past info.frameCount.
ReplayStatus NextReplayInput(ReplayReader *reader, PlayerInput *input);

// Puts the state where the game stood right after the click that started it, and seeds the generator:
// what a replay's first frame is played from. The high score is left as it is.
void StartReplayedGame(GameState *state, const ReplayInfo *info);

// Replays the rules alone (no window, no sound) from the file's seed and inputs.
struct ReplayCheck
{
    ReplayStatus status;
    ReplayInfo info;
    int32_t framesPlayed; // frames run until the game ended or the inputs ran out
    float score;          // the score the rules reached
    bool matches;         // status OK and the rules ended the game at info.frameCount with info.score exactly
};
ReplayCheck CheckReplay(const unsigned char *bytes, size_t size);

// Records the game in progress into a fixed buffer, ready to be written as a replay when it ends.
struct ReplayRecorder
{
    bool recording;  // a game is being recorded
    bool overflowed; // the game outgrew the buffer, or had a cursor no replay holds: it is not kept
    uint32_t seed;
    ReplayGenerator generator;
    int32_t startSlot;
    char ticket[REPLAY_TICKET_MAX + 1];
    int32_t frames;    // inputs recorded
    int32_t repeatRun; // unchanged inputs not yet written
    PlayerInput last;  // the input the next is coded against
    size_t size;       // bytes used in bytes[], the header included once finished
    unsigned char bytes[REPLAY_MAX_BYTES];
};

// Begins recording a game that starts from `seed` after ring slot `startSlot`; `ticket` may be null or "".
// A ticket that is not 1 to 64 of [A-Za-z0-9_-] is left out.
void BeginReplay(ReplayRecorder *recorder, uint32_t seed, ReplayGenerator generator, int32_t startSlot,
                 const char *ticket);

// Adds one frame's input, as UpdateGame was given it.
void RecordReplayFrame(ReplayRecorder *recorder, PlayerInput input);

// Ends the recording with the game's final frame count and score: the finished replay is bytes[0, size),
// and true; false (and nothing kept) where no game was being recorded or it did not fit.
bool FinishReplay(ReplayRecorder *recorder, int32_t frameCount, float score);

// The 64-bit FNV-1a hash of bytes[0, size), which a replay ends with.
uint64_t ReplayHash(const unsigned char *bytes, size_t size);

#endif // KORVANDEL_REPLAY_H
