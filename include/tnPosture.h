#pragma once
// tnPosture: a named posture of a figure, held in the figure's posture list. For now only what the
// figure and posture blocks of the description language reach: making, finding and the figure.
#include "tnObject.h"

class tnFigure;

class tnPosture : public tnObject {
public:
    // A new posture of the figure, appended to its posture list.
    tnPosture(tnFigure* figure, const char* name);
    ~tnPosture() override;
    tnPosture(const tnPosture&) = delete;
    tnPosture& operator=(const tnPosture&) = delete;

    static tnType* getClassType();
    // The figure's posture of that name; null when none.
    static tnPosture* find(tnFigure* figure, const char* name);
    // Deletes a posture the figure's list held, as that list goes; 1.
    static int release(void* posture);

    tnFigure* getFigure() const { return m_figure; }

private:
    tnFigure* m_figure;
    static tnType* s_classType;
};
