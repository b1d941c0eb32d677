#pragma once

namespace shell {

// Assembles the application, builds the Context on a thread with a large stack and runs the
// application. Returns only if the application run returns without error.
void run();

}  // namespace shell
