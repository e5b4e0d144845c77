// board_answer.cpp: a board's address and answers read with every length checked.

#include "board_answer.h"

#include <string.h>

// Turns text from outside, a board's address or the body of its answer, into values the client can
// use, and turns the client's own text into forms fit for a URL or a log line. JsonMember walks an
// answer from its opening brace with one moving index, which SkipSpace and ReadString advance, and
// hands back a member's text. That text is still unchecked, so callers pass it on to
// ParseWholeNumber, IsBoardTicket or LogSafe. The functions share no state, and the parsers write
// their result only on success.
bool ParseBoardAddress(const std::string &url, BoardAddress *address, std::string *why)
{
    size_t schemeEnd = url.find("://");
    std::string scheme = schemeEnd == std::string::npos ? "" : url.substr(0, schemeEnd);
    for (char &c : scheme)
    {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (scheme != "http" && scheme != "https")
    {
        *why = "the board's address must start with http:// or https://";
        return false;
    }
    // schemeEnd is a real position here: without "://" the scheme stayed empty and was refused
    // above.
    size_t hostStart = schemeEnd + 3;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string host =
        url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (host.empty() || host.find_first_of("@ \t\r\n") != std::string::npos)
    {
        *why = "the board's address has no host (or one with a user name or spaces in it)";
        return false;
    }
    std::string path = hostEnd == std::string::npos ? "" : url.substr(hostEnd);
    if (path.find_first_of("?#") != std::string::npos)
    {
        *why = "the board's address cannot have a query or a fragment";
        return false;
    }
    // Callers append paths that start with '/', so "/korvandel/" becomes "/korvandel" and a lone
    // "/" becomes empty.
    while (!path.empty() && path.back() == '/')
    {
        path.pop_back();
    }
    address->origin = scheme + "://" + host;
    address->path = path;
    return true;
}

static void SkipSpace(const std::string &json, size_t *at)
{
    // strchr also finds the terminator of its own list, so a NUL byte in the text would pass as a
    // space without the last test.
    while (*at < json.size() && strchr(" \t\r\n", json[*at]) != nullptr && json[*at] != '\0')
    {
        ++*at;
    }
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// For example 0xE9 becomes the two bytes C3 A9. Three bytes are enough at the top, because
// ReadString passes at most four hex digits. Each half of a surrogate pair arrives alone and
// becomes its own replacement character.
static void AppendUtf8(std::string *out, uint32_t code)
{
    if (code < 0x80)
    {
        out->push_back(static_cast<char>(code));
    }
    else if (code < 0x800)
    {
        out->push_back(static_cast<char>(0xC0 | code >> 6));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        // A lone surrogate or anything larger is shown as the replacement character: only a log reads it.
        if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        out->push_back(static_cast<char>(0xE0 | code >> 12));
        out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// A JSON string starting at json[*at] == '"', unescaped into *out; *at moves past it.
static bool ReadString(const std::string &json, size_t *at, std::string *out)
{
    out->clear();
    ++*at;
    while (*at < json.size())
    {
        char c = json[(*at)++];
        if (c == '"')
            return true;
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '\\')
        {
            out->push_back(c);
            continue;
        }
        if (*at >= json.size())
            return false;
        char escaped = json[(*at)++];
        const char *from = "\"\\/bfnrt";
        const char *to = "\"\\/\b\f\n\r\t";
        // The two lists run in parallel: 'n' is at index 5 in the first, and index 5 of the second
        // is the line feed.
        const char *found = strchr(from, escaped);
        if (found != nullptr && escaped != '\0')
        {
            out->push_back(to[found - from]);
        }
        else if (escaped == 'u' && *at + 4 <= json.size())
        {
            uint32_t code = 0;
            for (int i = 0; i < 4; ++i)
            {
                int digit = HexDigit(json[(*at)++]);
                if (digit < 0)
                    return false;
                code = code << 4 | static_cast<uint32_t>(digit);
            }
            AppendUtf8(out, code);
        }
        else
        {
            return false;
        }
    }
    return false;
}

// Returns at the first member with the right name, so a duplicate further on is ignored and the
// text after it is never checked. On false, *value keeps what it held.
bool JsonMember(const std::string &json, const char *key, std::string *value)
{
    size_t at = 0;
    SkipSpace(json, &at);
    if (at >= json.size() || json[at] != '{')
        return false;
    ++at;
    std::string name;
    std::string text;
    while (true)
    {
        SkipSpace(json, &at);
        if (at >= json.size() || json[at] != '"' || !ReadString(json, &at, &name))
            return false;
        SkipSpace(json, &at);
        if (at >= json.size() || json[at] != ':')
            return false;
        ++at;
        SkipSpace(json, &at);
        if (at >= json.size())
            return false;
        if (json[at] == '"')
        {
            if (!ReadString(json, &at, &text))
                return false;
        }
        else
        {
            // A number or a word: nested objects and arrays are not what a board answers here.
            size_t end = json.find_first_of(",} \t\r\n", at);
            // Refuses a value that never ends, an empty one as in {"a":,}, and one with a bracket
            // or quote before its end: in {"a":[1,2]} the end is the comma, and '[' comes before
            // it.
            if (end == std::string::npos || end == at || json.find_first_of("{[\"", at) < end)
                return false;
            text = json.substr(at, end - at);
            at = end;
        }
        if (name == key)
        {
            *value = text;
            return true;
        }
        SkipSpace(json, &at);
        if (at < json.size() && json[at] == ',')
        {
            ++at;
            continue;
        }
        // A closing brace and malformed text end the search alike: the key was not found.
        return false;
    }
}

bool ParseWholeNumber(const std::string &text, uint64_t max, uint64_t *value)
{
    // Nineteen nines still fit in 64 bits, so the sum below cannot overflow before it is compared
    // with max. Leading zeros count towards the 19.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t number = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > max)
        return false;
    *value = number;
    return true;
}

// SendStart puts the ticket into a URL path unescaped, so '/', '?' and '%' must stay out.
// FetchTicket copies it with its terminator into a BoardTicket, so the limit of 64 matters there
// too.
bool IsBoardTicket(const std::string &ticket)
{
    if (ticket.empty() || ticket.size() > 64)
        return false;
    for (char c : ticket)
    {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::string QueryEncode(const std::string &text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte above 0x7F gives a shift result from 0 to 15 as the index into HEX;
    // the two bytes C3 A9 come out as %C3%A9.
    for (unsigned char c : text)
    {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     strchr("-._~", c) != nullptr;
        if (plain && c != '\0')
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

std::string LogSafe(const std::string &text, size_t limit)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (c < 0x20 || c == 0x7F)
            continue; // a line end or a terminal's escape from the board never reaches the log
        out.push_back(static_cast<char>(c));
    }
    if (out.size() > limit)
    {
        size_t cut = limit;
        // out[cut] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's lead byte: with limit 4, "abc" followed by C3 A9 is cut to
        // "abc".
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut; // never half a UTF-8 character
        out.resize(cut);
        out += "...";
    }
    return out;
}
