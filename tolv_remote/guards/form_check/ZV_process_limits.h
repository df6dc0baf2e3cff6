#pragma once

// The form checker's hold on itself, taken before it reads anything a server sent. Each returns false when the
// kernel refused it, and the checker then tries nothing.

// Closes every descriptor but standard input, output and error: whatever the panel had open that a child may
// inherit (a connection, a file) is out of reach from here on.
bool closeInheritedDescriptors();

// Sets the limits for good, hard limits too, so that nothing run later may raise them: at most dataMiB of
// writable private memory, cpuSeconds of processor time (a signal, then a kill a second later), wallSeconds
// from now (a signal), and no core file. A build with a sanitizer, which reserves terabytes of writable
// address space for its shadow memory, has its resident set bounded instead (hard_rss_limit_mb, at 2 GiB).
bool limitProcess(int dataMiB, int cpuSeconds, int wallSeconds);

// The checker is killed when the panel ends, at whatever point of a trial.
bool endWithParent();
