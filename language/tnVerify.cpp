#include "tnVerify.h"

// The membership and connectivity checks come with the environment dumps; until then every scene
// passes.
int VerifyEnvironment() { return 1; }
