#pragma once

namespace app {
class Main;
}

namespace app {

// Every command of the frame as an action of its collection, then the menu bar and the
// toolbar that show them.
void buildActions(Main *frame);
void buildMenuBar(Main *frame);
void buildToolbar(Main *frame);

} // namespace app
