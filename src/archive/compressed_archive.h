// The file a stream compressor appends its member to (OLDLOG.BK.gz), for
// one run: opened for appending and locked, so that runs of two days
// (two logs of one type trimmed either side of midnight) take turns on it,
// and put back to its length before the run unless the run keeps what the
// compressor added. A stop signal while the compressor runs puts it back
// as well, so a half-written member never stays behind; after a SIGKILL or
// a power cut, the record kept beside it lets the next run do it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_lock.h"
#include "platform/out_file.h"
#include "platform/replace_file.h"

class CompressedArchive {
 public:
  CompressedArchive() = default;
  CompressedArchive(const CompressedArchive&) = delete;
  CompressedArchive& operator=(const CompressedArchive&) = delete;
  ~CompressedArchive();

  // Opens name for appending, creating it like `like` (its permission bits,
  // owner and group) when there is none, and takes its lock. A record an
  // ended run left is acted on, and a new one made for the member packed
  // from source (the day's file, open at source_fd). On failure returns
  // false with what went wrong in failure.
  bool open(const std::string& name, const platform::ReplaceTarget& like, const std::string& source, int source_fd,
            std::string& failure);

  const std::string& name() const { return name_; }
  int fd() const { return out_.fd(); }

  // After the compressor's good end: the member it added is made durable,
  // then remove_source (the file it compressed; 0 or the errno) is run, and
  // the member is kept. On failure returns false with failure said, and the
  // file is put back when the object goes. The removal and the keeping are
  // one step to a stop signal: never is one done without the other.
  bool keep_member(const std::string& compressor, const std::string& source,
                   const std::function<int()>& remove_source, std::string& failure);

 private:
  bool put_back_by_record(std::string& failure);
  bool write_record(const std::string& source, int source_fd, std::string& failure);
  void drop_record();

  std::string name_;
  std::string record_name_;
  bool recorded_ = false;  // this run's record stands
  platform::OutFile out_;
  platform::FileLock lock_;
  std::uint64_t base_ = 0;  // its length before the run
  bool created_ = false;    // this run made it
  bool tracked_ = false;    // put back at the end unless kept
};
