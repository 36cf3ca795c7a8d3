/*
 * Runs a motion whose steps are methods of a script object. scan reads the class name and
 * arguments, creates the object and calls init; preaction, apply and postaction then forward each
 * step to it, and sprint writes the arguments back. Two kinds of script are served, told apart by
 * the "tarnscript" property: one is driven by times in seconds, the other by frames and answers
 * with its own result. A script call may delete the motion or its figure, so the steps check a
 * MotionWatch before they go on.
 */
#include "tnScriptMotion.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Dstruct.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnMessages.h"
#include "tnMotionText.h"
#include "tnMotionWatch.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnValue.h"

namespace {

constexpr int SCRIPT_CODE = 52;
constexpr double FRAMES_PER_SECOND = 30.0;
// A script that never answers an empty text would otherwise be asked forever.
constexpr int MAX_OBSERVED = 1024;
// Keeps the conversion of a script's duration to long in range, even where long has 32 bits.
constexpr float MAX_FRAMES = 1e9f;

// The argument text is handed over as text and read as literal values only: the motion file names
// the class to run, it does not get to run code of its own in the call.
const char* const ARGS_MODULE = "_tnScriptMotionArgs";
// The text 1, 'a', x=2 becomes cls(1, 'a', x=2). The call parsed must be to f itself: 1)(2 would
// parse as f(1)(2), whose callee is another call, and is refused. A ** argument has no keyword
// name and is refused too, and literal_eval raises on names, calls and * arguments.
const char* const ARGS_CODE =
    "import ast\n"
    "def call(cls, text):\n"
    "    node = ast.parse('f(' + text + ')', mode='eval').body\n"
    "    if not (isinstance(node, ast.Call) and isinstance(node.func, ast.Name)\n"
    "            and node.func.id == 'f' and all(k.arg for k in node.keywords)):\n"
    "        raise ValueError('not an argument list: %r' % text)\n"
    "    args = [ast.literal_eval(a) for a in node.args]\n"
    "    kwargs = {k.arg: ast.literal_eval(k.value) for k in node.keywords}\n"
    "    return cls(*args, **kwargs)\n";

// The helper module is made on first use and found by its attribute afterwards. That lookup is
// only a test, so the reference it gives is released at once.
bool argumentCaller()
{
    if (PyObject* call = tnPyImp::Load_Attribute(ARGS_MODULE, "call")) {
        tnPyImp::decRef(call);
        return true;
    }
    return tnPyImp::Make_Dummy_Module(ARGS_MODULE) == 0 &&
        tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS, ARGS_CODE, ARGS_MODULE, nullptr, nullptr) == 0;
}

// The text as a script string literal: quotes, backslashes and control characters escaped.
std::string quoted(const char* text)
{
    // The name it's becomes 'it\'s' and a newline becomes \x0a; null gives an empty literal.
    std::string out = "'";
    for (const char* c = text ? text : ""; *c; c++) {
        // As a signed char, a byte of 0x80 or more would be negative and pass for a control
        // character; unsigned, it is copied unchanged.
        auto byte = static_cast<unsigned char>(*c);
        if (byte == '\\' || byte == '\'') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += *c;
        }
    }
    return out + "'";
}

bool identifierStart(char c)
{
    // The cast is needed because isalpha is undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identifierPart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The live library object named by a pointer text "_<hex address>_<type>", else null.
tnObject* liveAt(const char* text)
{
    // strtoull would itself skip blanks and accept a sign, so the first character must be a hex
    // digit.
    if (text[0] != '_' || !std::isxdigit(static_cast<unsigned char>(text[1])))
        return nullptr;
    char* end = nullptr;
    errno = 0;
    unsigned long long address = std::strtoull(text + 1, &end, 16);
    // _1a2b_tnSite gives the address 0x1a2b. Overflow, a missing second underscore, an empty type
    // or an address too wide for a pointer is refused. The type's name is not compared with the
    // object.
    if (errno == ERANGE || *end != '_' || end[1] == '\0' || address > UINTPTR_MAX)
        return nullptr;
    const void* at = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
    // The address is only looked up among the live objects here, not read through.
    return tnObject::liveObject(at);
}

bool tracing()
{
    return debugOn(dbg::ani);
}

}  // namespace

