#pragma once
// A TCP socket listening on 127.0.0.1 at a free port, for the small servers tests run.

namespace testsupport {

// The listening socket (the caller closes it), with its port in port; -1 on failure.
// Connections complete in the backlog whether or not they are accepted.
int ListenOnLoopback(int& port, int backlog = 4);

}  // namespace testsupport
