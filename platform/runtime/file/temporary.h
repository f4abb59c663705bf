// Temporary files that leave nothing behind when a process ends without
// cleaning up (kill -9, a power cut).
//
// Where the file system can make one, a temporary file has no name at all
// until it is complete (O_TMPFILE): whatever ends the process, the system
// frees it. It is reached by its descriptor, and by the path of that
// descriptor in /proc/self/fd, which opens it again in this process only;
// linkat() gives it a name when it is complete.
//
// Where it cannot (a network file system, an older kernel), the caller
// makes a named file whose name carries the number of its process, and the
// next process to make one in the same folder removes those of processes
// that no longer run: remove_stale().
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace rt {

// An open file without a name in `folder`, written and read through the
// descriptor given back (O_RDWR, close-on-exec), of mode `mode`; -1 with
// errno set when the file system or the kernel cannot make one, or when
// /proc, through which it is opened again and named, is not there.
int open_unnamed(const std::string& folder, mode_t mode);

// The path by which this process opens its descriptor `fd` again:
// "/proc/self/fd/N" (at most 20 characters for a descriptor below 10^6).
std::string descriptor_path(int fd);

// Whether `path` names a file without a name, reached through a
// descriptor's path: it has no folder entry to replace.
bool names_unnamed_file(const std::string& path);

// Gives the unnamed file open as `fd` the name `path`. False with errno set
// (EEXIST: a file holds the name; it is never replaced).
bool link_unnamed(int fd, const std::string& path);

// Whether process `pid` of this machine no longer runs.
bool process_gone(long pid);

// Removes from `folder` each regular file of this user whose name `owner`
// reads as a temporary file of a process that no longer runs: `owner` gives
// back the process number the name carries, or 0 for a name that is none
// of the caller's temporary files. A file that another user owns, or that
// goes meanwhile, is left alone.
void remove_stale(const std::string& folder, const std::function<long(std::string_view)>& owner);

// `n` characters from [0-9A-Za-z], drawn from the system's random source.
std::string random_name_chars(size_t n);

// For tests: false makes open_unnamed() fail (EOPNOTSUPP) as on a file
// system that cannot make unnamed files, so that the named way is taken.
void allow_unnamed_files(bool allowed);

}  // namespace rt
