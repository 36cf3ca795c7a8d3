#include "anthro/tnAnthroScript.h"

#include "tnMessages.h"

void reportMissingScriptMember(PyObject* owner, const char* ownerName, const char* name)
{
    // Without a running interpreter (no main module) there is no script to blame.
    if (tnPyImp::Load_Module(nullptr) == nullptr)
        return;
    if (owner == nullptr)
        error("anthro: no script module tnAnthro in the main namespace to ask for %s\n", name);
    else
        error("anthro: %s has no %s\n", ownerName, name);
}
