#pragma once
// tnPosture: a named, stored pose of one figure. A posture is a reference-counted record (kind 52)
// on its figure's attachment list and also on the figure's posture list; the figure's death ends
// it. Its definition is either a posture file (applied by reading the file) or cached text.
//
// Applying never builds description text out of names, paths or labels: the reader is handed the
// figure, the path and the reference's argument value as they are.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tnRefObject.h"

class gList;
class tnConstraint;
class tnFigure;
class tnFigureImp;
class tnValue;
struct SimFunc;

class tnPosture : public tnRefObject {
public:
    static constexpr short KIND = 52;

    // A new posture of the figure, attached to its attachment list and appended to its postures.
    tnPosture(tnFigure* figure, const char* name);
    // Leaves the figure's posture list and attachment list; ends a transition toward it.
    ~tnPosture() override;

    // Null when no memory can be had.
    static tnPosture* create(tnFigure* figure, const char* name);
    static tnPosture* resolve(gList* node);
    // The figure's first attached posture of that name; null when none.
    static tnPosture* find(tnFigure* figure, const char* name);
    // Whether a living posture is attached to the figure; false for null or what went.
    static bool isAttachedTo(const tnPosture* posture, const tnFigure* figure);
    // The figure's posture of that name, or a new one referring to the file (not read until the
    // posture is applied); null when none results.
    static tnPosture* add(tnFigure* figure, const char* name, const char* file);
    // Deletes the posture (null accepted); 1.
    static int remove(tnPosture* posture);

    // The stored texts themselves, not copies.
    char* getName() { return m_name.data(); }
    char* getFullName() { return m_fullName.data(); }
    tnFigure* getFigure() const { return m_figure; }
    // The file as it was named, and where it was found; null when none.
    const char* getFile() const { return text(m_file); }
    const char* getFoundPath() const { return text(m_foundPath); }
    const char* getLabel() const { return text(m_label); }
    const char* getCachedText() const { return text(m_cached); }

    // Poses the figure; 1.
    virtual int apply();
    // Writes a posture file: 1, or 0 when it cannot be written.
    virtual int save(const char* path);
    // Nothing; 1.
    virtual int sprint(char*) { return 1; }

    // Caches the current definition as the posture's text and returns it (owned by the posture).
    char* saveToBuffer();
    // The same with only those of the figure's constraints given (a posture read in place keeps
    // the constraints its own block set).
    char* saveToBuffer(const std::vector<tnConstraint*>& constraints);
    // Caches the posture file's contents as its text; null without a file or when it cannot be read.
    char* cacheInBuffer();

    // The reader's side of a file reference: the file as named and where it was found (either
    // null clears it), and the argument value given with it (null for none), whose text becomes
    // the label.
    void setFile(const char* file, const char* foundPath);
    void setArguments(tnValue* arguments);
    // A label given as plain text; it has no argument value.
    void setLabel(const char* label);
    tnValue* getArguments() const { return m_arguments; }

    // The shared text buffer of posture operations, kept for callers that read it.
    static std::string& buffer();

private:
    using OptionalText = std::unique_ptr<std::string>;
    static const char* text(const OptionalText& t) { return t ? t->c_str() : nullptr; }
    static void assign(OptionalText& t, const char* value);
    void dropArguments();
    char* cacheDefinition(const std::vector<tnConstraint*>* constraints);

    std::string m_name;
    std::string m_fullName;
    OptionalText m_file;
    OptionalText m_foundPath;
    OptionalText m_label;
    tnFigure* m_figure;  // the owner: the figure ends its attached postures as it goes
    OptionalText m_cached;
    tnValue* m_arguments = nullptr;  // dupval copy
};

// The posture block of the posture's figure as it now stands, at the indentation level; without
// withConstraints the figure's constraint lines are left out (the posture file form); with only, the
// figure's constraints among those alone are written.
int sprintposturedefinition(std::string& out, tnPosture* posture, int level, int withConstraints = 1,
                            const std::vector<tnConstraint*>* only = nullptr);
int sprintposturedefinition(char* buffer, tnPosture* posture, int level);
// The posture block without constraint lines, to an open file.
int fprintposturedefinition(FILE* file, tnPosture* posture, int level);

// A timed move of a figure to a posture over a number of ticks.
struct PostureTransition;
// 0 when a transition already runs on the figure, else 1.
int BeginPostureTransition(tnFigure* figure, tnPosture* posture, int frames);
// The per-tick step; 1.
int PostureTransitionStep(PostureTransition* transition);
// Ends a running transition of the figure at once (the figure goes): its constraints are given
// back and its tick function unbound; 1 when one ran.
int EndPostureTransition(tnFigure* figure);
// The same for a transition toward the posture (the posture goes).
int EndPostureTransitionTo(tnPosture* posture);

// The reader's record of a file reference of the posture: the file, looked up relative to parent.
// Unless it is read (a "postureref"), a file that cannot be found is reported to the host and
// clears both texts; otherwise a posture without a file takes it.
void RecordPostureReference(tnPosture* posture, const char* file, const char* parent, int read);
// The figure's posture references as "postureref" lines (paths relative to base), after the text
// already in prefix, which is written once before the first line; 1 when a line was written.
int WritePostureRefs(std::string& out, tnFigureImp* figure, const std::string& prefix,
                     const char* base);
// A skinned human's rig posture in a figure block of its own, for a file written without postures:
// 1 when written or not needed (no skinned human), 0 after an error when the human has none.
int WriteRigPosture(std::string& out, tnFigureImp* figure, const char* base);
// Every figure's posture references, each figure's in a figure block of its own.
int WritePostureRefBlocks(std::string& out, const char* base);
