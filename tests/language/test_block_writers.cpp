// Block writers: the exact texts of single blocks, built by reading text first.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "DofPhys.h"
#include "SampleTexts.h"
#include "support/TamselText.h"
#include "tnBlockWriters.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnWriter.h"

namespace {

// Files are written relative to the file being saved: here one beside box.pss.
std::string base() { return std::string(TARN_TEST_DATA) + "/blocks/saved.env"; }

// Checks the text written for materials, joints, segments, lights and sites, character by
// character. Each test first loads a scene from text, then looks an object up by its full name and
// prints it through one of the helpers, so the reader must work before the writer can be judged.
// Some tests change the object in between to reach states the text does not set. File names are
// written relative to base(), which places the saved file beside the box surface.
class BlockWriters : public TamselTest {
protected:
    void load(const std::string& text)
    {
        // Errors are checked before the value, because their text says more about a failed read
        // than a null result does. The assertions end only this helper, not the test that called
        // it.
        tnValue* value = read(text);
        ASSERT_TRUE(errors().empty()) << errors().front();
        ASSERT_NE(nullptr, value) << text;
        // Messages from reading are dropped, so a test that counts warnings sees only those of the
        // writer.
        messages.clear();
    }
    // A figure whose one segment uses the materials, so that the scene keeps them.
    void loadMaterials(const std::string& attributes, const char* names)
    {
        // The names go straight into the attribute list: "full,a,b" becomes attributes =
        // (full,a,b), and their order decides the index that attribute() takes.
        load(attributes + "figure holder { segment s { attributes = (" + names + "); } site s.o { } root = s.o; }\n");
    }
    // The n-th material of the holder's segment.
    static std::string attribute(int n)
    {
        tnSegmentImp* s = lookupsegment("holder.s", 0);
        // The materials are loaded before they are counted. An index past the end returns a short
        // text instead of reading beyond the list, so the comparison fails with a readable
        // message.
        s->loadMaterials();
        if (n >= s->getNMaterials())
            return "no material " + std::to_string(n);
        std::string out;
        sprintattribute(out, s->getMaterials()[n], 0, base().c_str(), "-");
        return out;
    }
    static std::string joint(const char* name, long withDisplacement = 1)
    {
        std::string out;
        sprintjoint(out, lookupjoint(name, 0), nullptr, withDisplacement, 0);
        return out;
    }
    static std::string segment(const char* name)
    {
        std::string out;
        sprintsegment(out, lookupsegment(name, 0), nullptr, base().c_str(), 0, 1, 0);
        return out;
    }
};

TEST_F(BlockWriters, AttributeWithOnlyColoursWritesAmbientAndDiffuse)
{
    // A plain color is split into two parts, 0.2 of it as ambient and 0.8 as diffuse. Red 1 thus
    // gives 0.200 and 0.800, while zero components are written as a bare 0.
    loadMaterials("attribute paint { color = (1, 0, 0); }\n", "paint");
    EXPECT_EQ("attribute paint {\n"
              "    ambient = (0.200,0,0);\n"
              "    diffuse = (0.800,0,0);\n"
              "}\n",
              attribute(0));
}

TEST_F(BlockWriters, AttributeWritesEverySetField)
{
    // The two plain attributes come first because stexture in the third refers to them by name.
    // The full one is listed first for the segment, which makes it index 0.
    loadMaterials("attribute a { color = (0, 1, 0); }\n"
                  "attribute b { color = (0, 0, 1); }\n"
                  "attribute full {\n"
                  "    ambient = (0.1, 0.2, 0.3); diffuse = (1, 1, 1); specular = (0.5, 0.5, 0.5);\n"
                  "    glossiness = 7; mintrans = 0.25; maxtrans = 0.75; transexp = 3;\n"
                  "    dullness = 0.5; shademode = \"phong\"; blur = 1.5; refraction = (1, 2, 3);\n"
                  "    stexture = (\"marble\", a, b, 0.125);\n"
                  "    texture = (\"" + boxFile() + "\", \"p\", 2, 0.5);\n"
                  "}\n",
                  "full,a,b");
    // The writer uses its own field order: blur and refraction were read before stexture but are
    // written after it. The texture's full path shrinks to box.pss because the file lies beside
    // the one being saved.
    EXPECT_EQ("attribute full {\n"
              "    ambient = (0.100,0.200,0.300);\n"
              "    diffuse = (1,1,1);\n"
              "    specular = (0.500,0.500,0.500);\n"
              "    glossiness = 7;\n"
              "    mintrans = 0.25;\n"
              "    maxtrans = 0.75;\n"
              "    transexp = 3;\n"
              "    dullness = 0.50;\n"
              "    shademode = \"phong\";\n"
              "    stexture = (\"marble\",a,b,0.125);\n"
              "    blur = 1.50;\n"
              "    refraction = (1,2,3);\n"
              "    texture = (\"box.pss\",\"p\",2,0.5);\n"
              "}\n",
              attribute(0));
}

TEST_F(BlockWriters, JointWritesConnectionDofFieldsAndStiffness)
{
    load("figure arm { segment upper { } segment lower { }\n"
         "    site upper.elbow { location = trans(0, 1, 0); } site lower.elbow { }\n"
         "    joint elbow { connect upper.elbow to lower.elbow; type = R(x) * R(y) * R(z);\n"
         "        llimit = (-45, -45, -45); ulimit = (45, 45, 45); displacement = (10, 0, 0); }\n"
         "    root = upper.elbow; }\n");
    tnJointImp* elbow = lookupjoint("arm.elbow", 0);
    float stiffness[3] = {1, 0, 0};
    // The first DOF's record is then set to 10 directly, and the text below must show that 10.00,
    // not the 1 passed here.
    elbow->setStiffness(stiffness);
    GetDofPhys(elbow->getDOFs())->stiffness = 10;
    const char* head = "joint elbow {\n"
                       "    connect upper.elbow to lower.elbow;\n"
                       "    type = R(x) * R(y) * R(z);\n"
                       "    llimit = (-45.0000deg,-45.0000deg,-45.0000deg);\n"
                       "    ulimit = (45.0000deg,45.0000deg,45.0000deg);\n";
    // Angles are read as plain degrees and written with four decimals and a deg suffix, so 10
    // becomes 10.0000deg.
    EXPECT_EQ(std::string(head) + "    displacement = (10.0000deg,0.0000deg,0.0000deg);\n" +
                  "    stiffness = (10.00,0.00,0.00);\n}\n",
              joint("arm.elbow"));
    // Without displacement, and with every stiffness 0, neither line.
    float none[3] = {0, 0, 0};
    // Setting every stiffness to 0 and passing 0 for the displacement flag removes exactly those
    // two lines; the rest of the text must stay the same.
    elbow->setStiffness(none);
    EXPECT_EQ(std::string(head) + "}\n", joint("arm.elbow", 0));
}

// A strength table as the writer has always formatted it: every number printed, then the line
// kept only when one of them is set.
std::string tableLine(tnJointImp* joint, const char* field, float (DofPhys::*table)[4][4])
{
    // Records whether a number in any DOF's table is nonzero. The text is built in full either
    // way, and the last line decides whether to keep it.
    bool any = false;
    std::string text = "(";
    char number[64];
    // One group per DOF, each with four rows of four numbers. For one DOF whose first number is 1,
    // the result is (((1,0,0,0),(0,0,0,0),(0,0,0,0),(0,0,0,0))).
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next) {
        const float(*rows)[4] = GetDofPhys(dof)->*table;
        text += dof == joint->getDOFs() ? "(" : ",(";
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                any = any || rows[r][k] != 0.0f;
                sprinttrimmed(number, rows[r][k]);
                // The first number of a row opens it, with a comma before the bracket from the
                // second row on. Later numbers are preceded by a comma, and the fourth closes the
                // row.
                text += (k ? "," : r ? ",(" : "(") + std::string(number) + (k == 3 ? ")" : "");
            }
        text += ")";
    }
    return any ? "    " + std::string(field) + " = " + text + ");\n" : "";
}

