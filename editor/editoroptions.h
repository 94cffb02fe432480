#pragma once

namespace editor {

// The switches the editor's keyboard handling reads; the frame owns them and sets them from
// the options and the palette.
struct EditorOptions {
    bool KeyBEnabled = false;
    bool KeyIEnabled = false;
    bool KeyUEnabled = false;
    bool KeyPEnabled = false;
    bool KeyAEnabled = false;
    bool KeyTEnabled = false;
    bool AddBrOnEnter = false;
    bool AddNbspOnSpace = false;
};

} // namespace editor
