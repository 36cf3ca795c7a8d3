#pragma once
// Motions: timed changes of figures, kept in motion groups and placed on the timeline.

class tnMotion {
public:
    // Deletes every motion group but the default one, then every motion of the default group; 1.
    static int destroyAll();
};
