// Geometry handlers: the loader registry and the "geometry" property of figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScriptFileFinding.h"
#include "support/ScratchDir.h"
#include "support/StartUp.h"
#include "support/ValueTrees.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGeometryHandler.h"
#include "tnPropertyList.h"
#include "tnSegmentImp.h"

namespace {

using Type = tnGeometryHandler::geometryType;
// Two host kinds made from numbers; the tests need them to be different keys.
const Type OBJ = static_cast<Type>(7);
const Type STL = static_cast<Type>(8);

// The list pointer may be null, as when there is no registry yet, and that counts as no handlers.
int handlerCount()
{
    return tnGeometryHandler::s_handlerList ? int(tnGeometryHandler::s_handlerList->size()) : 0;
}

// What recordingLoader was given on its latest call. Nothing resets it, so the count of 1 expected
// below holds only if no earlier test in the same process has reached the loader.
struct LoaderCall {
    int calls = 0;
    tnObject* object = nullptr;
    Type type{};
    float version = 0;
    std::string file;
};
LoaderCall lastCall;

// Splits the value the way a real loader would, to get at the file name after the type and
// version. The 42 is a recognisable answer that shows whether loadFor hands the loader's result
// back.
int recordingLoader(tnObject*& object, tnValue* value, Type type, float version)
{
    char* kind = nullptr;
    float v = 0;
    tnValue* rest = nullptr;
    tnGeometryHandler::getFileTypeAndVersion(value, kind, v, rest);
    char* file = nullptr;
    if (rest)
        rest->get(file);
    // The values must follow the field order of LoaderCall. The old count is read before the
    // assignment replaces it.
    lastCall = {lastCall.calls + 1, object, type, version, file ? file : ""};
    return 42;
}

// The text of the third element of a figure's "geometry" property ("" when there is none).
std::string geometryFile(tnObject* object)
{
    tnValue value;
    if (!object->getProperty("geometry", &value) || value.kind != tnValue::V_VECTOR)
        return "";
    // A vector's ref.object is its first element and the others follow through next. Stepping
    // twice needs at least two elements; with exactly two, third is null and the result is empty.
    tnValue* third = static_cast<tnValue*>(value.ref.object)->next->next;
    char* file = nullptr;
    return third && third->get(file) ? file : "";
}

}  // namespace

TEST(GeometryHandler, RegistryWaitsForInit)
{
    // This test needs a process in which Init has not run: the first Init answers 1 and the second
    // 0. Before it, adding and removing both answer 1 and the registry ends up with no handlers.
    EXPECT_EQ(tnGeometryHandler::addLoader(OBJ, "obj", 1.0f, recordingLoader), 1);
    EXPECT_EQ(tnGeometryHandler::removeLoader(OBJ, "obj", 1.0f), 1);
    EXPECT_EQ(handlerCount(), 0);
    EXPECT_EQ(tnGeometryHandler::Init(), 1);
    EXPECT_EQ(tnGeometryHandler::Init(), 0);
}

TEST(GeometryHandler, AddLoaderRefusesBadPriorityAndKeepsOneHandlerPerKey)
{
    tnGeometryHandler::Init();
    // A version of 0.5 and a null name are each refused with 0, and the count shows that neither
    // left a handler behind.
    EXPECT_EQ(tnGeometryHandler::addLoader(OBJ, "obj", 0.5f, recordingLoader), 0);
    EXPECT_EQ(tnGeometryHandler::addLoader(OBJ, nullptr, 1.0f, recordingLoader), 0);
    EXPECT_EQ(handlerCount(), 0);
    EXPECT_EQ(tnGeometryHandler::addLoader(OBJ, "obj", 1.0f, recordingLoader), 1);
    // Adding the same type, name and version again succeeds, but the count stays at 1.
    EXPECT_EQ(tnGeometryHandler::addLoader(OBJ, "obj", 1.0f, recordingLoader), 1);
    EXPECT_EQ(handlerCount(), 1);
    // Type, name and version each make a handler of its own.
    EXPECT_EQ(tnGeometryHandler::addLoader(STL, "obj", 1.0f, recordingLoader), 1);
    EXPECT_EQ(tnGeometryHandler::addLoader(OBJ, "obj", 2.0f, recordingLoader), 1);
    EXPECT_EQ(handlerCount(), 3);

    // Versions match exactly: 1.5 lies between the registered 1.0 and 2.0 and removes neither.
    EXPECT_EQ(tnGeometryHandler::removeLoader(OBJ, "obj", 1.5f), 0);
    EXPECT_EQ(tnGeometryHandler::removeLoader(OBJ, "obj", 1.0f), 1);
    EXPECT_EQ(tnGeometryHandler::removeLoader(OBJ, "obj", 1.0f), 0);
    EXPECT_EQ(handlerCount(), 2);
}

