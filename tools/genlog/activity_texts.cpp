/*
 * Makes up random activity for imitation logs: sessions, which are lists of entries with a tone, a
 * pause and a text, and separately a set of very long texts. make_sessions picks a session builder
 * by the kind of log, and the builder appends its entries through add in the order they happen.
 * The word tables feed the small makers of addresses, nodes, file names and chatter, and format
 * puts the pieces into text. The only state carried from one call to the next is the Random passed
 * down by reference, so adding, dropping or moving a draw shifts what the later ones get.
 */
#include "activity_texts.h"

#include <algorithm>
#include <cstdio>

namespace genlog {
namespace {

const char* const kFirst[] = {"Anna", "Boris", "Carla", "Dmitry", "Erik",  "Fiona", "Gunnar", "Hanna",
                              "Igor", "Jan",   "Katja", "Lisa",   "Marco", "Nils",  "Olga",   "Peter",
                              "Rita", "Sven",  "Tomas", "Ute",    "Wim",   "Yuri"};
const char* const kLast[] = {"Becker",   "Dekker",    "Fischer",   "Horvat", "Ivanov", "Jensen",
                             "Kowalski", "Lindqvist", "Mueller",   "Novak",  "Petrov", "Rossi",
                             "Schmidt",  "Tanaka",    "Kuznetsov", "Vogel",  "Weber",  "Young"};
// The places hold a comma themselves, so the "Remote:" line of a handshake has one comma more than
// its format string shows.
const char* const kPlaces[] = {"Berlin, DE", "Hamburg, DE", "Kyiv, UA",      "Prague, CZ", "Warszawa, PL",
                               "Sydney, AU", "Toronto, ON", "Cape Town, ZA", "Moskva, RU", "Oslo, NO",
                               "Wien, AT",   "Riga, LV",    "Seattle, WA",   "Milano, IT", "Helsinki, FI"};
// Keep these free of blanks: mailer_session cuts a system name at its first blank to get a host
// name, and relies on that being the whole first word.
const char* const kWords1[] = {"Blue", "Golden",   "Wild", "Lost", "Crystal", "Silent", "Cosmic",
                               "Iron", "Northern", "Old",  "Red",  "Hidden",  "Lucky",  "Dark"};
const char* const kWords2[] = {"Bridge", "Moon",   "Garden",  "Forest", "Harbour", "Anchor",
                               "Tower",  "Valley", "Outpost", "Castle", "River",   "Station"};
const char* const kWords3[] = {"BBS", "Online", "Point", "Net", "Hub", "Line", "Node", "System"};
const char* const kModems[] = {"2400/REL",
                               "9600/ARQ/V32/MNP5",
                               "14400/ARQ/V32B/LAPM",
                               "28800/ARQ/V34/LAPM",
                               "33600/ARQ/V34/LAPM/V42BIS",
                               "48000/ARQ/V90/LAPM",
                               "115200/ARQ/V90/LAPM/V42BIS"};
const char* const kMailers[] = {"FrontDoor/2.33.mL",    "BinkleyTerm/2.60",  "D'Bridge/1.58", "tmail/2.85-beta/DOS",
                                "binkd/1.1a-115/Linux", "bsrv/1.3a/FreeBSD", "Argus/3.210",   "Mystic/1.12"};
const char* const kFiles[] = {"NODELIST", "NODEDIFF", "ALLFILES", "README",  "PKZIP", "UUCODE",
                              "MENUS",    "TEXTS",    "FIDONEWS", "PNTLIST", "GAMES", "DOSUTIL"};
const char* const kExts[] = {"ZIP", "ARJ", "RAR", "7Z", "LZH", "TXT", "ARC"};
const char* const kAreas[] = {"FIDONEWS", "LINUX.GENERAL", "BBS.CARRIER", "R50.SYSOP", "MODEMS",   "NODEDIFF",
                              "ZZ_DAILY", "PNTLIST",       "GAMES",       "COOKING",   "DOS.PROG", "NET_DEV"};
const char* const kChat[] = {"node",  "echo", "message", "modem", "link", "speed", "carrier", "reply",
                             "mail",  "area", "point",   "crash", "host", "door",  "caller",  "archive",
                             "daily", "slow", "good",    "new",   "the",  "on",    "with",    "of"};

// Arguments go straight to snprintf, so a std::string has to be passed as c_str(). A temporary's
// c_str() is fine here, as the temporary lives until the end of the full expression that calls
// format.
std::string format(const char* fmt, auto... args) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  // snprintf returns the length the whole text would have had, not what it stored, so the length
  // is capped at the 511 characters that fit before the terminator: a text of 600 comes back as
  // its first 511. A negative result, an encoding error, gives an empty string.
  return std::string(buf, n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof buf - 1));
}

