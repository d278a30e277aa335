#include "config/config_record.h"

namespace mrl {

ConfigRecord ConfigRecord::Default() {
  ConfigRecord rec;  // zeroed: paths and version empty, Reserved clear
  rec.SetSearchFileId(0);
  rec.SetNotifySysOp(1);
  rec.SetExtDescChar('+');
  return rec;
}

}  // namespace mrl
