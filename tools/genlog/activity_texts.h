// The texts of generated log lines: sessions of a mailer, a BBS, a tosser, a
// file manager or a tick processor, made once per run from the seed. A
// session is a run of entries close together in time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "genlog_options.h"
#include "random.h"

namespace genlog {

// What an entry reports; each log form shows it with its own mark.
enum class Tone : std::uint8_t { Begin, Info, Link, Sent, Received, Trouble, Detail, Plain };

struct Entry {
  Tone tone;
  std::uint16_t pause;  // weight of the time since the entry before, in seconds
  std::string text;
};

using Session = std::vector<Entry>;

// count sessions of what a log of this kind records.
std::vector<Session> make_sessions(LogKind kind, Random& rng, int count);

// Texts of 210 to 3000 characters: AKA, SEEN-BY, file and flag lists.
std::vector<std::string> make_long_texts(Random& rng, int count);

// The program name a FrontDoor-family or EzyCom header gives.
const char* program_name(LogKind kind);

}  // namespace genlog
