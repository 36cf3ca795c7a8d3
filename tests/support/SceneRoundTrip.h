#pragma once
// The scene written with its postures, read into an emptied scene without its materials (clearing
// keeps them, which would hide one the file lost) and written again: a scene whose file gives it
// back writes the same text both times.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gList.h"
#include "support/ScratchDir.h"
#include "tnConstraint.h"
#include "tnMaterialImp.h"
#include "tnScene.h"

class SceneRoundTrip {
public:
    // The scene as written now.
    std::string written()
    {
        EXPECT_EQ(1, env->save(path().c_str(), 1));
        std::ifstream file(path());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The scene written into first, read into an emptied scene and written again into second;
    // the loader's answer.
    int readBack(std::string& first, std::string& second)
    {
        first = written();
        env->clear();
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
            tnConstraint::destroy(c);
        tnMaterialImp::destroy(env, nullptr);
        const int loaded = env->load(path().c_str());
        second = written();
        return loaded;
    }

    // Expects the scene to load without a fault and to write the same text again.
    void expectReadsBackAsWritten()
    {
        std::string first, second;
        ASSERT_EQ(1, readBack(first, second));
        EXPECT_EQ(first, second);
    }

private:
    std::string path() const { return dir.path() + "/scene.env"; }

    ScratchDir dir;
};