// The far side of one mailer session, drawn once so that the calling, handshake and closing lines
// all name the same system.
struct Node {
  std::string address;
  std::string system;
  std::string sysop;
  std::string place;
  std::string phone;
};

// Gives the form 2:5020/123, and on a lucky draw a point number after it, as in 2:5020/123.7.
std::string address(Random& r) {
  std::string a = format("%d:%d/%d", r.between(1, 5), r.between(100, 5099), r.between(1, 9999));
  if (r.chance(200000)) a += format(".%d", r.between(1, 99));
  return a;
}

Node node(Random& r) {
  Node n;
  n.address = address(r);
  n.system = std::string(r.pick(kWords1)) + " " + r.pick(kWords2) + " " + r.pick(kWords3);
  n.sysop = std::string(r.pick(kFirst)) + " " + r.pick(kLast);
  n.place = r.pick(kPlaces);
  n.phone = format("%d-%d-%07d", r.between(1, 499), r.between(2, 99), r.between(1000000, 9999999));
  return n;
}

// Either a packet name of eight hex digits or a table name with an extension. The shift keeps the
// upper half of a 64-bit draw, which fits the unsigned that %X expects; a small value such as 1A2B
// is padded to 00001A2B.PKT.
std::string file_name(Random& r) {
  if (r.chance(400000)) return format("%08X.PKT", static_cast<unsigned>(r.next() >> 32));
  return std::string(r.pick(kFiles)) + "." + r.pick(kExts);
}

std::string chat(Random& r, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    // The blank goes before every word but the first, so the text never ends in one; a count of
    // zero gives an empty string.
    if (i) s += ' ';
    s += r.pick(kChat);
  }
  return s;
}

// The pause is narrowed to 16 bits without a check. The callers here stay at 400 or below; a new
// one must keep within 0 to 65535.
void add(Session& s, Tone tone, int pause, std::string text) {
  s.push_back(Entry{tone, static_cast<std::uint16_t>(pause), std::move(text)});
}

// Files both ways; returns the bytes moved.
long transfers(Session& s, Random& r, int& sent, int& received) {
  // Four files of at most 999999 bytes come to under 4 million, so the sum fits even a 32-bit
  // long.
  long total = 0;
  const int n = r.between(0, 4);
  for (int i = 0; i < n; ++i) {
    const bool out = r.chance(500000);
    const long bytes = r.between(100, 999999);
    const long cps = r.between(300, 50000);
    const std::string f = file_name(r);
    if (r.chance(300000))
      add(s, Tone::Detail, 1, format("%s %s (%ld bytes)", out ? "Sending" : "Receiving", f.c_str(), bytes));
    add(s, out ? Tone::Sent : Tone::Received, r.between(1, 30),
        format("%s %s, %ld bytes, %ld cps, %d%%", out ? "Sent" : "Received", f.c_str(), bytes, cps,
               r.between(40, 100)));
    (out ? sent : received)++;
    total += bytes;
  }
  return total;
}

