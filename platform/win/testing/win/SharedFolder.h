// The folders of ../shared beside the tree that some tests read (other
// makers' traces, the analysis links). The tree does not hold them: a test
// that reads one fails, naming the folder, when it is absent, instead of
// passing with fewer files. Every test program gets PROJECT_SHARED_DIR.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace win::testing {

// The shared folder `name`; a failure of the running test when it is not there.
inline std::filesystem::path SharedFolder(std::string_view name)
{
  const char* root = std::getenv("PROJECT_SHARED_DIR");
  if (root == nullptr || *root == '\0') {
    ADD_FAILURE() << "PROJECT_SHARED_DIR is not set: this test reads ../shared/" << name;
    return {};
  }
  const std::filesystem::path folder = std::filesystem::path(root) / name;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    ADD_FAILURE() << "this test needs the shared folder " << folder << " (../shared/" << name
                  << " beside the tree), which is missing";
  return folder;
}

// A file of the shared folder; a failure that names it when it is missing.
inline std::filesystem::path SharedFile(std::string_view folder, std::string_view file)
{
  const std::filesystem::path dir = SharedFolder(folder);
  const std::filesystem::path path = dir / file;
  std::error_code error;
  if (std::filesystem::is_directory(dir, error) && !std::filesystem::is_regular_file(path, error))
    ADD_FAILURE() << "this test needs the shared file " << path << ", which is missing";
  return path;
}

// The shared folder's files with the extension, sorted; a failure when
// there are none.
inline std::vector<std::filesystem::path> SharedFiles(std::string_view folder, std::string_view extension)
{
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = SharedFolder(folder);
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error))
    return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.path().extension() == extension)
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (files.empty())
    ADD_FAILURE() << "the shared folder " << dir << " holds no " << extension << " file";
  return files;
}

}  // namespace win::testing
