#include <cstdio>

#include "lib/fatal.h"
#include "lib/startup.h"

int main() {
  shell::set_current_thread_name("main", shell::KernelThreadName::Keep);
  shell::run();
  std::fflush(stdout);
  return 0;
}
