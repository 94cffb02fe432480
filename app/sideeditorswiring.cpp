/*
 * Adds two rows to the frame's window list, one for each side editor. Each row pairs a factory
 * with the action that shows its window, and once the form exists the list hands it to a shared
 * step that calls Load.
 */
#include "sideeditorswiring.h"

#include "app/childwindows.h"
#include "app/frameparts.h"
#include "platform/mdi.h"
#include "platform/names.h"
#include "side_editors/csseditor.h"
#include "side_editors/jseditor.h"

namespace app {

namespace names = platform::names;

void wireSideEditors(const FrameParts &parts)
{
    // Loaded inside its window, so that a message about a word list stands over the frame.
    const auto loadWordLists = [](QWidget *form) { static_cast<side_editors::SideEditor *>(form)->Load(); };
    ChildWindowSpec js;
    js.name = names::kJSEditer;
    js.create = [] { return new side_editors::JSEditer; };
    js.kind = platform::ChildKind::Dialog;
    js.showAction = names::kJavaScriptEdit;
    // The shared step casts without a check, so it may be set only on rows whose create returns a
    // class derived from SideEditor.
    js.created = loadWordLists;
    parts.windows.add(js);

    ChildWindowSpec css;
    css.name = names::kCSSEditer;
    css.create = [] { return new side_editors::CSSEditer; };
    css.kind = platform::ChildKind::Dialog;
    css.showAction = names::kCSSEdit;
    css.created = loadWordLists;
    parts.windows.add(css);
}

} // namespace app
