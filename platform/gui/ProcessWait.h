#pragma once
// Waiting for another program on the interface thread while the message
// loop keeps running: windows repaint, timers fire and clicks arrive (a
// Stop button can kill the program meanwhile).

#include "platform/core/Process.h"

// Runs the application's loop until the program ends; answers true then.
// When the application is told to end meanwhile (WM_QUIT), the program is
// killed and reaped and the answer is false; the application stays
// terminated for the loop outside.
bool WaitForProcess(TProcess& Process);
