#pragma once
// tnChannelSetMotion: plays a bound channel set on the timeline, stuffing the recorded take into
// the bound figures frame by frame, forwards or backwards, converting the timeline's 30 frames per
// second to the take's own rate or to its recorded times.
#include <vector>

#include "tnFigure.h"
#include "tnHandle.h"
#include "tnMotion.h"

class MotionWatch;
class tnBoundChannelSet;
class tnChannelSet;

class tnChannelSetMotion : public tnMotion {
public:
    enum Code : int { CODE = 29 };
    enum Direction : int { FORWARD = 0, REVERSE = 1 };

    tnChannelSetMotion(const char* name, tnBoundChannelSet* set);
    static tnChannelSetMotion* create(const char* name, tnBoundChannelSet* set);

    tnBoundChannelSet* getBoundChannelSet() const { return m_bound; }
    int getDirection() const { return m_direction; }
    static tnTypeTable* getDirectionsTable();
    // Sets the direction; init's result.
    int setParams(int direction);

    int init() override;
    int preaction() override;
    int apply(long frame) override;
    int postaction() override { return 1; }
    // The take the bound set plays (the first time in a file, tnTakeWriting), then the bound set's
    // block, ahead of the motion block.
    int presprint(char** cursor) override;
    // The bound set's name and the direction's name.
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;

    // A bound set that goes leaves the motions playing it without set.
    static void forget(tnBoundChannelSet* set);

private:
    const char* directionName() const;
    // The motion is there and no figure it goes with is going.
    bool standing(const MotionWatch& watch) const;

    tnBoundChannelSet* m_bound;  // forgotten when the bound set goes (forget)
    int m_direction = FORWARD;
    // The figures observed so far (the motion goes with each); a later figure at a gone one's
    // address is observed anew.
    std::vector<tnHandle<tnFigure>> m_observed;
};

// While one stands (the writing of one file), each take goes into the text once, ahead of the first
// motion that plays it: read back, a second copy would make the take's channels anew under the
// bound sets read before it. Outside any, every motion's text carries its take.
class tnTakeWriting {
public:
    tnTakeWriting();
    ~tnTakeWriting();
    tnTakeWriting(const tnTakeWriting&) = delete;
    tnTakeWriting& operator=(const tnTakeWriting&) = delete;

    // Whether the take goes into the text now; it counts as written from then on. A writer that
    // puts a take into the file by other means asks too.
    static bool firstCopy(const tnChannelSet* set);
};
