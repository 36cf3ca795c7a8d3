// Names up to 1023 characters read back whole wherever the writers put them, full names of up to
// three such parts included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gMatrix.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnReaders.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

std::string longName(char first, size_t length) { return first + std::string(length - 1, 'n'); }

class LongNames : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // Writes the scene, clears it and reads the text back; the reader's answer.
    tnValue* writtenAndReadBack()
    {
        std::string text;
        EXPECT_EQ(1, WriteEnvironmentBody(text, 1, 0, nullptr, 0));
        env->clear();
        return ReadTamselString(text.c_str());
    }

    MessageCapture messages;
};

// A bare name too long to be held inline is held whole: copies in both families keep a text of
// their own once the reading that made it is gone, print it and release it.
TEST_F(LongNames, BareNamesAreHeldWhole)
{
    const std::string name = longName('v', 300);
    tnValue* value = ReadTamselString((name + ";").c_str());
    ASSERT_NE(nullptr, value);
    ASSERT_EQ(tnValue::V_LONGVARIABLE, value->kind);
    EXPECT_EQ(name, valtovarname(value));
    EXPECT_EQ(name, valtostring(value));
    tnValue* copy = value->copy();
    tnValue* dup = dupval(value);
    ASSERT_NE(nullptr, ReadTamselString("1;"));
    EXPECT_EQ(name, valtovarname(copy));
    EXPECT_EQ(name, valtovarname(dup));
    std::string text(static_cast<size_t>(snprintvalue(nullptr, 0, dup)) + 1, '\0');
    snprintvalue(&text[0], text.size(), dup);
    EXPECT_EQ(name, text.c_str());
    tnValue::destroy(copy);
    freeval(dup);
}

// Two figures: one of a 300-character name whose long segment, site, joint and material have 1023,
// and one of 1023 hung from the first's long site (a full name of 2,348 characters).
TEST_F(LongNames, FiguresAndPartsReadBackWhole)
{
    const std::string first = longName('f', 300), second = longName('g', 1023);
    const std::string segment = longName('s', 1023), site = longName('t', 1023),
                      joint = longName('j', 1023), material = longName('m', 1023);
    tnFigureImp* a = NewFigure(first.c_str());
    tnSegmentImp* s0 = NewSegment("s0", a);
    tnSegmentImp* s1 = NewSegment(segment.c_str(), a);
    tnSiteImp* root = NewSite("r", s0);
    tnSiteImp* end = NewSite("e", s0);
    tnSiteImp* far = NewSite(site.c_str(), s1);
    tnJointImp* j = NewJoint(joint.c_str(), a);
    ASSERT_EQ(1, AssignJointConnectivity(j, end, far));
    gVector axis(0, 0, 1);
    j->appendDOF(tnJoint::rotational, axis);
    s0->setMaterial(tnMaterialImp::create(material.c_str(), a));
    a->setRootSite(root);
    a->setBeingRead(0);
    tnFigureImp* b = NewFigure(second.c_str());
    tnSiteImp* bRoot = NewSite("r", NewSegment("b", b));
    b->setRootSite(bRoot);
    b->setBeingRead(0);
    ASSERT_NE(0, b->setRootJoint(far));
    const std::string farName = first + "." + segment + "." + site;
    ASSERT_EQ(farName, far->getFullName());

    ASSERT_NE(nullptr, writtenAndReadBack());
    EXPECT_EQ(std::vector<std::string>{}, messages.errors());
    auto* backA = static_cast<tnFigureImp*>(env->findFigure(first.c_str()));
    auto* backB = static_cast<tnFigureImp*>(env->findFigure(second.c_str()));
    ASSERT_NE(nullptr, backA);
    ASSERT_NE(nullptr, backB);
    ASSERT_NE(nullptr, backA->getRoot());
    EXPECT_EQ(first + ".s0.r", backA->getRoot()->getFullName());
    tnJoint* backJoint = backA->findJoint(joint.c_str());
    ASSERT_NE(nullptr, backJoint);
    ASSERT_NE(nullptr, backJoint->getToSite());
    EXPECT_EQ(farName, backJoint->getToSite()->getFullName());
    auto* backS0 = static_cast<tnSegmentImp*>(backA->findSegment("s0"));
    ASSERT_NE(nullptr, backS0);
    ASSERT_EQ(1, backS0->getNMaterials());
    EXPECT_EQ(material, backS0->getMaterials()[0]->getName());
    ASSERT_NE(nullptr, backB->getAttachedTo());
    EXPECT_EQ(farName, backB->getAttachedTo()->getFullName());
}

}  // namespace
