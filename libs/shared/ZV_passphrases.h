#pragma once

#include "PIString.h"

// The pass phrases from which the transports and the interface cache derive their keys. Each is a
// setting (organisation "ZVK", application "TolvRemote") with the system's default; panel and server
// must agree on the discovery and session phrases.
PIString discoveryPassPhrase();
PIString sessionPassPhrase();
PIString cachePassPhrase();