// Random joints of one to three DOFs, most with no table set and the rest with a few numbers of
// every size set: the joint's text is the text before, with each table line the old formatting
// gives at its place.
TEST_F(BlockWriters, RandomStrengthTablesWriteAsTheyAlwaysDid)
{
    // The joint has three DOFs in every round; what varies is the content of its six tables, two
    // for each DOF.
    load("figure arm { segment upper { } segment lower { }\n"
         "    site upper.elbow { } site lower.elbow { }\n"
         "    joint elbow { connect upper.elbow to lower.elbow; type = R(x) * R(y) * R(z); }\n"
         "    root = upper.elbow; }\n");
    tnJointImp* elbow = lookupjoint("arm.elbow", 0);
    // A fixed seed repeats the same sequence on each run, so a failing round can be reproduced by
    // its number.
    std::mt19937 random(94);
    // Gives a number from 0 to n - 1, so pick(4) == 0 is true about once in four.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Values that stress number formatting: negative, tiny, huge, and fractions without an exact
    // binary form.
    const float odd[] = {1.0f, -2.5f, 1e-7f, 3.0e9f, 0.1f, -1.0f / 3.0f, 16.5f, 123456.789f};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        for (tnDOF* dof = elbow->getDOFs(); dof; dof = dof->next)
            for (auto table : {&DofPhys::pdata, &DofPhys::ndata}) {
                float* numbers = &(GetDofPhys(dof)->*table)[0][0];
                // The same joint serves all rounds, so the numbers of the previous round are
                // cleared first.
                std::fill(numbers, numbers + 16, 0.0f);
                // About one table in four gets one to three numbers, and two of them may land on
                // the same slot. With six tables, roughly 18 rounds in 100 set none at all, which
                // covers the case where no table line is written.
                for (int set = pick(4) == 0 ? 1 + pick(3) : 0; set > 0; --set)
                    numbers[pick(16)] = pick(3) ? odd[pick(8)]
                                                : std::uniform_real_distribution<float>(-1e4f, 1e4f)(random);
            }
        const std::string text = joint("arm.elbow");
        const std::string tables = tableLine(elbow, "pdata", &DofPhys::pdata) +
                                   tableLine(elbow, "ndata", &DofPhys::ndata);
        const std::string head = "joint elbow {\n    connect upper.elbow to lower.elbow;\n";
        ASSERT_EQ(0u, text.find(head)) << text;
        // The two extra characters are the closing brace and newline. Without this check a text
        // that is too short would make the unsigned subtraction below wrap round.
        ASSERT_GE(text.size(), tables.size() + 2);
        // The tables must be the last thing before the closing brace, pdata ahead of ndata.
        EXPECT_EQ(tables + "}\n", text.substr(text.size() - tables.size() - 2)) << text;
        // The search for "data =" matches both field names, so it finds a table line written too
        // early or when nothing is set. The searched part reaches two characters into the first
        // table line, which is still indentation, not a name.
        EXPECT_EQ(std::string::npos, text.substr(0, text.size() - tables.size()).find("data =")) << text;
    }
}

