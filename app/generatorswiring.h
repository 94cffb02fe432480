#pragma once

namespace app {
class Main;
}

namespace app {

// The Easy series window's row and its menu item "Rakuraku_Serease" (the palette's button runs
// the same action), and the CSV import behind "ReadCSV".
void wireGenerators(Main &frame);

} // namespace app
