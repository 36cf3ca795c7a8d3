#pragma once
// The timeline: the motions placed in time and the frame they are played at. Made once by the
// start-up and kept in tn.

class tnTimeline {
public:
    tnTimeline();
};
