#include "archive/launch_archiver.h"

#include <cstdio>
#include <optional>

#include "archive/compressed_archive.h"
#include "archive/earlier_day_file.h"
#include "archive/found_archives.h"
#include "archive/private_workplace.h"
#include "archive/stream_compressor.h"
#include "core/error_detail.h"
#include "core/settings.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/terminal.h"
#include "screen/toolkit.h"
#include "text/compose.h"

namespace logweed {

namespace {

constexpr int kWindowTop = 13;
constexpr unsigned char kBorderAttr = 0x1E;
constexpr unsigned char kInteriorAttr = 0x07;
constexpr int kExplode = 128;

int window_bottom(const Toolkit& tk) { return tk.screen.screen_rows - 3; }

// A blank row, the two memory rows and another blank row; the archiver's
// output starts below them.
std::string memory_messages(std::uint64_t required, std::uint64_t available) {
  return text::cat("\nMemory required: ", required, " bytes\nMemory available: ", available, " bytes\n\n");
}

void write_to_window(Toolkit& tk, std::string_view bytes) {
  for (char ch : bytes) window_putc(tk.screen, static_cast<unsigned char>(ch));
}

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// DOS captured the child's console output through the fast console output
// interrupt and drew it in the window; here the child writes to a pty of the
// window's interior size, and we copy its output into the window.
platform::Result<platform::ChildEnd> run_in_window(Toolkit& tk, const std::vector<std::string>& args,
                                                   platform::ChildStreams streams, const platform::ChildSetup& setup) {
  screen_refresh(tk, true);
  const platform::PtySize interior{window_bottom(tk) - kWindowTop - 1, tk.screen.screen_cols - 2};
  platform::Result<platform::ChildEnd> result = platform::run_program_on_pty(
      args, interior,
      [&tk](std::string_view output) {
        if (output.empty()) {
          screen_refresh(tk, true);  // the child is idle: show the output so far
        } else {
          write_to_window(tk, output);
          screen_refresh(tk);
        }
      },
      streams, setup);
  place_cursor(tk.screen, 23, 0);
  screen_refresh(tk, true);
  return result;
}

// DOS swapped the program out of memory while the archiver ran. Here there
// is nothing to swap, so this path clears the screen and hands the plain
// terminal to the archiver below the two memory messages. The display is
// shut down first, so the program's exit leaves the prompt below the
// archiver's output instead of drawing over it.
void swap_out(Toolkit& tk, const Settings& settings, std::uint64_t available) {
  screen_clear(tk.screen, kInteriorAttr);
  toolkit_shutdown(tk);  // draws the cleared screen, cursor top-left
  std::fputs(memory_messages(settings.archiver_memory, available).c_str(), stdout);
}

enum class Way { Window, Swapped, Plain };

// How the archiver is set apart from the program: what it makes is no
// wider than the log (its umask takes away every bit the log lacks); for a
// run that changed user, as ArchiverUser says.
platform::ChildSetup archiver_setup(const DayFileHandOver& day, const ArchiverUser* user) {
  platform::ChildSetup setup;
  setup.umask = 0777 & ~(day.found.narrow_to ? *day.found.narrow_to : 0600u);
  if (user != nullptr) {
    setup.own_session = true;
    setup.environment = user->environment;
  }
  return setup;
}

// The user's archiver on a terminal of its own, the size of the program's,
// its output passed to the program's terminal as it comes: on root's own
// terminal it could push input into root's shell.
platform::Result<platform::ChildEnd> run_swapped_apart(const std::vector<std::string>& args,
                                                       platform::ChildStreams streams,
                                                       const platform::ChildSetup& setup) {
  const platform::TerminalSize size = platform::terminal_size();
  return platform::run_program_on_pty(
      args, platform::PtySize{size.rows, size.cols},
      [](std::string_view output) {
        if (!output.empty()) platform::write_to_stdout(output).ignore();
      },
      streams, setup);
}

platform::Result<platform::ChildEnd> run_child(Toolkit& tk, Way way, const std::vector<std::string>& args,
                                               platform::ChildStreams streams, const platform::ChildSetup& setup,
                                               const ArchiverUser* user) {
  // The user's program gets nothing of the program's own descriptors: its
  // standard input is the null device, opened now.
  platform::Result<platform::Fd> null_input = platform::Fd();
  if (user != nullptr && streams.input == nullptr) {
    null_input = platform::open_null_input();
    if (!null_input) return std::move(null_input).error();
    streams.input = &*null_input;
  }
  if (way == Way::Window) return run_in_window(tk, args, streams, setup);
  if (user != nullptr) {
    if (way == Way::Swapped) return run_swapped_apart(args, streams, setup);
    return platform::run_program_relayed(args, streams, setup);
  }
  // Swapped: the child owns the terminal. Without a terminal (cron, a pipe)
  // the archiver's output passes through unchanged.
  return platform::run_program(args, streams, setup);
}

// Runs the compressor with a day's file (open as file, named name) as
// input, appending one member to the compressed archive; once that is
// durable, remove deletes the day's file. Returns the error text, or an
// empty string.
std::string pack_day_file(Toolkit& tk, Way way, const Settings& settings, const StreamCompressor& compressor,
                          const DayFileHandOver& day, const std::string& name, const platform::Fd& file,
                          const RemoveArchiveFile& remove, const ArchiverUser* user) {
  const std::string prefix = "LogWeed Shell Error: ";
  // Its input is the run's own descriptor of the day's file, from the start:
  // whatever has been put under the name since is not read.
  if (const platform::Status rewound = platform::seek_to_start(file); !rewound)
    return prefix + "cannot read " + name + ": " + rewound.error().reason();
  CompressedArchive packed;
  if (const PackStatus opened = packed.open(day.here, compressed_archive_name(settings.archive_name, compressor),
                                            day.made, day.found, name, file);
      !opened)
    return prefix + opened.error();
  const platform::Result<platform::ChildEnd> result =
      run_child(tk, way, compressor_arguments(settings.archiver_path, settings.archiver_options), {file, packed.file()},
                archiver_setup(day, user), user);
  if (!result || !result->succeeded()) return shell_error_text(settings.archiver_path, result);
  if (const PackStatus kept = packed.keep_member(std::string(compressor.program), name, remove); !kept)
    return prefix + kept.error();
  return {};
}

// The earlier days' files first, oldest first, then the day's own: the
// compressed archive's members stay in the log's order. A failure leaves
// the file it met, and those after it, for a later run.
std::string run_compressor(Toolkit& tk, Way way, const Settings& settings, const StreamCompressor& compressor,
                           const DayFileHandOver& day, const ArchiverUser* user) {
  for (const std::string& name : day.earlier_days) {
    EarlierDayFile earlier(day.here, name);
    if (std::string fault = earlier.open(day.earlier_rules); !fault.empty()) return "LogWeed Shell Error: " + fault;
    if (!earlier.there()) continue;
    if (std::string error = pack_day_file(
            tk, way, settings, compressor, day, name, earlier.file(), [&earlier] { return earlier.remove(); }, user);
        !error.empty())
      return error;
  }
  return pack_day_file(tk, way, settings, compressor, day, settings.archive_name, day.day_file, day.remove_archive_file,
                       user);
}

// A name-based archiver opens OLDLOG.* and the day's file by name: where
// others may plant names in the current directory, it works in a directory
// of the run's own; elsewhere in the current directory. What it leaves is
// checked either way.
std::string run_name_based(Toolkit& tk, Way way, const Settings& settings, const DayFileHandOver& day,
                           const ArchiverUser* user) {
  const std::string prefix = "LogWeed Shell Error: ";
  const platform::FoundFileRules made = made_archive_rules(day.found);
  platform::ChildSetup setup = archiver_setup(day, user);
  const std::vector<std::string> args =
      archiver_arguments(settings.archiver_path, settings.archiver_options, settings.archive_name);
  if (!others_may_plant_in(day.here)) {
    const platform::Result<platform::ChildEnd> result = run_child(tk, way, args, {}, setup, user);
    if (std::string error = shell_error_text(settings.archiver_path, result); !error.empty()) return error;
    const std::string fault = fault_in_made_archives(day.here, made);
    return fault.empty() ? fault : prefix + fault;
  }
  PrivateWorkplace workplace(day.here);
  if (const std::string fault = workplace.set_up(day.temp_counter, settings.archive_name, day.day_file,
                                                 archives_found(settings, day.here), day.found);
      !fault.empty())
    return prefix + fault;
  setup.directory = &workplace.directory().fd();
  const platform::Result<platform::ChildEnd> result = run_child(tk, way, args, {}, setup, user);
  const std::string fault = workplace.bring_back(settings.archive_name, day.day_file, made);
  if (std::string error = shell_error_text(settings.archiver_path, result); !error.empty()) return error;
  // A swapped day's file is told of even though the run's lines are packed.
  if (fault.empty() && !workplace.swapped().empty()) return prefix + workplace.swapped();
  return fault.empty() ? fault : prefix + fault;
}

// Writes the shell error where DOS did, at row 4, column 20 of the window;
// it stays on screen after the program exits.
void show_in_window(Toolkit& tk, const std::string& text) {
  window_goto(tk.screen, 4, 20);
  window_write(tk.screen, text);
  screen_refresh(tk, true);
}

}  // namespace

std::vector<std::string> archiver_arguments(std::string_view path, std::string_view options,
                                            std::string_view archive_name) {
  std::vector<std::string> args{std::string(path)};
  for (std::string& word : option_words(options)) args.push_back(std::move(word));
  args.emplace_back("OLDLOG");
  args.emplace_back(archive_name);
  return args;
}

bool enough_memory_beside(std::uint64_t available, std::uint64_t required) { return available > required; }

std::string shell_error_text(std::string_view path, const platform::Result<platform::ChildEnd>& result) {
  if (result && result->succeeded()) return {};
  std::string text = "LogWeed Shell Error: ";
  if (!result && result.error().op == platform::kWaitOp) {
    text.append("the end of ").append(base_name(path)).append(" could not be learnt: ").append(result.error().reason());
    return text;
  }
  if (!result) {
    const platform::SystemError& start = result.error();
    text.append("cannot start ").append(path).append(": ");
    // exec reports ENOENT for a script whose interpreter is missing, even
    // though the script exists.
    std::string interpreter = start.missing() ? platform::script_interpreter(std::string(path)) : std::string();
    const platform::Status regular =
        interpreter.empty() ? platform::Status{} : platform::check_regular_file(interpreter);
    if (regular) {
      text.append(start.reason());
      return text;
    }
    const bool cr = interpreter.back() == '\r';
    if (cr) interpreter.pop_back();
    text.append("its interpreter ").append(interpreter).append(", named on its #! line, ");
    text.append(regular.error().missing() ? "is missing" : regular.error().reason());
    if (cr) text.append(" (the line ends in CR LF, and the CR counts as part of the name)");
    return text;
  }
  text.append(base_name(path));
  const int code = result->code();
  if (result->termination() == platform::Termination::Normal) {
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
  window_move(tk.screen, 0, 0);
  window_release(tk.screen);
  window_open(tk.screen, kWindowTop, 0, window_bottom(tk), tk.screen.screen_cols - 1, 0 + kExplode, kBorderAttr,
              kInteriorAttr);
  window_title(tk.screen, " Archiving Window ", kBorderAttr);
  write_to_window(tk, memory_messages(required, available));
}

std::string archiver_command_text(const Settings& settings) {
  const auto compressor = stream_compressor_of(settings.archiver_path);
  std::string cmd;
  const std::vector<std::string> words =
      compressor ? compressor_arguments(settings.archiver_path, settings.archiver_options)
                 : archiver_arguments(settings.archiver_path, settings.archiver_options, settings.archive_name);
  for (const std::string& word : words) {
    if (!cmd.empty()) cmd += ' ';
    cmd += word;
  }
  if (compressor) {
    cmd.append(", reading ").append(settings.archive_name).append(", appending to ");
    cmd.append(compressed_archive_name(settings.archive_name, *compressor));
    cmd.append(", then removing ").append(settings.archive_name);
  }
  return cmd;
}

int launch_archiver(Toolkit& tk, const Settings& settings, const DayFileHandOver& day, const ArchiverUser* user) {
  if (!settings.archiving) return 0;
  // Measure once, so the figure that picks the path is the one reported.
  const std::uint64_t available = platform::free_memory();
  const bool direct = enough_memory_beside(available, settings.archiver_memory);
  const Way way = !tk.terminal() ? Way::Plain : direct ? Way::Window : Way::Swapped;
  if (way == Way::Window) open_archiving_window(tk, settings.archiver_memory, available);
  if (way == Way::Swapped) swap_out(tk, settings, available);

  std::string error;
  if (const auto compressor = stream_compressor_of(settings.archiver_path)) {
    error = run_compressor(tk, way, settings, *compressor, day, user);
  } else {
    error = run_name_based(tk, way, settings, day, user);
  }
  if (way == Way::Swapped) {
    std::fputs("\n\n", stdout);
    std::fflush(stdout);
  }
  if (error.empty()) return 0;

  if (way == Way::Window) {
    show_in_window(tk, shown_name(error));
  } else {
    platform::write_to_stderr(shown_name(error) + "\n");
  }
  return kArchiverFailedExit;
}

}  // namespace logweed
