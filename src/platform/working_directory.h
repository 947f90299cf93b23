// The process's working directory as an absolute path.
#pragma once
#include <string>

namespace corvane {

// 0 with the path in `path`, or the errno of getcwd (ENOENT: the directory was removed).
int workingDirectory(std::string& path);

}  // namespace corvane
