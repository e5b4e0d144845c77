// replay_fuzz.cpp: a replay file holding anything at all (a download, an upload to the board, a damaged
// disk), through the reader and the check.
//
// Each input is tried twice: as it is, and with its last 8 bytes replaced by the right hash, so the fuzzer
// reaches past the hash into the header's fields and the inputs. Beyond crashes and hangs it checks that
// the check agrees with the header's reading, and that a check that matches played every frame it claims.

#include "replay.h"

#include <cstdlib>
#include <cstring>

static unsigned char rehashed[REPLAY_MAX_BYTES];

static void Check(const unsigned char *bytes, size_t size)
{
    ReplayInfo info;
    ReplayStatus header = ReadReplayInfo(bytes, size, &info);
    ReplayCheck check = CheckReplay(bytes, size);
    if (header != REPLAY_OK && check.status != header)
    {
        abort(); // the check refused it for another reason than its header
    }
    if (check.matches && (check.status != REPLAY_OK || check.framesPlayed != info.frameCount))
    {
        abort();
    }
    if (ReplayStatusText(check.status)[0] == '\0')
    {
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    Check(data, size);
    if (size >= 8 && size <= sizeof rehashed)
    {
        memcpy(rehashed, data, size);
        uint64_t hash = ReplayHash(rehashed, size - 8);
        for (int i = 0; i < 8; i++)
        {
            rehashed[size - 8 + i] = static_cast<unsigned char>(hash >> (8 * i));
        }
        Check(rehashed, size);
    }
    return 0;
}
