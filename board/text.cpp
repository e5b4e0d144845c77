// text.cpp: escaping for JSON and HTML, and dates.

#include "text.h"

#include <cstdio>
#include <ctime>

// Escapes text one byte at a time and formats times; the functions share no state, and bytes of
// 0x80 and above pass through both escapers unchanged, so UTF-8 stays whole.
std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char)c;
        }
        else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&')
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out += (char)c;
    }
    return out + "\"";
}

std::string HtmlText(const std::string &text)
{
    std::string out;
    for (char c : text)
    {
        // Each input byte is replaced once, so the & of an entity just written is not escaped
        // again.
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UtcDate(int64_t ms)
{
    // Whole seconds only: 1999 ms gives second 1.
    const time_t seconds = (time_t)(ms / 1000);
    tm utc = {};
    gmtime_r(&seconds, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return date;
}
