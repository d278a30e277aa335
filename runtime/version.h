// The version every program shows and every file it writes carries. Its
// one definition is the build's project version (MORLEND_VERSION, handed
// to every compile by the top CMakeLists.txt).
#pragma once

#ifndef MORLEND_VERSION
#error "MORLEND_VERSION comes from the build: configure with CMake"
#endif

namespace mrl {

inline constexpr char kMorlendVersion[] = MORLEND_VERSION;

}  // namespace mrl
