// The one check the fuzz targets make beside "no crash": a property that must
// hold for every input. A broken property aborts, so libFuzzer keeps the input
// as a crash artefact exactly as it keeps a sanitizer finding.
//
// Header only; called on the fuzzer's thread.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace casesync::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace casesync::fuzz
