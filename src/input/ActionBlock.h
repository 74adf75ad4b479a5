#pragma once
// Set while a background job runs: key input is then dropped before any
// widget or shortcut sees it, and the view shows the job's name.
#include <string>

extern bool allActionsBlocked;
// The name of the job that blocks them ("Loading", "Capturing"), shown by the
// view while it runs; written together with allActionsBlocked.
extern std::string allActionsBlockedName;
