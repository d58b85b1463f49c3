// The program's entry: uses both translation units.
#include <cstddef>

std::size_t firstLength();
std::size_t secondLength();

int main() { return firstLength() + secondLength() > 0 ? 0 : 1; }
