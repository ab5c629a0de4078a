// A dynamically linked C++ "hello": the least a C++ program does from exec to
// its first words, the floor of the door's start-up.
#include <iostream>

int main() {
  std::cout << "hello" << std::endl;
  return 0;
}
