#pragma once
// The programs hold secrets in their memory for their whole run: the operator PIN typed, a new
// PIN, the manufacturer codes and the factory switch read from the factory settings file. A core
// dump (SIGQUIT, a crash, with `ulimit -c unlimited`) would write them into a file anyone with
// the user's rights may read; a process that may be dumped may also be read by a debugger of
// the same user. Each program calls this first thing in its main.

namespace nx410 {

// Makes the process non-dumpable (Linux: PR_SET_DUMPABLE 0, which also keeps other processes
// of the user from reading its memory) and its core-file limit zero. Nothing on a system
// without them.
void keepSecretsOutOfCoreDumps();

} // namespace nx410