// Each part between dots must begin like an identifier. walk.Walk passes; an empty name,
// walk..Walk and walk. fail, because a dot or the end of the text stands where a part should
// start.
int isDottedIdentifier(const char* name)
{
    if (!name)
        return 0;
    bool start = true;
    for (const char* c = name;; c++) {
        if (start && !identifierStart(*c))
            return 0;
        start = false;
        if (*c == '\0')
            return 1;
        if (*c == '.')
            start = true;
        else if (!identifierPart(*c))
            return 0;
    }
}

tnScriptMotion::tnScriptMotion(const char* name) : tnMotion(name, SCRIPT_CODE)
{
    setFigure(nullptr);
}

tnScriptMotion::~tnScriptMotion() { leaveSpanGoing(); }

void tnScriptMotion::setClass(const char* name)
{
    // Kept in the "class" property as well, since scan takes the class name from there when it is
    // given arguments.
    m_class = name ? name : "";
    setProperty("class", tnValue(m_class.c_str()));
}

int tnScriptMotion::setObject(PyObject* object)
{
    // The same object is not wrapped again. The callers here release their own reference
    // afterwards, so m_object has to hold one of its own.
    if (object != getObject())
        m_object = object ? tnTS(object) : tnTS();
    if (tracing())
        std::printf("tnScriptMotion::setObject: %p = %s \n", static_cast<void*>(object),
                    tnPy::asString(object));
    return 1;
}

PyObject* tnScriptMotion::getObject() const
{
    return m_object.getPyObject();
}

// Only the property's presence counts, not its value.
bool tnScriptMotion::isTarnScript()
{
    tnValue value;
    return getProperty("tarnscript", &value) != 0;
}

bool tnScriptMotion::hasMember(const char* name) const
{
    PyObject* member = nullptr;
    if (tnPyImp::Get_Member(getObject(), name, "O", &member) != 0)
        return false;
    // Get_Member hands over a reference even though only the member's existence is asked for.
    tnPyImp::decRef(member);
    return true;
}

int tnScriptMotion::callInt(const char* method, const char* argFormat, long argument)
{
    // A method that is missing or fails counts as success, so a plain script need not define each
    // step. Only an answer the script really gives can stop the motion.
    int answer = 1;
    if (tnPyImp::Run_Method(getObject(), method, "i", &answer, argFormat,
                            static_cast<int>(argument)) != 0)
        return 1;
    return answer;
}

void tnScriptMotion::callSeconds(const char* method, double seconds)
{
    tnPyImp::Run_Method(getObject(), method, nullptr, nullptr, "(f)", seconds);
}

// Null means no object, a plain script or a failed call. With text null the method is called
// without arguments, which differs from passing an empty string.
const char* tnScriptMotion::callMethod(const char* method, const char* text)
{
    tnDeferredDestruction deferred;
    if (!getObject() || !isTarnScript())
        return nullptr;
    if (tracing())
        std::printf("callMethod: motion=%s call: %s (%s)\n", getName() ? getName() : "", method,
                    text ? text : "");
    PyObject* answer = nullptr;
    int failed = text ? tnPyImp::Run_Method(getObject(), method, "O", &answer, "(s)", text)
                      : tnPyImp::Run_Method(getObject(), method, "O", &answer, "()");
    if (failed)
        return nullptr;
    // The text is taken before the reference to the answer is released.
    const char* result = tnPy::answerText(answer);
    tnPyImp::decRef(answer);
    return result;
}

// Asks the script for its objects by number from 0 until the call fails or answers with an empty
// text. A text that names no live object is warned about and passed over, and so is the motion's
// own figure, without a warning.
void tnScriptMotion::observeAllObjects()
{
    tnDeferredDestruction deferred;
    if (!getObject() || !isTarnScript() || !hasMember("_getNthObject"))
        return;
    for (int n = 0; n < MAX_OBSERVED; n++) {
        char* text = nullptr;
        if (tnPyImp::Run_Method(getObject(), "_getNthObject", "s", &text, "(i)", n) != 0 || !text ||
            !*text)
            return;
        tnObject* object = liveAt(text);
        if (!object)
            warning("script motion %s: '%s' names no live object\n", getName() ? getName() : "",
                    text);
        else if (object != getFigure())
            observeObject(object);
    }
    // Reached only when the script has answered all MAX_OBSERVED requests.
    warning("script motion %s: no more than %d objects are observed\n", getName() ? getName() : "",
            MAX_OBSERVED);
}

