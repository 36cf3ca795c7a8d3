// The smallest useful program on Tarn: boot the library, read a scene, bend a joint, ask where a
// site now is and write the scene back.
//
//   tarn_example <library root> <scene.env> <copy.env>
//
// The library root is the directory that holds library/script (a build directory is one).
#include <cstdio>
#include <cstring>

#include "gVector.h"
#include "tnFileWriters.h"
#include "tnJointFunctions.h"
#include "tnKit.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSite.h"

// The library says why a scene does not read only to the handlers it is given: without them a typo
// in a scene ends the program without a word.
int showMessage(char* text, int)
{
    size_t length = strlen(text);
    fprintf(stderr, "%s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s library-root scene.env copy.env\n", argv[0]);
        return 2;
    }
    seterrorhandler(showMessage);
    setwarninghandler(showMessage);
    if (!tnKit::Init(argv[1], nullptr, nullptr, 0) || !env->load(argv[2]))
        return 1;
    tnJoint* elbow = env->findJoint("arm.elbow");
    tnSite* wrist = env->findSite("arm.lower.wrist");
    if (elbow == nullptr || wrist == nullptr) {
        fprintf(stderr, "the scene has no arm.elbow joint or arm.lower.wrist site\n");
        return 1;
    }
    const float bend[] = {0.5f, 0.0f, 0.0f};  // radians about x, y and z
    SetJointAngles(elbow, bend, 0);
    gVector at;
    wrist->getGlobalPosition(at);
    printf("arm.lower.wrist is at %.3f %.3f %.3f\n", at.v[0], at.v[1], at.v[2]);
    return WriteEnvironment(argv[3], 1, 1, nullptr, 0) ? 0 : 1;
}
