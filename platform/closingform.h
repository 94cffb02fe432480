#pragma once

namespace platform {

// A child window that may still refuse when the frame or the user closes it.
class ClosingForm
{
public:
    virtual ~ClosingForm() = default;
    // False keeps the window (and a closing frame) open.
    virtual bool queryUnload() = 0;
};

} // namespace platform
