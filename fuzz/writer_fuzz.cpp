// Fuzz target: a small scene built from the input (names, property strings, numbers and the
// writer's units and decimals), written as an environment, cleared, read back and compared.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileFindingFuzz.h"
#include "TamselFuzz.h"
#include "gMatrix.h"
#include "tnBlockWriters.h"
#include "tnDOF.h"
#include "tnFileWriters.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnReaders.h"
#include "tnRotation.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "Unit.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A finite number of moderate size, so that the written decimals decide the precision.
    float number()
    {
        int16_t whole = static_cast<int16_t>(byte() | byte() << 8);
        return static_cast<float>(whole) / static_cast<float>(1 + byte() % 64);
    }
    // One to max characters of any byte but NUL.
    std::string text(size_t max)
    {
        std::string out;
        for (size_t n = 1 + byte() % max; n > 0; --n) {
            char c = static_cast<char>(byte());
            out += c ? c : 'x';
        }
        return out;
    }
    // Printable text with the characters that need care in a quoted string.
    std::string printable(size_t max)
    {
        static const char extra[] = "\"\\%$ ";
        std::string out;
        for (size_t n = byte() % (max + 1); n > 0; --n) {
            uint8_t b = byte();
            out += b < 40 ? extra[b % 5] : static_cast<char>(' ' + b % 95);
        }
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Expected {
    std::string site;
    gMatrix location;
    std::string note;
    std::vector<float> values;
    float tolerance;
};

void setUnits(Bytes& in)
{
    env->distanceUnit = static_cast<short>(in.byte() % 6);
    env->angleUnit = static_cast<short>(7 + in.byte() % 2);
    env->massUnit = static_cast<short>(9 + in.byte() % 3);
    env->rotationNotation = static_cast<short>(12 + in.byte() % 2);
    env->distanceDecimals = static_cast<short>(4 + in.byte() % 3);
    env->angleDecimals = static_cast<short>(4 + in.byte() % 3);
}

// The written text is exact to half a unit of its last decimal, in the units it is written in.
float tolerance()
{
    double distance = 0.5 * std::pow(10.0, -env->distanceDecimals) *
                      unitvalues[env->distanceUnit].factor;
    return static_cast<float>(distance * 4 + 1e-3);
}

gMatrix location(Bytes& in)
{
    gMatrix m;
    xyztomatrix(m.m, in.number() / 100, in.number() / 100, in.number() / 100);
    m.m[3][0] = in.number();
    m.m[3][1] = in.number();
    m.m[3][2] = in.number();
    return m;
}

bool near(const gMatrix& a, const gMatrix& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tolerance * (i == 3 ? 1 : 0.01f) + 1e-3f))
                return false;
    return true;
}

// The text a string property reads back as: a backslash before a quote or at the end is left out.
std::string readable(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && (i + 1 == text.size() || text[i + 1] == '"'))
            continue;
        out += text[i];
        if (text[i] == '\\')
            out += text[++i];
    }
    return out;
}

Expected build(Bytes& in)
{
    tnFigureImp* figure = NewFigure(in.text(8).c_str());
    tnSegmentImp* upper = NewSegment(in.text(6).c_str(), figure);
    tnSegmentImp* lower = NewSegment("lower", figure);
    tnSiteImp* root = NewSite("root", upper);
    tnSiteImp* end = NewSite(in.text(6).c_str(), upper);
    gMatrix at = location(in);
    end->setLocation(&at);
    tnSiteImp* start = NewSite("start", lower);
    tnJointImp* joint = NewJoint("joint", figure);
    AssignJointConnectivity(joint, end, start);
    gVector axis(0, 0, 1);
    joint->appendDOF((in.byte() & 1) ? tnJoint::rotational : tnJoint::translational, axis);
    float value = in.number() / 100;
    joint->setAngles(&value, 0);
    figure->setRootSite(root);
    figure->setBeingRead(0);
    std::string note = in.printable(12);
    figure->setProperty("note", tnValue(note.c_str()));
    return {std::string(figure->getName()) + "." + upper->getName() + "." + end->getName(), at,
            readable(note), {value}, tolerance()};
}

void compare(const Expected& expected)
{
    std::string legal = legalname(expected.site.c_str());
    tnFigureImp* figure = static_cast<tnFigureImp*>(env->getFigures() ? env->getFigures()->data : nullptr);
    check(figure != nullptr);
    tnSiteImp* site = nullptr;
    for (tnSiteImp* s : gList::snapshot<tnSiteImp>(figure->getSites()))
        if (legal == s->getFullName())
            site = s;
    check(site != nullptr);
    check(near(site->getLocationRef(), expected.location, expected.tolerance));
    tnValue note;
    check(figure->getProperty("note", &note) == 1 && note.kind == tnValue::V_STRING);
    check(expected.note == note.text);
    tnJointImp* joint = static_cast<tnJointImp*>(figure->getJoints()->data);
    float value = 0;
    joint->getAngles(&value, 0);
    check(std::fabs(value - expected.values[0]) <= expected.tolerance);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamselFuzzReady();
    Bytes in(data, size);
    setUnits(in);
    Expected expected = build(in);
    std::string path = fuzzScratch() + ".env";
    check(WriteEnvironment(path.c_str(), 1, 0, nullptr, 0) == 1);
    tamselFuzzDone();
    check(ReadEnvironment(path.c_str()) != nullptr);
    compare(expected);
    tamselFuzzDone();
    unlink(path.c_str());
    return 0;
}
