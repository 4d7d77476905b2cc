// LOGWEED: keeps the last N days of a FidoNet mailer's or BBS tool's
// activity log, optionally archiving what it trims off.
#include "main/run.h"

int main(int argc, char** argv) { return logweed::run(argc, argv); }
