# Sourced by the shell tests: their scratch directory, made as the C++
# tests' Scratch makes it (support/scratch.h): under /tmp with a short name
# of its own (a terminal test's lines name it, on 80 columns), mode 0755 so
# that a run as another user may enter it, named by its canonical path as
# the program names its current directory, and the umask 022 (the program
# uses no configuration file that its group may write). Sets $scratch;
# remove_scratch removes it with its contents.
umask 022
scratch=$(mktemp -d /tmp/logweed-XXXXXX) || { echo "FAIL: no scratch directory"; exit 1; }
chmod 755 "$scratch"
scratch=$(cd "$scratch" && pwd -P)

# A test may have taken its own permissions away from what it made.
remove_scratch() {
  chmod -R u+rwx "$scratch" 2> /dev/null
  rm -rf "$scratch"
}