// ---- steps ----

int tnScriptMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tracing())
        std::printf("tnScriptMotion::pre()\n");
    if (!getObject())
        return 0;
    if (!isTarnScript()) {
        const int answer = callInt("preaction", "()");
        // The answer is kept in a local and the watch asked first, because this motion may no
        // longer exist after the call.
        return watch.standing() ? answer : 0;
    }
    // PreAction is followed by an update at time 0, so the script's starting state is in place
    // before the first apply. The watch is asked in between, since the second call uses this
    // motion again.
    callSeconds("PreAction", 0.0);
    if (!watch.standing())
        return 0;
    callSeconds("Update", 0.0);
    return watch.standing() ? 1 : 0;
}

int tnScriptMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tracing())
        std::printf("tnScriptMotion::apply()\n");
    if (!getObject())
        return 0;
    if (!isTarnScript()) {
        const int answer = callInt("apply", "(i)", frame);
        return watch.standing() ? answer : 0;
    }
    // Time runs from the motion's own start: with start 30, frame 75 is (75 - 30) / 30 = 1.5
    // seconds.
    callSeconds("Update", static_cast<double>(frame - getStartTime()) / FRAMES_PER_SECOND);
    return watch.standing() ? 1 : 0;
}

int tnScriptMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tracing())
        std::printf("tnScriptMotion::post()\n");
    if (!getObject())
        return 0;
    if (!isTarnScript()) {
        const int answer = callInt("postaction", "()");
        return watch.standing() ? answer : 0;
    }
    // Passes the whole length in seconds: 45 frames are 1.5.
    callSeconds("PostAction", static_cast<double>(getDuration()) / FRAMES_PER_SECOND);
    return watch.standing() ? 1 : 0;
}

int tnScriptMotion::presprint(char**)
{
    tnDeferredDestruction deferred;
    if (tracing())
        std::printf("tnScriptMotion::presprint()\n");
    if (!getObject())
        return 0;
    // Lets a plain script put its state into the motion's properties before they are written. A
    // TarnScript motion is written through its argument text in sprint instead.
    if (!isTarnScript())
        callInt("setProperties", "()");
    return 1;
}

int tnScriptMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // Without an object there is nothing to ask, and the base class is still initialised.
    if (getObject()) {
        if (isTarnScript())
            observeAllObjects();
        else
            tnPyImp::Run_Method(getObject(), "init", nullptr, nullptr, "()");
    }
    // The script may have placed the figure, or deleted this motion.
    if (!watch.standing())
        return 0;
    return tnMotion::init();
}

// ---- text ----

int tnScriptMotion::sprint(char** cursor)
{
    tnDeferredDestruction deferred;
    if (!isTarnScript()) {
        // A plain script keeps its state in properties, so this argument only fills the place.
        RecordArgumentQuoteString(cursor, "dummy");
        return 1;
    }
    if (getObject() && hasMember("_printArgs"))
        if (const char* text = callMethod("_printArgs", nullptr)) {
            // The script's current arguments replace the ones read. If it has no _printArgs, or
            // the call gives nothing, the text read by scan is written back, so a motion whose
            // script could not be made keeps its arguments.
            m_arguments = text;
            m_hasArguments = true;
        }
    RecordArgumentQuoteString(cursor, m_arguments.c_str());
    return 1;
}

int tnScriptMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tracing()) {
        std::printf("tnScriptMotion::scan()\n");
        std::printf("tnScriptMotion::scan: properties:\n %s\n", propertyText(0).c_str());
    }
    // Without a list, the arguments and class name already held are used again.
    if (list) {
        char* text = nullptr;
        m_arguments = list->get(text) && text ? text : "";
        m_hasArguments = true;
        tnValue value;
        char* name = nullptr;
        m_class = getProperty("class", &value) && value.get(name) && name ? name : "";
        if (tracing())
            std::printf(" scan: args= '%s'\n scan: class= '%s'\n", m_arguments.c_str(),
                        m_class.c_str());
    }
    // The name is spliced into script source below, in an import and in an expression, so it must
    // be nothing but identifiers joined by dots.
    if (!isDottedIdentifier(m_class.c_str())) {
        error("script motion %s: '%s' is not a script class name\n", getName() ? getName() : "",
              m_class.c_str());
        return 0;
    }
    const int answer = isTarnScript() ? scanTarnScript() : scanPlain();
    return watch.standing() ? answer : 0;
}

int tnScriptMotion::scanTarnScript()
{
    // Used for messages only; the object is made through the helper, which gets the arguments as a
    // string.
    const std::string expression = m_class + "(" + m_arguments + ")";
    const size_t dot = m_class.find('.');
    // Only the part before the first dot is imported: pkg.Walk imports pkg. A name without a dot
    // is looked up as it stands.
    if (dot != std::string::npos) {
        const std::string import = "import " + m_class.substr(0, dot);
        if (tracing())
            std::printf(" scan: %s\n", import.c_str());
        tnPy::evalSimple(import.c_str());
    }
    PyObject* made = nullptr;
    if (PyObject* cls = tnPy::evalString(m_class.c_str())) {
        if (argumentCaller())
            tnPyImp::Run_Function(ARGS_MODULE, "call", "O", &made, "(Os)", cls,
                                  m_arguments.c_str());
        tnPyImp::decRef(cls);
    }
    const char* form = made ? tnPy::asString(made) : "";
    if (tracing())
        std::printf(" scan: %s --> '%s'\n", expression.c_str(), form);
    // An object that has no text form is treated as not made.
    if (made && !*form) {
        tnPyImp::decRef(made);
        made = nullptr;
    }
    // Also called with null, so that a failed scan drops the object of an earlier one instead of
    // running it with the new arguments.
    setObject(made);
    tnPyImp::decRef(made);
    if (!made) {
        error("scan: TarnScript motion failed.\nscan: cmd='%s'\n", expression.c_str());
        return 0;
    }
    float seconds = 0.0f;
    if (tnPyImp::Get_Member(getObject(), "duration", "f", &seconds) == 0) {
        if (tracing())
            std::printf(" scan: python duration= %.3f\n", seconds);
        // 1.5 seconds become 45 frames, and a part of a frame is cut off: 1.99 seconds give 59. A
        // NaN, infinite, negative or too long duration leaves the motion's own in place.
        const float frames = 30.0f * seconds;
        if (std::isfinite(frames) && frames >= 0.0f && frames <= MAX_FRAMES)
            setDuration(static_cast<long>(frames));
        else
            warning("script motion %s: duration %g is not a span of time\n",
                    getName() ? getName() : "", static_cast<double>(seconds));
    }
    // Comes after the duration is set, so that init works with the new span.
    return init();
}

int tnScriptMotion::scanPlain()
{
    // A plain script's object is made once; a later scan keeps it and only has it read the
    // properties again.
    if (!getObject()) {
        const std::string import = "import " + m_class;
        tnPy::evalSimple(import.c_str());
        char address[32];
        std::snprintf(address, sizeof address, "%lld",
                      static_cast<long long>(reinterpret_cast<std::intptr_t>(this)));
        // The module and its class share one name, so Walk with the motion m gives
        // Walk.Walk('m',ptr=...). The script gets this motion's address as a decimal number, and
        // the quoting keeps a quote in the name from ending the literal early.
        const std::string expression =
            m_class + "." + m_class + "(" + quoted(getName()) + ",ptr=" + address + ")";
        PyObject* made = nullptr;
        int result =
            tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, expression.c_str(), nullptr, "O", &made);
        if (tracing())
            std::printf("scan: %s --> %d\n", expression.c_str(), result);
        if (result < 0) {
            error("%s failed", expression.c_str());
            return 0;
        }
        setObject(made);
        tnPyImp::decRef(made);
    }
    // The script takes over the properties just read before init lets it set itself up; its answer
    // is not used.
    callInt("getProperties", "()");
    return init();
}
