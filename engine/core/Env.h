#pragma once
// Switches read from the environment (LS_DEBUG, LS_UPDATE_DUMPS, ...).

namespace eng {

// Unset, "", "0", "off", "no" or "false": off; "1", "on", "yes" or "true": on. Any other value
// is reported on stderr, naming the switch and what it takes, and counts as off.
bool envSwitch(const char* name);

}  // namespace eng
