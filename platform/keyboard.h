#pragma once

namespace platform {

// Whether Num Lock is on. Known from the X server; elsewhere it follows the Num Lock key
// presses the program has seen.
bool numLockOn();
void noteNumLockPressed();

} // namespace platform
