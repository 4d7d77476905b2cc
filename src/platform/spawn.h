// What the two ways of running a child share (process.cpp, process_output.cpp):
// the spawn itself, its file actions and the wait for its end. Only this
// layer's process code uses it.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fd.h"
#include "platform/process.h"
#include "platform/result.h"

namespace logweed::platform::detail {

// The file actions of one spawn, destroyed on every path.
class FileActions {
 public:
  FileActions() : error_(::posix_spawn_file_actions_init(&actions_)) {}
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (error_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
  }
  [[nodiscard]] int error() const { return error_; }
  posix_spawn_file_actions_t& get() { return actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_;
};

// The descriptors a stop signal's handler closes before it waits for the
// child: the reading ends of its outputs (-1 for none).
using ChildOutputs = std::pair<int, int>;

// Spawns the child with an empty signal mask and, apart from the file
// actions, only descriptors 0 to 2 open, set apart as setup says, and
// registers it with the stop signal handler. Returns 0 or an errno.
int spawn_child(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions, pid_t& pid,
                const ChildSetup& setup, ChildOutputs outputs = {-1, -1});

// Redirects the child's standard input and output where the caller gives
// them.
int add_streams(posix_spawn_file_actions_t& actions, ChildStreams streams);

// Waits for and reaps the child (for one that leads its own group, after
// ending what is left of the group).
Result<ChildEnd> wait_for_child(pid_t pid, bool whole_group);
// The child's end once it has ended (reaped as wait_for_child does);
// nothing while it runs.
std::optional<Result<ChildEnd>> child_end_if_over(pid_t pid, bool whole_group);

void set_close_on_exec(const Fd& file);

}  // namespace logweed::platform::detail
