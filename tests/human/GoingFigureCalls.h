#pragma once
// Calls made on the test human after its figure was cut loose from the site it hung from, so that
// the first placement any of them reaches destroys the figure. Each row sets up what it needs while
// the figure still hangs, then makes its call; the call must touch nothing freed and answer what
// the library promises for a figure that went or is going.
#include <functional>
#include <string>
#include <vector>

class tnHumanImp;

namespace going {

// How the human stands when it is cut loose.
enum class Stance { Standing, Seated };

struct Call {
    std::string what;
    // Run while the figure still hangs from its site; may be empty.
    std::function<void(tnHumanImp*, Stance)> before;
    // The call on the figure cut loose: true when it answered as it must.
    std::function<bool(tnHumanImp*, Stance)> call;
};

// tnHuman and tnHumanImp, the human flat functions, humanBehaviors.h, tnHumanUtility, postures
// and poses.
std::vector<Call> humanCalls();
// Every motion code's public methods (init, setParams, updatetime, preaction, apply, postaction),
// motion groups and the timeline.
std::vector<Call> motionCalls();

}  // namespace going