TEST(GeometryHandler, HostLoaderIsCalledForItsTypeAndVersion)
{
    startUp();
    tnGeometryHandler::Init();
    tnGeometryHandler::addLoader(OBJ, "obj", 2.0f, recordingLoader);
    Values values;
    tnObject* figure = new tnFigureImp("fig");
    tnValue* geometry = values.keep(vec({str("obj"), num(2), str("/data/arm.obj")}));

    EXPECT_EQ(tnGeometryHandler::loadFor(figure, geometry, OBJ), 42);
    EXPECT_EQ(lastCall.calls, 1);
    EXPECT_EQ(lastCall.object, figure);
    EXPECT_EQ(lastCall.type, OBJ);
    EXPECT_FLOAT_EQ(lastCall.version, 2.0f);
    EXPECT_EQ(lastCall.file, "/data/arm.obj");

    // Another host kind, another version or another type text finds no loader.
    EXPECT_EQ(tnGeometryHandler::loadFor(figure, geometry, STL), 0);
    EXPECT_EQ(tnGeometryHandler::loadFor(
                  figure, values.keep(vec({str("obj"), num(1), str("a.obj")})), OBJ), 0);
    EXPECT_EQ(tnGeometryHandler::loadFor(
                  figure, values.keep(vec({str("stl"), num(2), str("a.stl")})), OBJ), 0);
    // The count has not moved, so none of the three mismatches reached the loader.
    EXPECT_EQ(lastCall.calls, 1);
}

TEST(GeometryHandler, SplitsTypeVersionAndRest)
{
    Values values;
    char* type = nullptr;
    float version = 0;
    tnValue* rest = nullptr;
    tnValue* full = values.keep(vec({str("obj"), num(1.5f), str("a.obj"), num(3)}));
    ASSERT_EQ(tnGeometryHandler::getFileTypeAndVersion(full, type, version, rest), 1);
    EXPECT_STREQ(type, "obj");
    EXPECT_FLOAT_EQ(version, 1.5f);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->kind, tnValue::V_STRING);
    // The rest is still a linked chain: the file name comes first and the extra number follows it.
    EXPECT_EQ(rest->next->kind, tnValue::V_NUMBER);

    EXPECT_EQ(tnGeometryHandler::getFileTypeAndVersion(values.keep(vec({str("obj"), num(1)})),
                                                       type, version, rest), 1);
    // Type and version alone are enough for success, so a caller must check rest for null before
    // reading it, as recordingLoader does.
    EXPECT_EQ(rest, nullptr);
    // In order: not a vector, no version, a version given as text, and a type given as a number.
    tnValue* refused[] = {
        values.keep(str("obj")),
        values.keep(vec({str("obj")})),
        values.keep(vec({str("obj"), str("1"), str("a.obj")})),
        values.keep(vec({num(1), num(1), str("a.obj")})),
    };
    for (tnValue* value : refused)
        EXPECT_EQ(tnGeometryHandler::getFileTypeAndVersion(value, type, version, rest), 0);
}

TEST(GeometryHandler, FigureGeometryPropertyGetsTheFullPath)
{
    startUp();
    ScriptFileFinding files;
    tnGeometryHandler::Init();
    ScratchDir dir;
    std::string full = dir.write("arm.obj", "o arm\n");
    // Puts the scratch folder on the search path, which is what lets the bare name "arm.obj" be
    // found.
    ASSERT_EQ(installfile(dir.path().c_str()), 1);
    Values values;
    auto* figure = new tnFigureImp("fig");
    auto* segment = new tnSegmentImp("seg", figure);

    assignproperty("geometry", values.keep(vec({str("obj"), num(2), str("arm.obj")})), 0, figure);
    // The expected path is made canonical because the scratch folder's own path may contain
    // symbolic links.
    EXPECT_EQ(geometryFile(figure), std::filesystem::canonical(full).string());

    // Segments are left alone; a file that is not found stays as written.
    assignproperty("geometry", values.keep(vec({str("obj"), num(2), str("arm.obj")})), 0,
                   segment);
    EXPECT_EQ(geometryFile(segment), "arm.obj");
    assignproperty("geometry", values.keep(vec({str("obj"), num(2), str("leg.obj")})), 0, figure);
    EXPECT_EQ(geometryFile(figure), "leg.obj");
    // A version that is no number: the value is not a geometry vector.
    assignproperty("geometry", values.keep(vec({str("obj"), str("2"), str("arm.obj")})), 0,
                   figure);
    // The file could be found, yet the name stays as written, so the path is filled in only for a
    // value that splits into type and version.
    EXPECT_EQ(geometryFile(figure), "arm.obj");
}
