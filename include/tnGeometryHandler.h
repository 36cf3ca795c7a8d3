#pragma once
// Geometry handlers: the loaders through which segments read their geometry files.

class tnGeometryHandler {
public:
    // Sets up the loader list once: 1, or 0 when already done. Run by the start-up.
    static int Init();
};
