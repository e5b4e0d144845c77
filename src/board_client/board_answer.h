// board_answer.h: what the client makes of a board's address and of its answers, apart from the network.
//
// A board is not trusted: its answers are read as flat JSON objects with every length checked, and any
// text of its that reaches the log is cut to one short line of printable characters.

#ifndef KORVANDEL_BOARD_ANSWER_H
#define KORVANDEL_BOARD_ANSWER_H

#include <stdint.h>
#include <string>

// A board's address taken apart: "https://example.org:8443/korvandel/" gives the origin
// "https://example.org:8443" and the path "/korvandel" that the API's paths follow.
struct BoardAddress
{
    std::string origin; // scheme, host and port, as the HTTP library takes them
    std::string path;   // "" or a path starting with '/' and not ending with one
};

// False (and *why set) for an address that is not http:// or https:// with a host.
bool ParseBoardAddress(const std::string &url, BoardAddress *address, std::string *why);

// The value of a flat JSON object's member `key`: a string (unescaped), or a number, true, false or null
// as written. False where the text is not such an object or has no such member.
bool JsonMember(const std::string &json, const char *key, std::string *value);

// A whole number written in plain digits within [0, max], or false.
bool ParseWholeNumber(const std::string &text, uint64_t max, uint64_t *value);

// True for a ticket as the board gives them: 1 to 64 of [A-Za-z0-9_-].
bool IsBoardTicket(const std::string &ticket);

// `text` percent-encoded for a URL's query (everything but letters, digits and -._~).
std::string QueryEncode(const std::string &text);

// A board's text made safe for one log line: control characters dropped, at most `limit` bytes (never
// cutting a UTF-8 character).
std::string LogSafe(const std::string &text, size_t limit = 240);

#endif // KORVANDEL_BOARD_ANSWER_H
