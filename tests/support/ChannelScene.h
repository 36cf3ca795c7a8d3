#pragma once
// Tests of channels, recording and playback: the motion tests' start-up with the channel factory,
// and helpers that read back what a channel or the scene holds.
#include <cstdio>
#include <string>

#include "gList.h"
#include "support/MotionScene.h"
#include "tnChannelClasses.h"

class ChannelTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        tnChannel::Init();
    }

    // What writeToFile writes.
    static std::string written(tnChannel* channel, int first, int last, int step, int indent = 0)
    {
        std::FILE* file = std::tmpfile();
        channel->writeToFile(file, first, last, step, indent);
        std::string text(static_cast<size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        size_t n = std::fread(text.data(), 1, text.size(), file);
        text.resize(n);
        std::fclose(file);
        return text;
    }

    // The names of the list's channels in order, blank separated.
    static std::string names(gList* list)
    {
        std::string out;
        for (tnChannel* channel : gList::snapshot<tnChannel>(list))
            out += (out.empty() ? "" : " ") + std::string(channel->getFullName());
        return out;
    }
};
