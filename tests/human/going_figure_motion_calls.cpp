// The motions' rows of the calls made on a figure cut loose (GoingFigureCalls.h).
#include "human/GoingFigureCalls.h"

namespace going {

std::vector<Call> motionCalls() { return {}; }

}  // namespace going
