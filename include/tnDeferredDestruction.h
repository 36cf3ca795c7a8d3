#pragma once
// tnDeferredDestruction: a guard that the library's compound calls (human controls, poses,
// behaviours, motions, the timeline, channel stuffing) hold while they run. A figure that a failed
// placement destroys under a guard is only marked as going; it goes when the outermost guard is
// released, so that nothing the running calls still hold is freed under them. Without a guard it
// goes at once.
class tnFigure;

class tnDeferredDestruction {
public:
    tnDeferredDestruction();
    ~tnDeferredDestruction();
    tnDeferredDestruction(const tnDeferredDestruction&) = delete;
    tnDeferredDestruction& operator=(const tnDeferredDestruction&) = delete;

    // Destroys the figure now, or marks it as going while a guard is held.
    static void destroyFigure(tnFigure* figure);
    // Whether the figure is marked to go when the outermost guard is released: callers stop
    // working on it as they would on a figure that went.
    static bool isGoing(const tnFigure* figure);
    // Null for a figure that went or is going: what a caller may still work on.
    static tnFigure* standing(tnFigure* figure);
    // Whether any figure is marked as going.
    static bool anyGoing();
};