// The "Remote:" line always comes first; after it follow either the details item by item or a
// single line naming the protocol, never both.
void handshake(Session& s, Random& r, const Node& n) {
  add(s, Tone::Begin, 2,
      format("Remote: %s, %s, %s, %s", n.address.c_str(), n.system.c_str(), n.sysop.c_str(), n.place.c_str()));
  if (r.chance(500000)) {
    add(s, Tone::Info, 0, "SYS " + n.system);
    add(s, Tone::Info, 0, "ZYZ " + n.sysop);
    add(s, Tone::Info, 0, "LOC " + n.place);
    add(s, Tone::Info, 0,
        format("TIME %s, %02d %s %d %02d:%02d:%02d +0100", "Mon", r.between(1, 28), "Jul", r.between(1993, 2026),
               r.between(0, 23), r.between(0, 59), r.between(0, 59)));
    add(s, Tone::Info, 0, std::string("VER ") + r.pick(kMailers) + " binkp/1.1");
  } else {
    add(s, Tone::Plain, 0, r.chance(500000) ? "Using Janus, secure session" : "Using ZedZap, EMSI session");
  }
}

Session mailer_session(Random& r) {
  Session s;
  const Node n = node(r);
  // One draw settles the course of the session: 0 to 3 is an outgoing call, of which 0 fails, 4 to
  // 6 an incoming call by modem, 7 and 8 an incoming session by host name, and anything above an
  // event.
  const int what = r.between(0, 9);
  if (what <= 3) {
    add(s, Tone::Begin, 0, format("Calling %s (%s, %s)", n.address.c_str(), n.system.c_str(), n.place.c_str()));
    add(s, Tone::Info, 0, "Dialing " + n.phone);
    if (what == 0) {
      add(s, Tone::Trouble, r.between(20, 60),
          r.chance(500000) ? "Handshake failed with " + n.address : std::string("No carrier"));
      // A failed call stops here, as without a connection there is no handshake, no transfer and
      // no closing summary.
      return s;
    }
    add(s, Tone::Link, r.between(10, 40), std::string("Connect ") + r.pick(kModems));
  } else if (what <= 6) {
    add(s, Tone::Begin, 0, format("Incoming call, ring %d", r.between(1, 4)));
    add(s, Tone::Link, r.between(5, 15), std::string("Connect ") + r.pick(kModems));
  } else if (what <= 8) {
    // For a system named "Blue Bridge BBS" the cut at the first blank gives bbs.Blue.example.org.
    add(s, Tone::Begin, 0,
        format("Incoming session from bbs.%s.example.org [192.0.2.%d]", n.system.substr(0, n.system.find(' ')).c_str(),
               r.between(1, 254)));
  } else {
    add(s, Tone::Plain, 0, format("Event %d begins, mail hour until %02d:00", r.between(1, 9), r.between(0, 23)));
    if (r.chance(500000))
      add(s, Tone::Detail, r.between(1, 5), "Rescanning outbound, " + std::to_string(r.between(0, 40)) + " entries");
    // An event has no remote side, so the node drawn above goes unused and the shared ending is
    // skipped.
    return s;
  }
  handshake(s, r, n);
  int sent = 0, received = 0;
  const long bytes = transfers(s, r, sent, received);
  // The lower bound of 5 keeps the division by secs below from ever being by zero. With 125
  // seconds and 1000000 bytes the closing line reads 2:05 and 8000 cps; this rate is worked out
  // from the total and is not tied to the rates drawn for the single files.
  const int secs = r.between(5, 300);
  add(s, Tone::Link, r.between(1, 5), format("End of session, %d sent, %d received", sent, received));
  add(s, Tone::Begin, 0,
      format("Done with %s, %ld bytes in %d:%02d, %ld cps", n.address.c_str(), bytes, secs / 60, secs % 60,
             bytes / secs));
  return s;
}

