// bbsfiles/: the BBS's record layouts, each a fixed block of bytes with
// named fields at their offsets, read and written whole.
//   fixed_record.h       FixedRecord<N>: integers and CountedStrings in place
//   general_record.h     GeneralRecord, RENEGADE.DAT
//   scheme_record.h      SchemeRecord, SCHEME.DAT
//   file_area_record.h   FileAreaRecord, FBASES.DAT
//   user_record.h        UserRecord, USERS.DAT
//   file_entry_record.h  FileEntryRecord, an area's .DIR file
//   entry_record.h       EntryRecord, a .DIR entry in any layout
//   extended_record.h    ExtendedRecord, EXTENDED.DAT
//   mail_header_record.h MailHeaderRecord and MailPartyBlock, EMAIL.HDR
//   record_io.h          ReadRecord, WriteRecord through a RecordFile
//   layout.h             Layout: each family of BBS versions as data
#pragma once

#include "bbsfiles/entry_record.h"
#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/fixed_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/layout.h"
#include "bbsfiles/mail_header_record.h"
#include "bbsfiles/record_io.h"
#include "bbsfiles/scheme_record.h"
#include "bbsfiles/user_record.h"
