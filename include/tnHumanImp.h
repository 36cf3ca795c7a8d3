#pragma once
// tnHumanImp: the human model behind tnHuman. For now it carries what the simulation step uses:
// the per-tick behaviour passes and the recorded centre of mass of the balance passes.
#include "gVector.h"
#include "tnHuman.h"

class tnHumanImp : public tnHuman {
public:
    tnHumanImp() = default;

    // The human's behaviours, run before each solver pass; 1.
    virtual int execBehaviors();
    // The behaviours that follow the solver pass; 1.
    virtual int execPostBehaviors();

    // The centre of mass recorded around each balance solve.
    const gVector& getRecordedCOM() const { return m_recordedCOM; }
    void setRecordedCOM(const gVector& com) { m_recordedCOM = com; }

protected:
    ~tnHumanImp() override = default;

private:
    gVector m_recordedCOM;
};
