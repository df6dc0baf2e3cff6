#pragma once

#include "PIString.h"

// Compares the first n dot-separated numbers of two versions (missing or non-numeric parts count 0):
// negative when a is newer than b, 0 when equal, positive when a is older.
int versionCompare(const PIString& a, const PIString& b, int n);
