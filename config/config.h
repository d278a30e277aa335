// config/: MORLEND.CFG, the one file both programs share.
//   config_record.h ConfigRecord, its layout and default, kConfigFileName
//   config_file.h   LoadRunConfig, RewriteRunConfig (MORLEND's load and rewrite)
//   mrlcfg_app.h    MRLCFG: ConfigProgram, DrawConfigMenu (library mrl_mrlcfg)
//   archiver_locator.h ArchiverLocator, ShortenForDisplay (library mrl_mrlcfg)
#pragma once

#include "config/config_file.h"
#include "config/config_record.h"
