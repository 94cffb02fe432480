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
    // The closing tag goes in as an opening tag's '>' is typed.
    bool AutoCloseTags = false;
    // The tag name under the caret and its partner's are marked (shown with the highlighting).
    bool MarkPartnerTag = true;
};

} // namespace editor