TEST_F(BlockWriters, JointWithoutDofsWritesItsTransform)
{
    // With no type the joint has no angles to list, so its displacement is a transform. It is
    // written as a rotation in degrees followed by a translation in centimetres, both with four
    // decimals.
    load("figure b { segment s { } segment t { } site s.p { } site t.q { } root = s.p;\n"
         "    joint j { connect s.p to t.q; displacement = xyz(0, 0, 90) * trans(1, 2, 3); } }\n");
    EXPECT_EQ("joint j {\n"
              "    connect s.p to t.q;\n"
              "    displacement = xyz(0.0000deg,0.0000deg,90.0000deg) * "
              "trans(1.0000cm,2.0000cm,3.0000cm);\n"
              "}\n",
              joint("b.j"));
}

TEST_F(BlockWriters, SegmentsLightsAndSites)
{
    // The scene has one segment with a surface file, one with mass properties and two sites, and a
    // light, which is printed by the same segment helper below.
    load("figure f {\n"
         "    segment box { psurf = \"" + boxFile() + "\" * scale(2, 1, 1); }\n"
         "    segment body { centerofmass = (1, 2.5, 0); mass = 3; display_mode = \"wireframe\"; }\n"
         "    light lamp { intensity = 0.5; attenuation = (1, 0.25); color = (1, 0.5, 0); }\n"
         "    site body.top { location = trans(0, 1, 0); }\n"
         "    site body.grip { location = trans(0, 2, 0); localforce = (0, -9.8, 0); }\n"
         "    site body.top->visibility = 1;\n"
         "    root = body.top;\n"
         "}\n");
    // Only the start of the text is compared, the part that holds the relative file name and the
    // scale.
    std::string box = segment("f.box");
    EXPECT_EQ(0u, box.find("segment box {\n"
                           "    psurf = \"box.pss\" * "
                           "scale(2.000000,1.000000,1.000000);\n"))
        << box;
    // The ambient line appears although the input did not give one, with zeros.
    EXPECT_EQ("light lamp {\n"
              "    intensity = 0.50;\n"
              "    attenuation = (1,0.25);\n"
              "    color = (1.00,0.50,0.00);\n"
              "    ambient = (0.00,0.00,0.00);\n"
              "}\n",
              segment("f.lamp"));
    // Sites are written inside their segment's block. A site with a location and visibility uses
    // the short arrow form, one line per field, while the one with a local force gets a block of
    // its own.
    EXPECT_EQ("segment body {\n"
              "    display_mode = \"wireframe\";\n"
              "    centerofmass = (1.00cm,2.50cm,0.00cm);\n"
              "    mass = 3.0000g;\n"
              "    site top->location = trans(0.0000cm,1.0000cm,0.0000cm);\n"
              "    site top->visibility = 1;\n"
              "    site grip {\n"
              "        location = trans(0.0000cm,2.0000cm,0.0000cm);\n"
              "        localforce = (0.00,-9.80,0.00);\n"
              "    }\n"
              "}\n",
              segment("f.body"));
}

