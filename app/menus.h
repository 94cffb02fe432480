#pragma once

class Main;

namespace app {

// The frame's menu bar, toolbar and status bar, built from their tables and wired to the frame.
void buildMenuBar(Main *frame);
void buildToolbar(Main *frame);
void buildStatusBar(Main *frame);

} // namespace app
