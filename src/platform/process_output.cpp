// The two ways a child's output reaches the program (process.h): a
// pseudo-terminal, or pipes relayed to the program's own standard output
// and error.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/spawn.h"
#include "platform/terminal.h"

namespace logweed::platform {

using namespace detail;

namespace {

// After this long without pty output the sink gets an empty chunk.
constexpr int kQuietMs = 50;
// After the child exits, its output is drained for at most this long: a
// grandchild holding the pty open could write forever, and the run must not
// wait for it.
constexpr int kDrainMs = 200;

// The poll timeout: kQuietMs while the child runs; after it exits, the
// remaining drain time (0 once over).
int poll_timeout(bool ended, std::int64_t drain_until) {
  if (!ended) return kQuietMs;
  const std::int64_t left = drain_until - monotonic_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One output of the child (the reading end the program holds) and where
// its bytes go.
struct Output {
  Fd from;
  const OutputSink* sink;
};

// Reads what is ready on one output; false once every writer has closed it
// (EOF, or EIO on Linux for a pty) and all it held has been read.
bool pass_on(const Output& output, char (&buffer)[4096]) {
  for (;;) {
    const ssize_t n = ::read(output.from.get(), buffer, sizeof buffer);
    if (n > 0) {
      (*output.sink)(std::string_view(buffer, static_cast<std::size_t>(n)));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Passes the child's outputs to their sinks until the child has exited and
// the output is drained: until every writer has closed them, or kDrainMs
// after the exit at most. ended is set as soon as the child is reaped, so a
// caller knows whether it still has a child when a sink throws.
void pump_outputs(std::vector<Output>& outputs, pid_t pid, bool whole_group, std::optional<Result<ChildEnd>>& ended) {
  char buffer[4096];
  std::int64_t drain_until = 0;
  while (!outputs.empty()) {
    if (!ended) {
      ended = child_end_if_over(pid, whole_group);
      if (ended) drain_until = monotonic_ms() + kDrainMs;
    }
    const bool reaped = ended.has_value();
    const int timeout = poll_timeout(reaped, drain_until);
    if (reaped && timeout == 0) return;
    pollfd ready[2]{};
    for (std::size_t i = 0; i < outputs.size() && i < 2; ++i) ready[i] = {outputs[i].from.get(), POLLIN, 0};
    const int n_ready = ::poll(ready, static_cast<nfds_t>(std::min<std::size_t>(outputs.size(), 2)), timeout);
    if (n_ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n_ready == 0) {
      if (reaped) return;
      for (const Output& output : outputs) (*output.sink)({});
      continue;
    }
    for (std::size_t i = std::min<std::size_t>(outputs.size(), 2); i-- > 0;) {
      if (ready[i].revents != 0 && !pass_on(outputs[i], buffer)) outputs.erase(outputs.begin() + static_cast<long>(i));
    }
  }
}

// Runs the child with the write ends given as its standard output (unless
// streams give one) and standard error, and passes what it writes through
// the read ends to the sinks until it has ended. The write ends are closed
// here once the child holds them, or the read ends would never see EOF.
Result<ChildEnd> run_with_outputs(const std::vector<std::string>& argv, ChildStreams streams, const ChildSetup& setup,
                                  Fd (&write_ends)[2], std::vector<Output> outputs) {
  pid_t pid = 0;
  {
    FileActions actions;
    int err = actions.error();
    if (err == 0) err = ::posix_spawn_file_actions_adddup2(&actions.get(), write_ends[0].get(), STDOUT_FILENO);
    if (err == 0) err = ::posix_spawn_file_actions_adddup2(&actions.get(), write_ends[1].get(), STDERR_FILENO);
    if (err == 0) err = add_streams(actions.get(), streams);
    const ChildOutputs tracked{outputs[0].from.get(), outputs.size() > 1 ? outputs[1].from.get() : -1};
    if (err == 0) err = spawn_child(argv, actions.get(), pid, setup, tracked);
    if (err != 0) return error_of(err, kStartOp);
  }
  write_ends[0].reset();
  write_ends[1].reset();

  std::optional<Result<ChildEnd>> ended;
  try {
    pump_outputs(outputs, pid, setup.own_session, ended);
  } catch (...) {
    // A sink failed (the screen could not be written to): the child may
    // still be at work on the caller's files, so it is waited for before
    // the failure goes on. With its outputs closed, its writes fail.
    track_child(ended ? 0 : pid, -1, -1, setup.own_session);
    outputs.clear();
    if (!ended) wait_for_child(pid, setup.own_session).ignore();
    throw;
  }
  if (ended) return std::move(*ended);
  // Close the outputs before waiting, so a child still writing gets an
  // error instead of blocking on output nobody reads.
  track_child(pid, -1, -1, setup.own_session);
  outputs.clear();
  return wait_for_child(pid, setup.own_session);
}

}  // namespace

Result<ChildEnd> run_program_relayed(const std::vector<std::string>& argv, ChildStreams streams,
                                     const ChildSetup& setup) {
  int out_ends[2] = {-1, -1};
  int err_ends[2] = {-1, -1};
  if (::pipe2(out_ends, O_CLOEXEC) != 0) return last_error(kStartOp);
  Fd out_read(out_ends[0]);
  Fd write_ends[2] = {Fd(out_ends[1]), Fd()};
  if (::pipe2(err_ends, O_CLOEXEC) != 0) return last_error(kStartOp);
  Fd err_read(err_ends[0]);
  write_ends[1] = Fd(err_ends[1]);
  // What the child writes goes on as it is; where the program's own output
  // cannot take it, it is dropped, so the child never blocks on it.
  const OutputSink to_stdout = [](std::string_view bytes) {
    if (!bytes.empty()) write_to_stdout(bytes).ignore();
  };
  const OutputSink to_stderr = [](std::string_view bytes) {
    if (!bytes.empty()) write_to_stderr(bytes);
  };
  std::vector<Output> outputs;
  if (streams.output == nullptr) outputs.push_back(Output{std::move(out_read), &to_stdout});
  outputs.push_back(Output{std::move(err_read), &to_stderr});
  return run_with_outputs(argv, streams, setup, write_ends, std::move(outputs));
}

Result<ChildEnd> run_program_on_pty(const std::vector<std::string>& argv, PtySize size, const OutputSink& sink,
                                    ChildStreams streams, const ChildSetup& setup) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.cols);
  int master_fd = -1;
  int slave_fd = -1;
  if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &ws) != 0) return last_error(kStartOp);
  Fd master(master_fd);
  Fd slave(slave_fd);
  // openpty has no close-on-exec flag; no other thread spawns processes, so
  // nothing can inherit the descriptors before this.
  set_close_on_exec(master);
  set_close_on_exec(slave);
  // Standard output and standard error both on the pty: a second
  // descriptor of the slave, closed once the child has it, like the first.
  Fd second(::fcntl(slave.get(), F_DUPFD_CLOEXEC, 0));
  if (!second) return last_error(kStartOp);
  Fd write_ends[2] = {std::move(slave), std::move(second)};
  std::vector<Output> outputs;
  outputs.push_back(Output{std::move(master), &sink});
  return run_with_outputs(argv, streams, setup, write_ends, std::move(outputs));
}

Result<Fd> open_null_input() { return open_fd("/dev/null", O_RDONLY | O_NOCTTY); }

}  // namespace logweed::platform
