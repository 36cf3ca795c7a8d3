#pragma once
// Tests of bound channel sets and channel-set motions: takes built in code, so that each frame's
// value tells which frame and fraction was played.
#include <vector>

#include "gList.h"
#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "tnBoundChannelSet.h"
#include "tnChannelSet.h"

class ChannelTakeTest : public ChannelTest {
protected:
    // The value of joint j<i> at frame k of a take: frame and fraction can be read off an angle.
    static float jointValue(int i, long k) { return static_cast<float>(i * 10 * k); }

    // A set of size frames at fps holding, for the prototype, a figure channel (x translation k at
    // frame k) and channels of joints j1..j<joints>; with seconds, a realtime channel whose frame k
    // is at k * seconds.
    static tnChannelSet* take(const char* name, const char* prototype, int size, int fps, int joints,
                              float seconds = 0)
    {
        auto* set = new tnChannelSet(name);
        set->setSize(size);
        set->setFPS(fps);
        std::vector<tnChannel*> channels;
        auto* figure = new tnFigureChannel(nullptr, 0, size, prototype);
        for (long k = 0; k <= size; k++) {
            tnFigureChannel::Data value{gMatrix(), nullptr};
            value.location.m[3][0] = static_cast<float>(k);
            figure->put(k, &value);
        }
        channels.push_back(label(figure, prototype, prototype));
        for (int i = 1; i <= joints; i++) {
            const std::string joint = "j" + std::to_string(i);
            auto* channel = new tnJointChannel(nullptr, 0, size, joint.c_str());
            for (long k = 0; k <= size; k++) {
                tnJointChannel::Data value{{jointValue(i, k)}};
                channel->put(k, &value);
            }
            channels.push_back(label(channel, prototype, joint.c_str()));
        }
        if (seconds > 0) {
            auto* realtime = new tnRealtimeChannel(0, size);
            for (long k = 0; k <= size; k++) {
                float t = static_cast<float>(k) * seconds;
                realtime->put(k, &t);
            }
            channels.push_back(realtime);
        }
        for (auto at = channels.rbegin(); at != channels.rend(); ++at)
            set->addChannel(*at);
        return set;
    }

    static tnChannel* label(tnChannel* channel, const char* prototype, const char* object)
    {
        channel->setPrototype(prototype);
        channel->setObjectName(object);
        return channel;
    }

    static float angle(tnJoint* joint)
    {
        float values[6] = {};
        joint->getAngles(values, 0);
        return values[0];
    }

    static float xOf(tnFigure* figure)
    {
        gMatrix m;
        figure->getLocation(m);
        return m.m[3][0];
    }

    static gList* listOf(std::vector<void*> items)
    {
        gList* list = nullptr;
        for (void* item : items)
            appendcirclist(&list, item);
        return list;
    }
};
