// names.h: the names players put on the board.
//
// A name is stored and shown as the player gave it, only brought to Unicode's composed form (NFC), so that
// the same name typed on two keyboards is the same name. It is never interpreted: pages escape it, SQL
// takes it as a parameter. What is refused is what a reader could not see or that would disturb the page:
// invalid UTF-8, control characters, invisible ones (format characters such as bidirectional overrides and
// zero-width joiners, other default-ignorable code points, separators other than the plain space),
// unassigned and private-use code points, and spaces at either end.

#ifndef KORVANDEL_BOARD_NAMES_H
#define KORVANDEL_BOARD_NAMES_H

#include <string>

static constexpr int NAME_MAX_CODE_POINTS = 24;

// The NFC form of `given` in `name`, or false with a one-line reason in `reason`.
bool CheckName(const std::string &given, std::string *name, std::string *reason);

#endif // KORVANDEL_BOARD_NAMES_H
