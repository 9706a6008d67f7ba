#include "fuzz_world.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vellumar::fuzz {
namespace {

std::filesystem::path& folderSlot() {
  static std::filesystem::path folder;
  return folder;
}

void removeFolder() {
  std::error_code ignored;
  if (!folderSlot().empty()) std::filesystem::remove_all(folderSlot(), ignored);
}

}  // namespace

const std::filesystem::path& programFolder() {
  std::filesystem::path& folder = folderSlot();
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellumar-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    folder = name.data();
    std::atexit(removeFolder);
  }
  return folder;
}

std::filesystem::path writeInput(const std::string& name, const uint8_t* data, size_t size) {
  std::filesystem::path path = programFolder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

World::World() {
  state.folders.programFolder = programFolder();
  state.folders.shippedFolder = programFolder();
  // Nothing a fuzz input does may reach past this machine.
  for (auto& address : state.addresses.serverAddress) address.clear();
  state.addresses.webSite = "http://127.0.0.1:9";
  state.addresses.supportMail.clear();
}

}  // namespace vellumar::fuzz
