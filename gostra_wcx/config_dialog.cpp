#include "gostra_wcx/config_dialog.h"

#include <cstring>

#include "common/host_name_dialog.h"

const char kGostraWhatItDoes[] = "Opens ZX Spectrum tape images (.tap) as archives";

namespace {

uint32_t EffectiveNumbering(const GostraConfig& config) {
  return config.parvelCompatible ? kNumberingNone : config.numbering;
}

bool EffectiveExtractHobeta(const GostraConfig& config) { return config.extractHobeta && !config.parvelCompatible; }

bool TrdosNamingChanged(const GostraConfig& edited, const GostraConfig& stored) {
  return edited.parvelCompatible != stored.parvelCompatible ||
         EffectiveNumbering(edited) != EffectiveNumbering(stored) ||
         strncmp(edited.separator, stored.separator, kSeparatorSize) != 0 ||
         edited.smartLength != stored.smartLength || EffectiveExtractHobeta(edited) != EffectiveExtractHobeta(stored);
}

}  // namespace

bool RestartNeeded(const GostraConfig& edited, const GostraConfig& stored) {
  return TrdosNamingChanged(edited, stored) || HostNamesDiffer(edited.namingMode, stored.namingMode);
}
