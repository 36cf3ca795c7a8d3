#include "tnHuman.h"

#include "tnObject.h"

int doHumanBehaviors = 1;

// No body-part recognition exists yet, so no figure becomes a human and no skin is asked for.
tnHuman* tnHuman::initHuman(tnFigure* figure, int* ok)
{
    (void)figure;
    if (ok)
        *ok = 1;
    return nullptr;
}

int tnHuman::destroy(tnHuman* human)
{
    delete human;
    return 1;
}

tnHuman::tnHuman() { tnObject::enterLive(this, "tnHuman"); }

tnHuman::~tnHuman() { tnObject::leaveLive(this, "tnHuman"); }
