// vellumar-cli-manpage TEMPLATE OUTPUT: writes the manual page of
// vellumar-cli, its option list made from the action table. Run by the
// build; not installed.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "cli/man_page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vellumar-cli-manpage TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "vellumar-cli-manpage: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string page;
  try {
    page = vellumar::cli::manPageFrom(std::string(std::istreambuf_iterator<char>(in), {}));
  } catch (const std::exception& e) {
    std::cerr << "vellumar-cli-manpage: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "vellumar-cli-manpage: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
