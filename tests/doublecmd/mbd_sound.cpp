// mbd_sound IMAGE: whether a BS-DOS image is consistent, read by the tests'
// own independent reader (tests/fixtures/mbd_check.h), for the checks in the
// real host. Prints each problem and the live files with their chains' lengths;
// exit code 1 when there is a problem.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fixtures/mbd_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: mbd_sound IMAGE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    fprintf(stderr, "mbd_sound: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Real disks may record lengths their chains do not hold exactly.
  fixtures::MbdReading reading = fixtures::ReadMbd(image, false);
  for (const std::string& problem : reading.problems) printf("problem: %s\n", problem.c_str());
  printf("free sectors: %u\norphans: %zu\n", reading.freeSectors, reading.orphans.size());
  for (const fixtures::MbdFileReading& entry : reading.files)
    printf("file %u %u\n", entry.directory, entry.dataLength);
  return reading.problems.empty() ? 0 : 1;
}
