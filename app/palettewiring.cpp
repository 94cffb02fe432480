/*
 * Creates a palette whose links read and write the program state in place, with no copy to keep in
 * step.
 */
#include "palettewiring.h"

#include "app/frameparts.h"
#include "app/programstate.h"
#include "markup/palettetable.h"
#include "markup/tool.h"
#include "platform/actions.h"

namespace app {

markup::Tool *createTool(const FrameParts &parts)
{
    markup::ToolLinks links;
    links.editor = parts.editor;
    // The callbacks hold this reference, so the state must outlive the tool.
    ProgramState &state = parts.state;
    links.addBrOnEnter = {[&state] { return state.AddBrOnEnter; }, [&state](bool on) { state.AddBrOnEnter = on; }};
    links.addNbspOnSpace = {[&state] { return state.AddNbspOnSpace; }, [&state](bool on) { state.AddNbspOnSpace = on; }};
    links.actions = &parts.actions;
    return new markup::Tool(std::move(links));
}

} // namespace app
