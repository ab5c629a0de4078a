// The floor for an idle door's wake-ups: a process that does nothing but
// wake once a second from poll(), as an idle door's wait does.
#include <poll.h>

int main() {
  for (;;) poll(nullptr, 0, 1000);
}
