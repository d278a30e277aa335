// runtime/: the host run-time support both programs stand on.
//   error.h       RunError, DOS numbers and their texts, ErrorLocation, HexWord
//   ascii.h       ASCII upper case and case-blind compare
//   exit_chain.h  the exit procedures run on every way out
//   ctrl_break.h  SIGINT/SIGTERM/SIGHUP as a pending failure 255
//   clock.h       the local clock (SystemClock)
//   file_system.h the host file system interface (RealFileSystem)
//   command_line.h the options convention of every program (-h, -V, --)
//   host_options.h --drive L=DIR
//   dos.h         DOS names, drive map, attributes, delete, find, directories
//   file_handle.h the host file a record or text file holds open
//   record_file.h files of fixed-size records
//   text_file.h   text files read and appended by the DOS rules
//   whole_file.h  whole-file rewrite by write-beside and rename
//   tree_owner.h  a root run becomes the BBS tree's user (--user)
//   dos_checks.h  the DOS write and delete rules the opens keep
//   name_resolver.h DOS names to host paths, ignoring case as DOS does
//   run_lock.h    one program at a time in a BBS directory
//   install_paths.h where the installed front-ends and tools lie
//   version.h     the programs' version, from the build
#pragma once

#include "runtime/ascii.h"
#include "runtime/clock.h"
#include "runtime/command_line.h"
#include "runtime/ctrl_break.h"
#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/exit_chain.h"
#include "runtime/file_system.h"
#include "runtime/host_options.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "runtime/tree_owner.h"
#include "runtime/whole_file.h"
