// board_answer_fuzz.cpp: a board's answers as the game's board client reads them (a board is not
// trusted): any bytes as a JSON answer, an address, a name and a reason for the log, never a crash, and
// what comes out always what the client promises.

#include "board_answer.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const char *key : {"ticket", "seed", "start_within_seconds", "rank", "score", "error"})
    {
        std::string value;
        if (JsonMember(text, key, &value))
        {
            uint64_t number = 0;
            if (ParseWholeNumber(value, UINT32_MAX, &number) && number > UINT32_MAX)
                abort();
            IsBoardTicket(value);
        }
    }

    // What reaches the log is one line of at most its limit (and "..."), with no control character.
    const std::string logged = LogSafe(text, 40);
    if (logged.size() > 43)
        abort();
    for (unsigned char c : logged)
        if (c < 0x20 || c == 0x7F)
            abort();

    // A name in a query is letters, digits, -._~ and %XX only.
    for (unsigned char c : QueryEncode(text))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.' || c == '_' || c == '~' || c == '%'))
            abort();

    BoardAddress address;
    std::string why;
    if (ParseBoardAddress(text, &address, &why))
    {
        if (address.origin.rfind("http", 0) != 0 || (!address.path.empty() && address.path[0] != '/'))
            abort();
        if (!address.path.empty() && address.path.back() == '/')
            abort();
    }
    else if (why.empty())
    {
        abort();
    }
    return 0;
}
