// tickets.cpp: getrandom(2), the kernel's CSPRNG, then Base64 without padding.

#include "tickets.h"

#include <sys/random.h>

#include <cerrno>

namespace
{

// Draws a ticket and its seed from one read of kernel randomness, and checks the shape of tickets
// that come back before they are looked up.
constexpr size_t TICKET_BYTES = 32;
constexpr size_t TICKET_MAX_CHARACTERS = 64;
constexpr char URL_SAFE_BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool FillRandom(unsigned char *bytes, size_t size)
{
    size_t filled = 0;
    while (filled < size)
    {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from what is filled.
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += (size_t)got;
    }
    return true;
}

} // namespace

bool DrawTicket(std::string *ticket, uint32_t *seed)
{
    // The last 4 bytes become the seed, so it shares none with the ticket.
    unsigned char bytes[TICKET_BYTES + 4];
    if (!FillRandom(bytes, sizeof bytes))
        return false;
    ticket->clear();
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < TICKET_BYTES; ++i)
    {
        // Bits already written out shift off the top; at most 12 are still needed.
        bits = (bits << 8) | bytes[i];
        held += 8;
        while (held >= 6)
        {
            held -= 6;
            ticket->push_back(URL_SAFE_BASE64[(bits >> held) & 63]);
        }
    }
    // 256 bits make 42 characters and leave 4 bits, padded with two zeros into the 43rd.
    if (held > 0)
        ticket->push_back(URL_SAFE_BASE64[(bits << (6 - held)) & 63]);
    *seed = (uint32_t)bytes[TICKET_BYTES] << 24 | (uint32_t)bytes[TICKET_BYTES + 1] << 16 |
            (uint32_t)bytes[TICKET_BYTES + 2] << 8 | bytes[TICKET_BYTES + 3];
    return true;
}

bool LooksLikeTicket(const std::string &ticket)
{
    if (ticket.empty() || ticket.size() > TICKET_MAX_CHARACTERS)
        return false;
    for (char c : ticket)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}
