#include "archive/launch_archiver.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "screen/toolkit.h"
#include "platform/memory.h"
#include "screen/toolkit.h"

namespace {

constexpr int kWindowTop = 13;
constexpr unsigned char kBorderAttr = 0x1E;
constexpr unsigned char kInteriorAttr = 0x07;
constexpr int kExplode = 128;

int window_bottom(const Toolkit& tk) { return tk.screen_rows - 3; }

// One blank row, the two memory rows, one blank row: the archiver's output
// starts below them.
std::string memory_messages(std::uint64_t required, std::uint64_t available) {
  char text[128];
  std::snprintf(text, sizeof text, "\nMemory required: %llu bytes\nMemory available: %llu bytes\n\n",
                static_cast<unsigned long long>(required), static_cast<unsigned long long>(available));
  return text;
}

void write_to_window(Toolkit& tk, std::string_view bytes) {
  for (char ch : bytes) window_putc(tk, static_cast<unsigned char>(ch));
}

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// DOS caught the child's console output with the fast console interrupt and
// put it into the window; here the child writes to a pseudo-terminal of the
// window's interior size, and we put what it writes into the window.
platform::SpawnResult run_in_window(Toolkit& tk, const std::vector<std::string>& args) {
  screen_refresh(tk, true);
  const platform::PtySize interior{window_bottom(tk) - kWindowTop - 1, tk.screen_cols - 2};
  const platform::SpawnResult result =
      platform::run_program_on_pty(args, interior, [&tk](std::string_view output) {
        if (output.empty()) {
          screen_refresh(tk, true);  // the child is quiet: show what has come
        } else {
          write_to_window(tk, output);
          screen_refresh(tk);
        }
      });
  place_cursor(tk, 23, 0);
  screen_refresh(tk, true);
  return result;
}

// DOS wrote the program out of memory while the archiver ran; the host has
// nothing to swap, so this way clears the screen and hands the terminal to
// the archiver as a plain one, under the two memory messages. The display is
// given up first, so that the program's end leaves the prompt below the
// archiver's output instead of drawing over it.
platform::SpawnResult run_swapped(Toolkit& tk, const Settings& settings, const std::vector<std::string>& args,
                                  std::uint64_t available) {
  screen_clear(tk, kInteriorAttr);
  toolkit_shutdown(tk);  // draws the cleared screen, cursor at the top-left
  std::fputs(memory_messages(settings.archiver_memory, available).c_str(), stdout);
  const platform::SpawnResult result = platform::run_program(args);
  std::fputs("\n\n", stdout);
  std::fflush(stdout);
  return result;
}

// Where DOS wrote the shell error, at row 4, column 20 of the window; it
// stays on the screen when the program ends.
void show_in_window(Toolkit& tk, const std::string& text) {
  window_goto(tk, 4, 20);
  window_write(tk, text);
  screen_refresh(tk, true);
}

}  // namespace

std::vector<std::string> archiver_arguments(std::string_view path, std::string_view options,
                                            std::string_view archive_name) {
  std::vector<std::string> args{std::string(path)};
  std::size_t at = 0;
  while (at < options.size()) {
    const std::size_t start = options.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = options.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = options.size();
    args.emplace_back(options.substr(start, end - start));
    at = end;
  }
  args.emplace_back("OLDLOG");
  args.emplace_back(archive_name);
  return args;
}

bool enough_memory_beside(std::uint64_t available, std::uint64_t required) {
  return available > required;
}

std::string shell_error_text(std::string_view path, const platform::SpawnResult& result) {
  if (result.succeeded()) return {};
  std::string text = "LogWeed Shell Error: ";
  if (result.wait_error != 0) {
    text.append("the end of ").append(base_name(path)).append(" could not be learnt: ").append(std::strerror(result.wait_error));
    return text;
  }
  if (!result.started()) {
    text.append("cannot start ").append(path).append(": ").append(std::strerror(result.start_error));
    return text;
  }
  text.append(base_name(path));
  const int code = result.code();
  if (result.termination() == platform::Termination::Normal) {
    text.append(" exited with code ").append(std::to_string(code));
  } else {
    text.append(" was ended by signal ")
        .append(std::to_string(code))
        .append(" (")
        .append(platform::signal_description(code))
        .append(")");
  }
  return text;
}

void open_archiving_window(Toolkit& tk, std::uint64_t required, std::uint64_t available) {
  window_move(tk, 0, 0);
  window_release(tk);
  window_open(tk, kWindowTop, 0, window_bottom(tk), tk.screen_cols - 1, 0 + kExplode, kBorderAttr,
              kInteriorAttr);
  window_title(tk, " Archiving Window ", kBorderAttr);
  write_to_window(tk, memory_messages(required, available));
}

int launch_archiver(Toolkit& tk, const Settings& settings) {
  if (!settings.archiving) return 0;
  // Measured once: the same figure decides the way and is reported.
  const std::uint64_t available = platform::free_memory();
  const std::vector<std::string> args =
      archiver_arguments(settings.archiver_path, settings.archiver_options, settings.archive_name);
  const bool direct = enough_memory_beside(available, settings.archiver_memory);
  const bool in_window = direct && tk.terminal;
  platform::SpawnResult result;
  if (in_window) {
    open_archiving_window(tk, settings.archiver_memory, available);
    result = run_in_window(tk, args);
  } else if (tk.terminal) {
    result = run_swapped(tk, settings, args, available);
  } else {
    // Nothing is drawn (cron, a pipe): the archiver's own output passes
    // through unchanged, and nothing of the program's own is written.
    result = platform::run_program(args);
  }
  if (result.succeeded()) return 0;

  const std::string error = shell_error_text(settings.archiver_path, result);
  if (in_window) {
    show_in_window(tk, error);
  } else {
    std::fprintf(stderr, "%s\n", error.c_str());
  }
  return kArchiverFailedExit;
}