Session bbs_session(Random& r) {
  Session s;
  // The name is drawn once, as the logon and logoff lines must show the same caller.
  const std::string user = std::string(r.pick(kFirst)) + " " + r.pick(kLast);
  add(s, Tone::Begin, 0, format("Line %d connect %s", r.between(1, 4), r.pick(kModems)));
  add(s, Tone::Begin, r.between(5, 30),
      format("%s logged on from %s, call %d", user.c_str(), r.pick(kPlaces), r.between(1, 9999)));
  const int n = r.between(1, 5);
  for (int i = 0; i < n; ++i) {
    switch (r.between(0, 4)) {
      case 0:
        add(s, Tone::Sent, r.between(30, 400),
            format("Downloaded %s (%d bytes)", file_name(r).c_str(), r.between(1000, 999999)));
        break;
      case 1:
        add(s, Tone::Received, r.between(30, 400),
            format("Uploaded %s (%d bytes)", file_name(r).c_str(), r.between(1000, 999999)));
        break;
      case 2:
        add(s, Tone::Detail, r.between(30, 400), format("Read %d messages in %s", r.between(1, 80), r.pick(kAreas)));
        break;
      case 3: add(s, Tone::Detail, r.between(30, 400), format("Entered a message in %s", r.pick(kAreas))); break;
      // The default takes the last of the five activities, so a wider draw above without a new
      // case only makes chat more frequent.
      default: add(s, Tone::Plain, r.between(30, 400), "Chat log: " + chat(r, r.between(4, 14))); break;
    }
  }
  add(s, Tone::Begin, r.between(10, 200), format("%s logged off, %d minutes", user.c_str(), r.between(1, 60)));
  return s;
}

Session tosser_session(Random& r) {
  Session s;
  add(s, Tone::Begin, 0, r.chance(500000) ? "Tossing inbound packets" : "Scanning for outbound mail");
  const int n = r.between(1, 5);
  int total = 0;
  for (int i = 0; i < n; ++i) {
    const int msgs = r.between(1, 300);
    // Summed whether or not the packet line is written, so the count in the "Done" line equals the
    // sum of the area lines.
    total += msgs;
    if (r.chance(500000))
      add(s, Tone::Info, r.between(0, 3),
          format("Pkt %08X.PKT from %s, %d bytes", static_cast<unsigned>(r.next() >> 32), address(r).c_str(),
                 r.between(500, 90000)));
    add(s, Tone::Detail, r.between(0, 3), format("Area %s: %d messages", r.pick(kAreas), msgs));
  }
  if (r.chance(100000)) add(s, Tone::Trouble, 1, format("Dupe in %s from %s", r.pick(kAreas), address(r).c_str()));
  add(s, Tone::Begin, r.between(1, 5),
      format("Done: %d messages, %d.%02d seconds", total, r.between(0, 59), r.between(0, 99)));
  return s;
}

Session file_manager_session(Random& r) {
  Session s;
  const std::string f = file_name(r);
  // Area and file are held for the whole session, since the later lines speak of the same import.
  const char* area = r.pick(kAreas);
  add(s, Tone::Begin, 0, format("Importing %s to area %s", f.c_str(), area));
  add(s, Tone::Info, r.between(0, 3), format("Description: %s", chat(r, r.between(3, 10)).c_str()));
  if (r.chance(300000)) add(s, Tone::Detail, 1, format("Old %s removed from %s", f.c_str(), area));
  if (r.chance(100000)) add(s, Tone::Trouble, 1, format("Area %s is full, %d files", area, r.between(500, 2000)));
  add(s, Tone::Plain, r.between(0, 3), format("Files.bbs of %s updated, %d entries", area, r.between(1, 900)));
  return s;
}

