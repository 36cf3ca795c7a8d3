#pragma once
// Tests of human motions: the test human with its behaviour constraints, the motion start-up and a
// timeline; motions made through the factory and driven by hand, frame by frame.
#include <string>

#include "support/TestHuman.h"
#include "tnChannelSet.h"
#include "tnHumanMotion.h"
#include "tnMotion.h"
#include "tnTimeline.h"

class HumanMotionTest : public MadeHumanTest {
protected:
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
    }

    // The factory's motion of that class for the test human.
    template <class M>
    M* make(int code, const char* name = "m")
    {
        return dynamic_cast<M*>(tnMotion::create(code, name, figure));
    }

    // Start, every frame of the span, end, as the timeline would run them.
    static void run(tnMotion* m)
    {
        m->preaction();
        for (long t = m->getStartTime(); t <= m->getStartTime() + m->getDuration(); ++t)
            m->apply(t);
        m->postaction();
    }

    // The motion's "data" values written and read into a fresh motion of the same code.
    template <class M>
    M* roundTrip(M* m)
    {
        const std::string text = m->serialize();
        M* back = make<M>(m->getMotionType(), "back");
        back->parse(text.c_str());
        return back;
    }
};
