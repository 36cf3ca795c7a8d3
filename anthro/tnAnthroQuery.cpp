#include "tnAnthroQuery.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "anthro/tnAnthroScript.h"
#include "tnDeferredDestruction.h"
#include "tnPy.h"

const char* const anthroModuleParts[10] = {"HEAD",   "NECK",  "TORSO", "BICEP", "FOREARM",
                                           "HAND",   "PELVIS", "THIGH", "CALF",  "FOOT"};

namespace {

// An optional sign, digits with at most one point (at least one digit), an optional exponent:
// the decimal numbers an equation object writes. strtod alone would also take hex and "inf".
bool isDecimal(const char* text, const char* end)
{
    const char* p = text;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    bool point = false;
    for (; p < end && (isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && !point)); ++p) {
        point = point || *p == '.';
        digits += *p != '.';
    }
    if (digits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isdigit(static_cast<unsigned char>(*p)))
            return false;
        while (p < end && isdigit(static_cast<unsigned char>(*p)))
            ++p;
    }
    return p == end;
}

float answerValue(const tnScriptRef& answer) { return anthroAnswerValue(tnPy::asString(answer.get())); }

// The module of that name, imported when missing and reloaded when loaded, so that an edit on disk
// answers anew; null after the bridge's report when it cannot be loaded.
void loadFresh(const std::string& name, tnScriptRef& module)
{
    tnScriptRef modules;
    int loaded = 0;
    if (tnPyImp::Get_Global("sys", "modules", "O", modules.target()) == 0)
        tnPyImp::Run_Method(modules.get(), "__contains__", "i", &loaded, "(s)", name.c_str());
    // A module put on the script path since the last import is found only with fresh finders.
    if (!loaded)
        tnPyImp::Run_Function("importlib", "invalidate_caches", nullptr, nullptr, nullptr);
    const int failed =
        tnPyImp::Run_Function("importlib", "import_module", "O", module.target(), "(s)", name.c_str());
    if (failed || !loaded)
        return;
    tnScriptRef fresh;
    tnPyImp::Run_Function("importlib", "reload", "O", fresh.target(), "(O)", module.get());
    module.swap(fresh);  // none when the reload failed: stale equations must not answer
}

// The equation object that the database's module makes for the figure; none after a report when
// tnAnthro names no module, the module does not load, lacks the class or the construction fails.
void makeInstance(const char* database, const char* figureName, float statureCM, float weightKG,
                  tnScriptRef& instance)
{
    tnScriptRef answer;
    if (!callAnthro("getAnthroDatabasePyModule", answer, "(s)", database))
        return;
    const std::string name = tnPy::asString(answer.get());
    if (name.empty())
        return;
    tnScriptRef module;
    loadFresh(name, module);
    if (!module.get())
        return;
    tnPyImp::Set_Global(nullptr, name.c_str(), "O", module.get());
    callScriptMethod(module.get(), name.c_str(), database, instance, "(sdd)", figureName,
                     static_cast<double>(statureCM), static_cast<double>(weightKG));
}

// The equation object for this figure, also left in "eqnInst"; none after a report. An instance
// left by an earlier call, made for another figure, must never answer this one.
void makeEquationObject(const char* database, const char* figureName, float statureCM, float weightKG,
                        tnScriptRef& instance)
{
    tnPyImp::Set_Global(nullptr, "eqnInst", "O", tnPyImp::None());
    if (database)
        makeInstance(database, figureName ? figureName : "", statureCM, weightKG, instance);
    if (instance.holds())
        tnPyImp::Set_Global(nullptr, "eqnInst", "O", instance.get());
}

// str() of the object; empty when it fails (a script error is reported).
std::string textForm(PyObject* object)
{
    const char* text = nullptr;
    if (tnPyImp::Run_Method(object, "__str__", "s", &text, nullptr) != 0 || text == nullptr)
        return std::string();
    return text;
}

}  // namespace

void askAnthroDatabase(const char* database, const char* figureName, float statureCM, float weightKG,
                       tnAnthroAnswers& out)
{
    tnDeferredDestruction deferred;
    out = tnAnthroAnswers();
    for (auto& row : out.dimensions)
        for (float& value : row)
            value = -1;
    tnScriptRef instance;
    makeEquationObject(database, figureName, statureCM, weightKG, instance);
    if (!instance.holds())
        return;
    out.instance = true;
    tnScriptRef answer;
    for (int part = 0; part < 10; ++part)
        for (int i = 0; i < 3; ++i)
            if (callScriptMethod(instance.get(), "eqnInst", "GetDimension", answer, "(si)",
                                 anthroModuleParts[part], i))
                out.dimensions[part][i] = answerValue(answer);
    if (weightKG == -1 && callScriptMethod(instance.get(), "eqnInst", "GetWeight", answer, nullptr))
        out.weight = answerValue(answer);
    if (statureCM == -1 && callScriptMethod(instance.get(), "eqnInst", "GetStature", answer, nullptr))
        out.stature = answerValue(answer);
}

void askAnthroDimensions(const char* database, const char* figureName, float statureCM, float weightKG,
                         const char* const* names, int count, tnAnthroNamedAnswers& out)
{
    tnDeferredDestruction deferred;
    out = tnAnthroNamedAnswers();
    out.values.assign(names && count > 0 ? static_cast<size_t>(count) : 0, -1.0f);
    tnScriptRef instance;
    makeEquationObject(database, figureName, statureCM, weightKG, instance);
    if (!instance.holds())
        return;
    out.instance = true;
    out.text = textForm(instance.get());
    tnScriptRef answer;
    for (size_t i = 0; i < out.values.size(); ++i) {
        if (!names[i])
            continue;
        if (callScriptMethod(instance.get(), "eqnInst", "GetDimension", answer, "(si)", names[i], 0))
            out.values[i] = answerValue(answer);
        else if (tnPyImp::Get_Member(instance.get(), "GetDimension", nullptr, nullptr) != 0)
            break;  // reported once: an object without the method answers nothing
    }
}

float anthroAnswerValue(const char* text)
{
    if (text == nullptr)
        return -1;
    const char* begin = text;
    const char* end = text + std::char_traits<char>::length(text);
    while (begin < end && isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(end[-1])))
        --end;
    if (!isDecimal(begin, end))
        return -1;
    const double value = std::strtod(std::string(begin, end).c_str(), nullptr);
    // Beyond the float range there is no answer either (the conversion would be undefined).
    if (!(value > 0) || value > FLT_MAX)
        return -1;
    const float answer = static_cast<float>(value);
    return answer > 0 ? answer : -1;
}
