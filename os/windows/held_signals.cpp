// windows/held_signals.cpp: Windows raises no signal for a full disk or a closed pipe: nothing to hold.

#include "os/held_signals.h"

HeldSignals HoldWriteSignals(void)
{
    return HeldSignals{};
}

// Nothing was held.
void ReleaseWriteSignals(const HeldSignals *) {}
