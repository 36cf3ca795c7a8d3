#pragma once
// tnScriptMotion: a motion whose steps are methods of a script object. Two conventions, chosen by
// the property "tarnscript":
// - plain: the class named by the property "class" lives in the module of the same name, is made
//   with the motion's name and address, and answers "preaction", "apply", "postaction", "init",
//   "getProperties" and "setProperties" with an int;
// - "tarnscript": the object is the class called with the motion's argument text (literal values,
//   positional or by keyword); it has a "duration" in seconds and takes "PreAction", "Update" and
//   "PostAction" with a time in seconds, plus the optional "_printArgs" and "_getNthObject".
// Running the named class is the point: motion files that name script classes are trusted input.
#include <string>

#include "tnMotion.h"
#include "tnTS.h"

class tnScriptMotion : public tnMotion {
public:
    explicit tnScriptMotion(const char* name);
    ~tnScriptMotion() override;
    // One reference is held per motion: a copy would release it twice.
    tnScriptMotion(const tnScriptMotion&) = delete;
    tnScriptMotion& operator=(const tnScriptMotion&) = delete;

    // Stores the class name and sets the property "class" to it.
    void setClass(const char* name);
    const char* getClass() const { return m_class.empty() ? nullptr : m_class.c_str(); }
    const char* getArguments() const { return m_hasArguments ? m_arguments.c_str() : nullptr; }
    // Holds the object (null: none), taking a reference and releasing the one held before. 1.
    int setObject(PyObject* object);
    // The held object, no new reference; null when none.
    PyObject* getObject() const;

    // "tarnscript" motions only: the method called with the text (or nothing for null); its
    // answer's text (a string's exact characters) in the interpreter's shared buffer, or null.
    const char* callMethod(const char* method, const char* text);
    // Observes every live library object that "_getNthObject" names, but the motion's figure.
    void observeAllObjects();

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int presprint(char** cursor) override;
    int init() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;

private:
    bool isTarnScript();
    bool hasMember(const char* name) const;
    // Calls a method for its int answer: the answer, or 1 when the call fails.
    int callInt(const char* method, const char* argFormat, long argument = 0);
    // Calls a method of one number (seconds), ignoring what it answers.
    void callSeconds(const char* method, double seconds);
    int scanTarnScript();
    int scanPlain();

    tnTS m_object;
    std::string m_class;
    std::string m_arguments;
    bool m_hasArguments = false;
};

// 1 when the name is identifiers joined by dots ("walker", "pkg.mod.Cls"), else 0.
int isDottedIdentifier(const char* name);
