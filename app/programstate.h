#pragma once
#include "editor/editoroptions.h"

#include <QString>
#include <optional>

namespace app {

// The program-wide values, owned by the frame for the whole run. The document's own file
// state lives with the document.
struct ProgramState : editor::EditorOptions {
    bool BeepOnAutosave = false;
    bool WarnOnExit = false;
    QString ViewerImageName;
    qint16 AutosaveTicks = 0;
    // The editor colours the options put into effect (Windows RGB); none: the editor's own.
    std::optional<quint32> EditorBackColor;
    std::optional<quint32> EditorTextColor;
    // The markup in colour and the partner tag marked (on unless the options turn it off).
    bool Highlighting = true;
};

} // namespace app
