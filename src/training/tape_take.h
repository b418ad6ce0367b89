// The tape's rule for which recorded item answers: the first unused item that matches, marked
// used; when every matching item is used, the last one again; none matching: nullptr. Plain
// C++ without the rest of the training library, so the bridge's fake host plays tapes the
// same way.
#pragma once
#include <vector>

namespace kf {

// Item has a `bool used`; match(const Item&) says whether an item answers.
template <typename Item, typename Match>
Item* TakeTapeItem(std::vector<Item>& items, const Match& match) {
  Item* last = nullptr;
  for (Item& it : items) {
    if (!match(it)) continue;
    if (!it.used) {
      it.used = true;
      return &it;
    }
    last = &it;
  }
  return last;
}

}  // namespace kf
