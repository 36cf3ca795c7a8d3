#pragma once
// The library's boot and host-facing services.

class tnObject;

class tnKit {
public:
    // "<date> <time> (<user>@<machine>) <tag>\n" in a static buffer reused by every call.
    static char* getBuildInfo();
    // The nine condition subjects that the host observes, 0 to 8: figure, segment and site, each
    // as number, create and delete. Null for any other index.
    static tnObject* getConditionSubject(int which);
};
