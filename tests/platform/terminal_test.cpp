// The terminal checks made before drawing: whether TERM supports the
// display, and whether the locale is UTF-8.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace logweed {

namespace {

TEST(Terminal, TermThatCannotShowTheDisplayCountsAsNone) {
  struct Case {
    const char* term;
    bool can_show;
  };
  // A null term stands for an unset TERM. "dumb" is refused as a whole name, not as a prefix:
  // "dumb-emacs-ansi" must still pass.
  const Case cases[] = {
      {nullptr, false}, {"", false},     {"dumb", false}, {"xterm-256color", true},
      {"screen", true}, {"linux", true}, {"vt100", true}, {"dumb-emacs-ansi", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::term_can_show_display(c.term), c.can_show) << (c.term ? c.term : "(unset)");
  }
}

TEST(Terminal, Utf8CodesetsAreKnownInEitherSpellingAndCase) {
  struct Case {
    const char* codeset;
    bool utf8;
  };
  // "UTF-16" keeps a match on "UTF" alone from passing.
  const Case cases[] = {
      {"UTF-8", true},       {"utf-8", true},        {"UTF8", true}, {"utf8", true},    {"ANSI_X3.4-1968", false},
      {"ISO-8859-1", false}, {"ISO-8859-15", false}, {"", false},    {"UTF-16", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::codeset_is_utf8(c.codeset), c.utf8) << c.codeset;
}

TEST(Terminal, LocaleIsAskedWithoutChangingTheProgramsOwn) {
  const char* before = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards `before` only
  // tells whether LC_ALL was set at all.
  const std::string saved = before ? before : "";
  struct Case {
    const char* lc_all;
    bool utf8;
  };
  // LC_ALL overrides LC_CTYPE and LANG, so the caller's own settings of those cannot sway the
  // answers.
  for (const Case& c : {Case{"C", false}, Case{"POSIX", false}, Case{"C.UTF-8", true}}) {
    ::setenv("LC_ALL", c.lc_all, 1);
    EXPECT_EQ(platform::locale_is_utf8(), c.utf8) << c.lc_all;
    // A null locale makes setlocale a query that changes nothing.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << c.lc_all << ": the program's locale changed";
  }
  // An LC_ALL that was unset is removed again, not left empty, so later tests in this process find
  // the environment as it was.
  if (before)
    ::setenv("LC_ALL", saved.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

}  // namespace

}  // namespace logweed