// Sender, file and area stay fixed through the session, while the origin, the replaced file and
// the area of the announcement are drawn afresh and may differ from them.
Session tick_session(Random& r) {
  Session s;
  const std::string from = address(r);
  const std::string f = file_name(r);
  const char* area = r.pick(kAreas);
  add(s, Tone::Plain, 0, format("Processing %08X.TIC from %s", static_cast<unsigned>(r.next() >> 32), from.c_str()));
  add(s, Tone::Plain, 0, format("File %s (%d bytes) for area %s", f.c_str(), r.between(100, 999999), area));
  add(s, Tone::Plain, 0,
      format("CRC %08X ok, from %s, origin %s", static_cast<unsigned>(r.next() >> 32), from.c_str(),
             address(r).c_str()));
  if (r.chance(200000)) add(s, Tone::Plain, 0, format("Replaces %s", file_name(r).c_str()));
  add(s, Tone::Plain, r.between(1, 3), format("Moved to /files/%s/%s", area, f.c_str()));
  if (r.chance(600000)) {
    std::string to = "Forwarded to " + address(r);
    // The count is drawn once, when the loop starts. A draw of 2 gives three addresses in all: the
    // one already in the text and two more after commas.
    for (int i = r.between(0, 4); i > 0; --i) to += ", " + address(r);
    add(s, Tone::Plain, 0, to);
  }
  if (r.chance(300000)) add(s, Tone::Plain, 0, std::string("Announced in ") + r.pick(kAreas));
  return s;
}

}  // namespace

// Gives an empty string, not null, for a kind without a name here, LogKind::TI among them.
const char* program_name(LogKind kind) {
  switch (kind) {
    case LogKind::FD: return "FrontDoor 2.33";
    case LogKind::RA: return "RemoteAccess 2.62";
    case LogKind::TS: return "TosScan 1.01";
    case LogKind::FM: return "FileMgr 1.10";
    case LogKind::EZ: return "EzyCom 1.20";
    default: return "";
  }
}

// The count must not be negative: cast to size_t it would become huge and reserve would throw.
// Zero gives an empty list.
std::vector<Session> make_sessions(LogKind kind, Random& rng, int count) {
  std::vector<Session> sessions;
  sessions.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case LogKind::TS: sessions.push_back(tosser_session(rng)); break;
      case LogKind::FM: sessions.push_back(file_manager_session(rng)); break;
      case LogKind::TI: sessions.push_back(tick_session(rng)); break;
      // This kind and the next mix callers' sessions with mailer sessions and differ only in the
      // chance given to each.
      case LogKind::RA: sessions.push_back(rng.chance(700000) ? bbs_session(rng) : mailer_session(rng)); break;
      case LogKind::EZ: sessions.push_back(rng.chance(400000) ? bbs_session(rng) : mailer_session(rng)); break;
      // LogKind::FD comes this way, as would a kind added later without a case of its own.
      default: sessions.push_back(mailer_session(rng)); break;
    }
  }
  return sessions;
}

std::vector<std::string> make_long_texts(Random& rng, int count) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    // The wanted length can go well past what format can return, so each text grows by short
    // pieces, and only the pieces go through format.
    const std::size_t want = static_cast<std::size_t>(rng.between(210, 3000));
    std::string t;
    switch (rng.between(0, 3)) {
      case 0:
        t = "AKA:";
        while (t.size() < want) t += " " + address(rng);
        break;
      case 1:
        t = "SEEN-BY:";
        while (t.size() < want) t += format(" %d/%d", rng.between(100, 5099), rng.between(1, 9999));
        break;
      case 2:
        t = "Offered:";
        while (t.size() < want) t += format(" %s (%d bytes),", file_name(rng).c_str(), rng.between(100, 999999));
        break;
      default:
        t = "Flags: CM,XA,IBN,ITN,IFC";
        while (t.size() < want) t += format(",U%s%d", rng.pick(kWords3), rng.between(1, 99));
        break;
    }
    // Each loop stops at or past the wanted length, so this only ever cuts, often in the middle of
    // a piece. A blank left at the end by the cut is then overwritten, not removed, so the text
    // keeps exactly the length drawn and does not end in a blank.
    t.resize(want);
    while (!t.empty() && t.back() == ' ') t.back() = 'x';
    texts.push_back(std::move(t));
  }
  return texts;
}

}  // namespace genlog
