#pragma once
// Named one-bit debug switches, all off at load.

struct Dstruct {
    unsigned int word[7];
};

extern Dstruct dstruct;
// Nesting depth of the recursive update walks, printed by doindent.
extern int indentlevel;

// One switch: its word and bit in dstruct.
struct DebugSwitch {
    int word;
    unsigned int bit;
};

inline bool debugOn(DebugSwitch s) { return (dstruct.word[s.word] & s.bit) != 0; }

namespace dbg {
inline constexpr DebugSwitch cmd{0, 0x1};
inline constexpr DebugSwitch msg{0, 0x2};
inline constexpr DebugSwitch pup{0, 0x4};
inline constexpr DebugSwitch draw{0, 0x8};
inline constexpr DebugSwitch mouse{0, 0x10};
inline constexpr DebugSwitch matstack{0, 0x20};
inline constexpr DebugSwitch event{1, 0x1};
inline constexpr DebugSwitch pick{1, 0x2};
inline constexpr DebugSwitch move{1, 0x4};
inline constexpr DebugSwitch get{1, 0x8};
inline constexpr DebugSwitch adjustcolor{1, 0x10};
inline constexpr DebugSwitch window{1, 0x40};
inline constexpr DebugSwitch view{1, 0x80};
inline constexpr DebugSwitch lighting{1, 0x100};
inline constexpr DebugSwitch ordercons{1, 0x200};
inline constexpr DebugSwitch ani{1, 0x400};
inline constexpr DebugSwitch anilog{1, 0x800};
inline constexpr DebugSwitch cutd{1, 0x1000};
inline constexpr DebugSwitch jacobi{1, 0x2000};
inline constexpr DebugSwitch net{1, 0x4000};
inline constexpr DebugSwitch lex{2, 0x1};
inline constexpr DebugSwitch tamparse{2, 0x2};
inline constexpr DebugSwitch tamnew{2, 0x4};
inline constexpr DebugSwitch tamname{2, 0x8};
inline constexpr DebugSwitch update{2, 0x10};
inline constexpr DebugSwitch tamtree{2, 0x20};
inline constexpr DebugSwitch assign{2, 0x40};
inline constexpr DebugSwitch reach{2, 0x80};
inline constexpr DebugSwitch up{2, 0x100};
inline constexpr DebugSwitch col{2, 0x200};
inline constexpr DebugSwitch stepcol{2, 0x400};
inline constexpr DebugSwitch spine{2, 0x800};
inline constexpr DebugSwitch intensity{3, 0x1};
inline constexpr DebugSwitch dorndepthlist{3, 0x2};
inline constexpr DebugSwitch dornshade{3, 0x4};
inline constexpr DebugSwitch dornnode{3, 0x8};
inline constexpr DebugSwitch dornedge{3, 0x10};
inline constexpr DebugSwitch dornpoly{3, 0x20};
inline constexpr DebugSwitch shadow{3, 0x40};
inline constexpr DebugSwitch clippoly{4, 0x1};
inline constexpr DebugSwitch shadowpoly{4, 0x2};
inline constexpr DebugSwitch rps{4, 0x4};
inline constexpr DebugSwitch bps{4, 0x8};
// No name reaches these two: the psurf inertia routines and the chunk allocator's own traces.
inline constexpr DebugSwitch inertia{4, 0x10};
inline constexpr DebugSwitch chunkalloc{5, 0x1};
inline constexpr DebugSwitch chunk{5, 0x2};
inline constexpr DebugSwitch alloc{5, 0x4};
inline constexpr DebugSwitch time{5, 0x8};
inline constexpr DebugSwitch file{5, 0x10};
inline constexpr DebugSwitch screenmsg{6, 0x1};
inline constexpr DebugSwitch help{6, 0x2};
}  // namespace dbg

// Toggle the switches of a comma-separated list; 1 when the list named at least one piece; a null
// list is an error.
int parsedebugs(const char* list);
// Toggle one switch by its exact name; an unknown name is an error.
void setdebugname(const char* name);
// Print "debugging <name>" for each listed switch that is on.
void showdebugs();
// Send two blanks per indentlevel through info.
void doindent();
