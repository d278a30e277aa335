// packing/: archives written byte by byte, the same on every machine: the
// sample BBS's uploads and the tests' archives, hostile ones included.
//   zip_writer.h     MakeZip, Crc32, ZeroBomb
//   arj_writer.h     MakeArj, ArjHardLinkHeader
//   lha_writer.h     MakeLha, LhaCrc16, LhaDirectory, LhaSymlink
//   little_endian.h  Put16, Put32: the writers' header fields
#pragma once

#include "packing/arj_writer.h"
#include "packing/lha_writer.h"
#include "packing/zip_writer.h"
