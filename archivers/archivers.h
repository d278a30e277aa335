// archivers/: the three archiver programs MORLEND starts for uploads.
//   member_name.h      base names, case-blind matching, ignored and safe output names
//   command_line.h     the PKUNZIP.EXE, LHA.EXE and ARJ.EXE command lines
//   extract.h          ExtractMembers: named members of an archive into DEST
//   archive_scan.h     the one pass over an archive's members
//   archive_source.h   the upload read under its deadline
//   member_reader.h    one format, member by member:
//     zip_reader.h       ZIP through libarchive, legacy_zip.h for the methods it lacks
//                        (reduce_decoder.h: Reduce)
//     lha_reader.h       LHA through liblhasa
//     arj_reader.h       ARJ headers here, methods 1-3 by liblhasa, 4 by the confined decoder
//   header_fields.h    little-endian header fields and their CRC-32
//   confined_decoder.h 7-Zip's decoder, run with no power over the host
//   output_file.h      DEST and the files written into it
//   unique_fd.h        a descriptor that closes with its owner
//   extract_tool.h     the shared body of the three programs
// The room stands apart (the programs run on an upload with no other room
// linked in), so it keeps its own copies of a few small rules runtime/ also
// holds: ASCII case and the drive prefix (member_name.cc), the PATH search
// (confined_decoder.cc).
#pragma once

#include "archivers/command_line.h"
#include "archivers/extract.h"
#include "archivers/extract_tool.h"
#include "archivers/member_name.h"
