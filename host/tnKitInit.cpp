// The boot: tnKit::Init for a host application, tarnKitInit for a stand-alone program, and the
// start-up that both run.
#include <cstdlib>
#include <string>

#include "sg.h"
#include "sgFactory.h"
#include "tnChannel.h"
#include "tnChannelSet.h"
#include "tnDeferredDestruction.h"
#include "tnFindfile.h"
#include "tnGeometryHandler.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnKeywords.h"
#include "tnKit.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnPlatform.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnScene.h"
#include "tnTimeline.h"
#include "tnTypeTable.h"

namespace {

enum BootState { NOT_BOOTED = 0, BOOTED = 1, FAILED = -1 };
enum Mode { HOST = 1, STAND_ALONE = 2 };
constexpr int INITED = 42;

int bootState = NOT_BOOTED;
// Separate from bootState because both start-up routes set it, and only once all of kitInit() has
// succeeded. The stand-alone route leaves bootState alone.
int initedMarker = 0;

sgFactory* defaultFactory()
{
    // Made only when no factory was supplied, and then kept for the life of the process.
    static sgFactory* factory = new sgFactory;
    return factory;
}

// Steps 1 to 6: the records, the factory, the clock, the keyword tables in their fixed order, the
// scene and the factories.
void startSubsystems(sgFactory* factory)
{
    tnGlobal::setStartValues();
    tn.timeline = new tnTimeline;
    tnHuman::balance = {5, 1.0f, 1.0f};
    // Set before the scene and the factories start, because a glyph constructed while sg::factory
    // is null gets no peer.
    sg::factory = factory ? factory : defaultFactory();
    tnPlatform::Init();
    InitTamselParser();
    InitChannelParseTab();
    InitMotionParseTab();
    InitHumanParseTab();
    tnGeometryHandler::Init();
    tnScene::Init();
    tnMotion::Init();
    tnChannel::Init();
    tnTypeTable::Init();
}

// A failure leaves what the earlier steps made in place.
int kitInit(Mode mode, const char* root, const char* installPath, sgFactory* factory,
            int pyRunning)
{
    startSubsystems(factory);
    if (!tnPyImp::Init(0, nullptr, root, pyRunning)) {
        error("ERROR: Python did not initialize properly.\n");
        return 0;
    }
    // Needs the interpreter from the step before. It also proves that the library's own Python
    // files can be reached from the given root.
    if (!tnPy::evalSimple("import tnFindfile")) {
        error("Python ERROR: cannot find 'tnFindfile'.\n");
        return 0;
    }
    // A stand-alone start passes no installation path and skips this step.
    if (mode == HOST && !setinstallationpaths(installPath, root)) {
        error("no data files\a!\n");
        return 0;
    }
    tnMaterialImp::loadUserPalette();
    info("toolkit started.\n");
    initedMarker = INITED;
    return 1;
}

}  // namespace

int tnKit::Init(const char* root, sgFactory* factory, const char* installPath, int pyRunning)
{
    tnDeferredDestruction deferred;
    // A repeated call succeeds without looking at its arguments, so the first factory and root
    // stay in force.
    if (bootState == BOOTED)
        return 1;
    if (bootState == FAILED) {
        error("Previous attempt to boot toolkit failed, restart!\n");
        return 0;
    }
    // A TR_KIT already in the environment wins over root. The name resolves to tnKit::putenv,
    // which copies the text, so the temporary string may go.
    if (getenv("TR_KIT") == nullptr && root)
        putenv(("TR_KIT=" + std::string(root)).c_str());
    info("%s", getCopyright());
    info("%s", getVersion());
    info("%s", getBuildInfo());
    // Marked before the work starts, so an Init() call made from within the start-up returns 1 at
    // once instead of booting again; a failure then overwrites it.
    bootState = BOOTED;
    if (!kitInit(HOST, root, installPath, factory, pyRunning)) {
        bootState = FAILED;
        return 0;
    }
    return 1;
}

int tnKit::isInited() { return initedMarker == INITED ? 1 : 0; }

int tarnKitInit()
{
    tnDeferredDestruction deferred;
    tnKit::setHostName("tarn2");
    info("%s", tnKit::getCopyright());
    info("%s", tnKit::getVersion());
    const char* tr = getenv("TR");
    if (tr == nullptr) {
        error("tr: You have not set the TR environment variable!\n"
              "TR should be set to point to the root of the Tarn distribution\n");
        exit(-1);
    }
    // Copied because later changes to the environment may invalidate what getenv() returned.
    std::string root = tr;
    return kitInit(STAND_ALONE, root.c_str(), nullptr, sg::factory, 0);
}
