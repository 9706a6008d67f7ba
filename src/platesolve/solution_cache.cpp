#include "platesolve/solution_cache.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "core/errors.h"
#include "core/file_replace.h"
#include "fits/header_cards.h"
#include "fits/raw_file.h"

namespace vellumar {

namespace {

// FNV-1a, 64 bits: stable across runs and builds, unlike std::hash.
struct Fnv {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 0x100000001b3ull;
  }
  void add(uint64_t number) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    add(bytes, 8);
  }
};

std::string readWhole(const std::filesystem::path& path) {
  RawFileReader file(path);
  std::string bytes(static_cast<size_t>(file.size()), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    size_t n = file.read(bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

void writeFresh(const std::filesystem::path& target, const std::string& bytes) {
  FreshFile file(target);
  file.write(bytes.data(), bytes.size());
  file.commit(true);
}

}  // namespace

std::string solutionKey(const std::vector<FileIdentity>& images, std::string_view form) {
  Fnv hash;
  hash.add(images.size());
  for (const FileIdentity& image : images) {
    hash.add(image.device);
    hash.add(image.inode);
    hash.add(static_cast<uint64_t>(image.size));
    hash.add(static_cast<uint64_t>(image.modifiedNs));
  }
  hash.add(form.data(), form.size());
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value));
  return text;
}

std::filesystem::path cachedSolutionPath(const std::filesystem::path& cacheFolder, const std::string& key) {
  return cacheFolder / (key + ".wcs");
}

std::optional<std::filesystem::path> findCachedSolution(const std::filesystem::path& cacheFolder,
                                                       const std::string& key) {
  const std::filesystem::path path = cachedSolutionPath(cacheFolder, key);
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
  try {
    RawFileReader file(path);
    if (file.size() == 0 || file.size() % fitsRecordBytes != 0) return std::nullopt;
    std::vector<std::string> cards;
    if (!readHeaderRecords(file, KeptCards::beforeEnd, &cards)) return std::nullopt;
    if (cards.empty() || !cardKeywordIs(cards.front(), "SIMPLE")) return std::nullopt;
    if (cardInteger(cards, "NAXIS") != 0 || !findCard(cards, "CTYPE1")) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return path;
}

std::filesystem::path keepSolution(const std::filesystem::path& solution, const std::filesystem::path& cacheFolder,
                                   const std::string& key) {
  const std::string bytes = readWhole(solution);
  std::error_code error;
  if (!std::filesystem::is_directory(cacheFolder, error)) {
    std::filesystem::create_directories(cacheFolder, error);
    if (error) throwCannotWrite(cachedSolutionPath(cacheFolder, key), error.value());
    ::chmod(cacheFolder.c_str(), 0700);
  }
  const std::filesystem::path target = cachedSolutionPath(cacheFolder, key);
  writeFresh(target, bytes);
  return target;
}

void saveSolutionCopy(const std::filesystem::path& solution, const std::filesystem::path& target) {
  writeFresh(target, readWhole(solution));
}

}  // namespace vellumar
