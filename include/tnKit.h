#pragma once
// The library's boot and host-facing services.

class tnKit {
public:
    // "<date> <time> (<user>@<machine>) <tag>\n" in a static buffer reused by every call.
    static char* getBuildInfo();
};
