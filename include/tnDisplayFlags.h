#pragma once
// One-byte display flags of displayable things. The library gives meaning only to visibility
// (type 0: 1 shown, 0 hidden) and the display mode (type 4: 1 wireframe, 2 shaded, 3 transparent
// shaded, 4 transparent wireframe); the other types are stored for the host's display.

class tnDisplayFlags {
public:
    // The nine display types; only 0 and 4 are named by their meaning. Held in an int, so that any
    // int a host or script passes is a valid value to refuse.
    enum e_displayType : int {
        DISPLAY_VISIBLE = 0,
        DISPLAY_1 = 1,
        DISPLAY_2 = 2,
        DISPLAY_3 = 3,
        DISPLAY_MODE = 4,
        DISPLAY_5 = 5,
        DISPLAY_6 = 6,
        DISPLAY_7 = 7,
        DISPLAY_8 = 8
    };

    // Stores the low eight bits of value; a type outside 0 to 8 is ignored.
    virtual void set(e_displayType type, int value) = 0;
    // The flag of that type (0 to 255); 0 for a type outside 0 to 8.
    virtual int get(e_displayType type) const = 0;

protected:
    tnDisplayFlags() = default;
    tnDisplayFlags(const tnDisplayFlags&) = default;
    tnDisplayFlags& operator=(const tnDisplayFlags&) = default;
    virtual ~tnDisplayFlags() = default;
};

// The one implementation, embedded by value in its owners.
class tnDisplayFlagsImp : public tnDisplayFlags {
public:
    // Visible and shaded; every other flag 0.
    tnDisplayFlagsImp();
    tnDisplayFlagsImp(const tnDisplayFlagsImp&) = default;
    tnDisplayFlagsImp& operator=(const tnDisplayFlagsImp&) = default;
    ~tnDisplayFlagsImp() override = default;

    void set(e_displayType type, int value) override;
    int get(e_displayType type) const override;

    // Four further flags that the owner reads and writes itself (a segment's types 9 to 12).
    unsigned char own[4];

private:
    unsigned char* slot(int type);
    const unsigned char* slot(int type) const;

    // In declaration order the flags of types 0, 1, 4, 5, 8, 6, 7, 2 and 3.
    unsigned char m_visible;
    unsigned char m_type1;
    unsigned char m_mode;
    unsigned char m_type5;
    unsigned char m_type8;
    unsigned char m_type6;
    unsigned char m_type7;
    unsigned char m_type2;
    unsigned char m_type3;
};
