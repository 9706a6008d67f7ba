// What the notices keep between showing an update and downloading it.
#pragma once

#include <string>

namespace vellumar {

struct NoticeState {
  // The address of the latest version's download, from the second line of
  // the version notice (run/notices); opened by "DownLoad Update".
  std::string updateUrl;
};

}  // namespace vellumar
