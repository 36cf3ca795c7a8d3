#pragma once
// sg: the display node (peer) of a scene object. The library draws nothing: the host derives its
// node classes from sg and draws in them; the statics keep the live nodes in step with the scene
// and convert between the library's axes and units and the host's.
#include <memory>

class gMatrix;
class gVector;
class sgFactory;
class tnObject;

class sg {
public:
    // The host's up axis: where the library's +Y goes (names are ours).
    enum Axes : int {
        AXIS_PX = 0,  // +X
        AXIS_NX = 1,  // -X
        AXIS_PY = 2,  // +Y, the library's own
        AXIS_NY = 3,  // -Y
        AXIS_PZ = 4,  // +Z
        AXIS_NZ = 5,  // -Z
    };

    // Flag bits of from() and to().
    enum convertFlags {
        CONVERT_AXES = 0x1,
        CONVERT_SCALE = 0x2,
    };

    // Flag bit 0 of a node: update enabled; the other bits belong to the host.
    enum nodeFlags {
        SG_UPDATE = 0x1,
    };

    // The library object that the node shows.
    virtual tnObject* getTR() = 0;
    // Leaves the registry.
    virtual ~sg();
    // Brings the display up to date; sg::Update adds up the results. The base versions of these
    // three warn and return 0.
    virtual int update();
    virtual int build();
    virtual int unBuild();

    int flags() const { return m_flags; }
    // Sets and returns the new flags.
    int flags(int value) { return m_flags = value; }
    // Null until named.
    char* name() const { return m_name.get(); }
    // Keeps a copy; a null text is ignored.
    void name(const char* text);
    int built() const { return m_built; }
    // Set by a host node once it has built (1) or taken down (0) its display.
    int built(int value) { return m_built = value; }

    // Makes every node the scene needs and builds those not built, then sg::Update(1).
    static void RebuildDB();
    // Updates the enabled nodes whose object changed (all non-glyph ones for a non-zero
    // override); the sum of their update() results.
    static int Update(int override);
    // Lists the registered nodes through info.
    static void Debug();

    // 1, or 0 with an error (the setting kept) for an axis outside Axes or a scale that is not
    // finite.
    static int setUpVector(Axes axis);
    static Axes getUpVector();
    static int setScaleFactor(float scale);
    static float getScaleFactor();
    // In place, from the library's frame into the host's (flags: convertFlags) and back. On every
    // display update: the caller guarantees finite values.
    static void from(gMatrix& matrix, int flags);
    static void from(gVector& vector, int flags);
    static void to(gMatrix& matrix, int flags);
    static void to(gVector& vector, int flags);

    // The factory that every displayable object asks for its node; null until the boot installs
    // one.
    static sgFactory* factory;
    // Defaults: AXIS_PY and 1.0 (host units per centimetre).
    static Axes _hostAxis;
    static float _hostScale;

protected:
    sg();
    // A copy is a node of its own: its own name copy and its own registry entry.
    sg(const sg& other);
    sg& operator=(const sg& other);

private:
    // One node of sg::Update's walk: updates it when it is enabled and its object asks for it.
    static void updateOne(sg* node, int override, int& sum, int& updated);

    std::unique_ptr<char[]> m_name;
    int m_timestamp;
    int m_flags;
    int m_built;
};
