/*
 * Defines the two block globals, initially unblocked and without a job name.
 */
#include "input/ActionBlock.h"

bool allActionsBlocked = false;
std::string allActionsBlockedName;
