// Waiting for a key with a time limit: the time base of every boot-flow time-out.
#pragma once

#include <cstdint>

// Polls every 10 ms tick for at most ticks + 1 steps. awaitedKey 0 takes any
// key; another value ends the wait early only on that key. Returns the key,
// RC_TIMEOUT when the time runs out (even if the last step brought a key,
// which then stays in pendingKey), or RC_NONE when a wait for any key saw the
// hide effect run.
int32_t WaitKey(int32_t ticks, int32_t awaitedKey);
