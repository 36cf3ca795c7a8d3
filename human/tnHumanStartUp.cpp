// The start-up steps of the human model, as far as they exist: weak, so that the balance
// behaviours take them over.
#include "tnHuman.h"

__attribute__((weak)) tnHuman::BalanceSettings tnHuman::balance = {0, 0.0f, 0.0f};
