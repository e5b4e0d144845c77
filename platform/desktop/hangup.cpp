// hangup.cpp: a flag that SIGHUP's handler sets, read by the frame loop.

#include "hangup.h"

#include <csignal>

namespace
{

volatile sig_atomic_t hangupSeen = 0;
struct sigaction previousAction;
bool caught = false;

// Only notes the signal: the window closes on the frame loop's own thread.
void OnHangup(int)
{
    hangupSeen = 1;
}

} // namespace

// Installs the handler where SIGHUP still has its default action.
void CatchHangup(void)
{
    hangupSeen = 0;
    if (caught || sigaction(SIGHUP, nullptr, &previousAction) != 0 || previousAction.sa_handler != SIG_DFL)
    {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = OnHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    caught = sigaction(SIGHUP, &action, nullptr) == 0;
}

// Whether the handler ran.
bool HangupCaught(void)
{
    return hangupSeen != 0;
}

// Puts the default action back.
void ReleaseHangup(void)
{
    if (caught)
    {
        sigaction(SIGHUP, &previousAction, nullptr);
        caught = false;
    }
}
