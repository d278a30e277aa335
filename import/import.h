// import/: MORLEND, the import run.
//   morlend_app.h    the whole run on a given host (RunMorlend), its options table
//   morlend_options.h MorlendOptions (the flags) and HostContext (the host)
//   import_session.h the one assembly of a run, for the run and the check
//   morlend_check.h  --check: the session read-only, then the traps
//   data_lock.h      the lock on the DATA and mail directories RENEGADE.DAT names
//   run_driver.h     start, area loop, end (RunDriver)
//   listing_reader.h ReadListingEntry, NormaliseName, SplitDescription, ...
//   entry_builder.h  BuildEntry, AppendExtendedRecord, LookUpUserName, ...
//   morlend_arguments.h [USER] [LISTING]: ApplyCommandLine, UploaderNumberFrom
//   dates.h          TwoDigits, DateText, DateToDayNumber
//   archive_step.h   descriptions from FILE_ID.DIZ inside uploads
//   run_log.h        MORLEND.LOG
//   exit_report.h    ExitReport, the one exit procedure
//   sysop_notice.h   SendSysOpNotice, the mail to the SysOp
//   run_state.h      the run's state; run_context.h what the steps of an import run share
#pragma once

#include "import/morlend_app.h"
