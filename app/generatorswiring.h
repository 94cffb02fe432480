#pragma once

namespace app {
struct FrameParts;
}

namespace app {

// The Easy series window's row and its menu item "Rakuraku_Serease" (the palette's button runs
// the same action), and the CSV import behind "ReadCSV".
void wireGenerators(const FrameParts &parts);

} // namespace app
