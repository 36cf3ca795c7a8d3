#pragma once
// Checks of the scene's consistency.

// Checks the scene's figures, segments, sites and joints for membership and connectivity: 1, or 0
// with "verify: tree out of date!\n" when the environment tree is out of date.
int VerifyEnvironment();
