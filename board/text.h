// text.h: the few text forms the board writes: JSON strings, HTML text and UTC dates.

#ifndef KORVANDEL_BOARD_TEXT_H
#define KORVANDEL_BOARD_TEXT_H

#include <cstdint>
#include <string>

// `text` as a JSON string literal, quotes included; every control character and '<' escaped.
std::string JsonString(const std::string &text);

// `text` safe between HTML tags and inside quoted attributes.
std::string HtmlText(const std::string &text);

// Milliseconds since the Unix epoch as "2027-01-04T05:00:00Z".
std::string UtcDate(int64_t ms);

#endif // KORVANDEL_BOARD_TEXT_H