// Inertia, sphere and vrpd are the segment's own values with their own lines; the older form that
// kept them in the property list reads to the same values and is written the new way.
TEST_F(BlockWriters, InertiaSphereAndVrpdHaveTheirOwnLines)
{
    // The second form has the values between the property list markers, in a different order and
    // with different decimals, to show that neither affects the result.
    const char* forms[][2] = {
        {"now", "mass = 3; inertia = (1, 2.5, 3); sphere = 2; vrpd = 1.5;"},
        {"old", "mass = 3;\n/* start property list */\nvrpd = 1.5000;\nsphere = 2;\n"
                "inertia = (1,2.5000,3);\n/* end property list */\n"},
    };
    for (const auto& form : forms) {
        const std::string figure = form[0];
        // Each figure is named after its form, so the lookups below cannot find the figure of the
        // other round.
        load("figure " + figure + " { segment body { " + form[1] + " } site body.o { } root = body.o; }\n");
        tnSegmentImp* body = lookupsegment((figure + ".body").c_str(), 0);
        ASSERT_NE(nullptr, body) << figure;
        EXPECT_EQ(gVector(1, 2.5f, 3), body->getInertiaVector()) << figure;
        EXPECT_EQ(2.0f, body->getSphere()) << figure;
        // The vrpd is given inside the segment but read back from the figure.
        EXPECT_EQ(1.5f, lookupfigure(figure.c_str(), 0)->getVRPD()) << figure;
        // Both forms must produce this one text, with inertia, sphere and vrpd after the mass in a
        // fixed order.
        EXPECT_EQ("segment body {\n"
                  "    mass = 3.0000g;\n"
                  "    inertia = (1.00,2.50,3.00);\n"
                  "    sphere = 2.00;\n"
                  "    vrpd = 1.50;\n"
                  "    site o->location = trans(0.0000cm,0.0000cm,0.0000cm);\n"
                  "}\n",
                  segment((figure + ".body").c_str()));
    }
}

TEST_F(BlockWriters, IllegalNamesAreLegalisedWithAWarning)
{
    EXPECT_EQ("ok.name_1", legalname("ok.name_1"));
    EXPECT_TRUE(warnings().empty());
    // Each part between dots is corrected separately: 2nd gets a leading underscore because it
    // begins with a digit, the space in a b becomes an underscore, and segment, a word of the
    // language, gets a trailing one. Three corrections in one name still give a single warning.
    EXPECT_EQ("_2nd.a_b.segment_", legalname("2nd.a b.segment"));
    EXPECT_EQ(1u, warnings().size());
}

TEST_F(BlockWriters, FigureBlocksWriteNothing)
{
    char buffer[8] = "x";
    // Both calls get a null figure and must return 0.
    EXPECT_EQ(0, sprintfigure(buffer, nullptr, 0));
    EXPECT_EQ(0, sprintfiguredefinition(buffer, nullptr, "f", 0));
}

}  // namespace
