#pragma once
// What a motion's calls ask after each step that can place a figure. Such a call holds the deferral
// guard (tnDeferredDestruction) from its first line, so that a figure a failed placement destroys
// meanwhile, with the motions that go with it, is only marked; the call then stops and answers as a
// failure instead of acting on what is going.
#include "tnDeferredDestruction.h"
#include "tnHandle.h"
#include "tnMotion.h"

// Whether the figure the motion goes with is going: the motion goes with it.
inline bool MotionGoing(const tnMotion* motion)
{
    return tnDeferredDestruction::isGoing(motion->getFigureHandle().get());
}

// Taken on entry: the motion may also be deleted outright meanwhile (by a callback or a script).
class MotionWatch {
public:
    explicit MotionWatch(tnMotion* motion) : m_motion(motion) {}
    // The motion is there and the figure it goes with is neither gone nor going.
    bool standing() const
    {
        const tnMotion* motion = m_motion.get();
        return motion && !MotionGoing(motion);
    }

private:
    tnHandle<tnMotion> m_motion;
};
