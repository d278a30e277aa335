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
//   layout_decision.h the tree's record layout, told before anything is written
//   listing_scan.h   what a listing's bytes show before it is read (8.3 names, UTF-8)
//   reject_listing.h the lines of missing entries kept beside the listing
//   users_file.h     USERS.DAT as the run opens it
//   run_observer.h   what a run tells of itself; run_recorder.h keeps it
//   run_report.h     the JSON report of a run or a check
//   trap_checks.h    the traps the check names
//   failure_line.h   the one stderr line of a failed run
#pragma once

#include "import/morlend_app.h"
