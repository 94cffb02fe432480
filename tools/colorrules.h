#pragma once
#include <QString>

// The colour picker's rules, apart from its window.
namespace tools {

// A channel value as the picker's labels show it: two upper-case hexadecimal digits.
QString channelHex(int value);
// The nearest multiple of 51 (the 216-colour web palette) for 0..255; 0 for anything else.
int RoundToWebSafe(int value);

} // namespace tools
