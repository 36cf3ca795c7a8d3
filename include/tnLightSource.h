#pragma once
// tnLightSource: the lighting parameters that a light segment carries for the host's display. Only
// the parts the figure model uses so far are declared.
#include "tnObject.h"

class tnType;

class tnLightSource : public tnObject {
public:
    tnLightSource();
    ~tnLightSource() override;
    tnLightSource(const tnLightSource&) = delete;
    tnLightSource& operator=(const tnLightSource&) = delete;

    static tnType* getClassType();

private:
    static void initClass();

    static tnType* s_classType;
};

// Deletes the light (null is ignored).
void DeleteLight(tnLightSource* light);
