#pragma once

namespace app {
struct FrameParts;
}
namespace markup {
class Tool;
}

namespace app {

// A new palette tied to the frame: the editor it inserts into, the flags its check boxes drive
// and the commands of its window buttons.
markup::Tool *createTool(const FrameParts &parts);

} // namespace app
