#pragma once

namespace app {
struct FrameParts;
}

namespace app {

// The JavaScript and CSS editors' rows, shown by "JavaScript_Edit" and "CSS_Edit"; each reads
// its word lists when it is created.
void wireSideEditors(const FrameParts &parts);

} // namespace app
