#pragma once
#include <functional>

class QWidget;
namespace documents {
class Document;
}
namespace platform {
class ActionCollection;
class TextBox;
}

namespace app {

class ChildWindows;
struct ProgramState;

// What the wiring of a group of windows needs of the frame, and nothing more.
struct FrameParts {
    QWidget &frame; // the parent of messages and of helpers that live for the whole run
    documents::Document &document;
    platform::ActionCollection &actions;
    ChildWindows &windows;
    ProgramState &state;
    // The editor commands write into; nullptr while its window is closed or the document busy.
    std::function<platform::TextBox *()> editor;
};

} // namespace app
