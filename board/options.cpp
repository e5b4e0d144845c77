// options.cpp: the command line, each option with its value as the next argument.

#include "options.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Turns argv into BoardOptions in one pass, taking an option and its value at a time. ParseOptions
// writes straight into the caller's struct, so options left out keep the values already there, a
// repeated one takes its last value, and a failure can leave earlier ones changed. Numbers pass
// through Number, which checks their range before they are stored.
const char *const USAGE = R"(usage: korvandel-board [options]
Serves Korvandel vIvazod's world board: tickets, games checked by replaying them, and the board itself.
  --listen HOST:PORT     where to listen (default 127.0.0.1:8080)
  --database WHERE       a SQLite file (default board.sqlite in the working folder) or postgresql://...
  --page DIR             also serve the game's page from DIR at /; the board's own page is then /board
  --threads N            connections served at once (default 32)
  --ticket-rate N        tickets a minute one address may ask for (default 30; 0: no limit)
  --game-rate N          games a minute one address may send (default 12; 0: no limit)
)";

bool Number(const char *text, double min, double max, double *value)
{
    char *end = nullptr;
    *value = std::strtod(text, &end);
    // Empty text leaves end at its start, trailing characters as in 8080x stop the parse early,
    // and NaN fails both comparisons, so all three are refused.
    return end != text && *end == '\0' && *value >= min && *value <= max;
}

} // namespace

bool ParseOptions(int argc, char **argv, BoardOptions *options, std::string *error, bool *help)
{
    *help = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            *help = true;
            *error = USAGE;
            return false;
        }
        // Tested before the name is looked at, so an unknown last argument is reported here too.
        if (i + 1 >= argc)
        {
            *error = std::string("korvandel-board: ") + option + " is not an option with a value\n" + USAGE;
            return false;
        }
        const char *value = argv[++i];
        double number = 0;
        if (option == "--listen")
        {
            // The last colon splits host from port, since an IPv6 host has colons of its own:
            // [::1]:8080 gives port 8080 and, once the brackets are dropped below, host ::1.
            const char *colon = std::strrchr(value, ':');
            if (!colon || colon == value || !Number(colon + 1, 0, 65535, &number))
            {
                *error = "korvandel-board: --listen takes HOST:PORT, such as 127.0.0.1:8080\n";
                return false;
            }
            options->host.assign(value, (size_t)(colon - value));
            if (options->host.size() > 2 && options->host.front() == '[' && options->host.back() == ']')
                options->host = options->host.substr(1, options->host.size() - 2);
            options->port = (int)number;
        }
        else if (option == "--database")
            options->database = value;
        else if (option == "--page")
            options->page = value;
        else if (option == "--threads" && Number(value, 1, 1024, &number))
            options->threads = (int)number;
        else if (option == "--ticket-rate" && Number(value, 0, 1e9, &number))
            options->ticketsPerMinute = number;
        else if (option == "--game-rate" && Number(value, 0, 1e9, &number))
            options->gamesPerMinute = number;
        else
        {
            *error = "korvandel-board: " + option + " " + value + " is not understood\n" + USAGE;
            // A known option with a number out of range also ends here, because its branch needs
            // Number to succeed: --threads 0 is not understood.
            return false;
        }
    }
    return true;
}
