#pragma once
// The timeline: the motions placed in time and the frame they are played at. Made once by the
// start-up and kept in tn.
#include <vector>

class tnMotion;

class tnTimeline {
public:
    tnTimeline();
    ~tnTimeline();
    tnTimeline(const tnTimeline&) = delete;
    tnTimeline& operator=(const tnTimeline&) = delete;

    // Appends the motion, sets its timeline and keeps the motions sorted by start frame; 1.
    int add(tnMotion* motion);
    // Takes the motion off (it is not deleted); 1 when it was there.
    int remove(tnMotion* motion);
    const std::vector<tnMotion*>& motions() const { return m_motions; }

private:
    std::vector<tnMotion*> m_motions;  // not owned
};
