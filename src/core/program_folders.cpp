#include "core/program_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vellumar {

namespace {

namespace fs = std::filesystem;

// The per-user base folder: the XDG variable when it holds an absolute path
// (the XDG rule: a relative one is ignored), else HOME + fallback. Empty when
// neither can be had.
fs::path userBase(const EnvironmentLookup& environment, const char* variable, const char* fallback) {
  if (const char* value = environment(variable); value && *value && fs::path(value).is_absolute())
    return value;
  const char* home = environment("HOME");
  if (!home || !*home || !fs::path(home).is_absolute()) return {};
  return fs::path(home) / fallback;
}

// base / "vellumar", created when missing; empty when it cannot be had.
fs::path userFolder(const fs::path& base) {
  if (base.empty()) return {};
  fs::path folder = base / "vellumar";
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return folder;
  fs::create_directories(base, ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && !fs::is_directory(folder, ec)) return {};
  return folder;
}

}  // namespace

bool folderIsWritable(const fs::path& folder) {
  // The effective user's rights, as file creation sees them.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

ProgramFolders findProgramFolders(const fs::path& executableFolder, const fs::path& shippedRelative,
                                  const EnvironmentLookup& environment) {
  ProgramFolders folders;
  std::error_code ec;
  folders.shipped = executableFolder;
  if (!fs::exists(executableFolder / "default.sex", ec) && !shippedRelative.empty()) {
    fs::path installed = (executableFolder / shippedRelative).lexically_normal();
    if (fs::is_directory(installed, ec)) folders.shipped = installed;
  }

  folders.settings = executableFolder;
  folders.work = executableFolder;
  if (folderIsWritable(executableFolder)) return folders;
  if (fs::path config = userFolder(userBase(environment, "XDG_CONFIG_HOME", ".config")); !config.empty())
    folders.settings = config;
  if (fs::path cache = userFolder(userBase(environment, "XDG_CACHE_HOME", ".cache")); !cache.empty())
    folders.work = cache;
  return folders;
}

ProgramFolders findProgramFolders(const fs::path& executableFolder) {
  return findProgramFolders(executableFolder, VELLUMAR_SHIPPED_RELATIVE,
                            [](const char* name) -> const char* { return std::getenv(name); });
}

fs::path executableFolder(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}

}  // namespace vellumar
