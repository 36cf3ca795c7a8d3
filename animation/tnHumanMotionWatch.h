#pragma once
// What a human motion's calls ask on entry: besides what MotionWatch asks, that the motion has a
// human to drive. One made without a human answers every call as a failure.
#include "tnHumanMotion.h"
#include "tnMotionWatch.h"

class HumanMotionWatch {
public:
    explicit HumanMotionWatch(tnHumanMotion* motion)
        : m_watch(motion), m_hasHuman(motion->getHuman() != nullptr)
    {
    }
    bool standing() const { return m_hasHuman && m_watch.standing(); }

private:
    MotionWatch m_watch;
    bool m_hasHuman;
};
