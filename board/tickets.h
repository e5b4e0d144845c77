// tickets.h: the board's tickets and seeds, drawn from the operating system's random source.
//
// A ticket is 32 random bytes in URL-safe Base64 (43 characters): unguessable, so only the client that
// asked for it can send a game under it. The seed its game must use is random too, so no one can prepare a
// good game before the ticket exists.

#ifndef KORVANDEL_BOARD_TICKETS_H
#define KORVANDEL_BOARD_TICKETS_H

#include <cstdint>
#include <string>

// A new ticket and seed; false only if the system's random source failed.
bool DrawTicket(std::string *ticket, uint32_t *seed);

// True if `ticket` has a ticket's shape (1 to 64 of A-Z, a-z, 0-9, '-' and '_').
bool LooksLikeTicket(const std::string &ticket);

#endif // KORVANDEL_BOARD_TICKETS_H
