#pragma once

namespace app {
struct FrameParts;
}

namespace app {

// The utility windows' rows (find and replace, colour, image viewer, About) and their ties to
// the frame: the editor they work on, the viewer's picture name and its drop onto the editor.
void wireToolWindows(const FrameParts &parts);

} // namespace app
