#pragma once

// The one way a class's tests look at its private state: the class befriends ZVTestAccess of itself, and
// only its tests define that struct. So no production header names a test, and the tests' own fixtures
// may change without touching one.
template <typename T>
struct ZVTestAccess;
