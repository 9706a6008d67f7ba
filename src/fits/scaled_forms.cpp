#include "fits/scaled_forms.h"

#include <string>

namespace vellumar::loading {

std::optional<FloatScale> dataScale(Ui& ui, const ChannelCensus& census, bool rangeCounted) {
  std::string refusal;
  if (std::optional<std::string> empty = channelWithoutValues(census)) {
    refusal = *empty;
  } else if (!rangeCounted) {
    return FloatScale::asTheyAre;
  } else if (FloatScale scale = floatScaleOf(census, refusal); scale != FloatScale::refused) {
    return scale;
  }
  ui.showMessage(refusal);
  return std::nullopt;
}

}  // namespace vellumar::loading
