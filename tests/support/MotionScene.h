#pragma once
// Tests of motions, groups and the timeline: the start-up as the boot runs it for the animation
// subsystem, on top of the description-language tests' fixture.
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/TamselText.h"
#include "tnChannelSet.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnTimeline.h"

class MotionTest : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
    }

    // A complete figure of one segment, as text that names it expects.
    static tnFigureImp* figure(const char* name) { return Chain(name, 1).figure; }

    // The text without its empty data lines: the stand-in motion classes have no data arguments,
    // and an empty argument list reads as no value.
    static std::string withoutEmptyData(std::string text)
    {
        for (size_t at; (at = text.find("data = ();\n")) != std::string::npos;) {
            size_t line = text.rfind('\n', at);
            text.erase(line + 1, at + 11 - line - 1);
        }
        return text;
    }

    // The motion's block as the motion writer puts it.
    static std::string blockText(tnMotion* m)
    {
        std::vector<char> buffer(16384, '\0');
        sprintmotion(buffer.data(), m, 0, 0);
        return buffer.data();
    }

    // An initialised motion of the figure's type ("figure") over the span, in the group (the
    // default group for null).
    static tnMotion* motion(const char* name, long start, long duration,
                            tnMotionGroup* group = nullptr, tnFigure* figure = nullptr)
    {
        tnMotion* m = tnMotion::create(22, name, figure);
        m->setStartTime(start);
        m->setDuration(duration);
        if (group)
            m->setGroup(group);
        m->init();
        return m;
    }
};
